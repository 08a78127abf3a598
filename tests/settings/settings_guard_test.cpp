// launcher.ini as players and a hostile disk meet it: a file too large or
// impossible to read is never written over, a save that fails at exit is told
// at the next start (a real full file system where one can be mounted), what a
// killed save left is cleared, and the file is the owner's alone.
#include "settings/settings_guard.h"

#include "settings/settings.h"
#include "state/launcher_state.h"
#include "support/programs.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <set>
#include <string>

using namespace launcher;

namespace {

namespace fs = std::filesystem;
using testing_support::readFile;
using testing_support::runUnprivileged;
using testing_support::TempFolder;
using testing_support::writeFile;

mode_t modeOf(const fs::path& file) {
  struct stat st {};
  return ::stat(file.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

std::set<std::string> namesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// Points the user's state folder somewhere of the test's own.
struct StateFolder {
  TempFolder dir;
  std::string old = std::getenv("XDG_STATE_HOME") ? std::getenv("XDG_STATE_HOME") : "";
  StateFolder() {
    ::chmod(dir.path().c_str(), 0777);
    ::setenv("XDG_STATE_HOME", dir.path().c_str(), 1);
  }
  ~StateFolder() {
    if (old.empty()) ::unsetenv("XDG_STATE_HOME");
    else ::setenv("XDG_STATE_HOME", old.c_str(), 1);
  }
};

// ---------------------------------------------------------------------------
// Reading a large or unreadable file

TEST(SettingsFile, LargeFilesAreReadForTheirKeys) {
  const std::string comments(3 * 1024 * 1024, ';');  // one 3 MiB comment line
  struct Case {
    const char* name;
    std::string text;
    bool unreadable;
    int volume;  // what is read when readable
  };
  const Case cases[] = {
      {"3 MiB of comment lines before the keys",
       [] {
         std::string lines;
         for (int i = 0; i < 100000; ++i) lines += "; the player's notes, line " + std::to_string(i) + "\n";
         return lines;
       }() + "volume = 20\n",
       false, 20},
      {"one comment line longer than any bound, holding an =", comments + " a = b\nvolume = 30\n", false, 30},
      {"a long line without = is no key", std::string(2 * 1024 * 1024, 'x') + "\nvolume = 40", false, 40},
      {"a key with a 2 MiB value cannot be read whole", "volume = 50\nnet_name = " + std::string(2 * 1024 * 1024, 'n'),
       true, 0},
  };
  TempFolder dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = dir / "launcher.ini";
    ASSERT_TRUE(writeFile(file, c.text));
    const SettingsRead read = readSettingsFile(file);
    EXPECT_EQ(read.unreadable, c.unreadable) << read.reason;
    if (!c.unreadable) {
      EXPECT_EQ(read.settings.volume, c.volume);
    }
  }
}

// The fault: a file the launcher could not read was overwritten with the
// defaults at exit. Now it stays byte for byte until the player restores the
// defaults, and the status says so.
TEST(SettingsFile, AFileThatCannotBeReadIsKeptUntilThePlayerActs) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
    const char* reason;
  };
  const Case cases[] = {
      {"a key line too long", [](const fs::path& f) { writeFile(f, "net_name = " + std::string(1100000, 'n') + "\n"); },
       "a setting's line is too long"},
      {"a named pipe", [](const fs::path& f) { ::mkfifo(f.c_str(), 0600); }, "it is not a regular file"},
      {"a read that fails", [](const fs::path& f) { fs::create_symlink("/proc/self/mem", f); }, "Input/output error"},
  };
  StateFolder stateFolder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder dir;
    const fs::path file = dir / "launcher.ini";
    c.make(file);
    const std::string before = fs::is_regular_file(file) && !fs::is_symlink(file) ? readFile(file) : "";

    LauncherState state;
    loadSettingsAtStart(state, file);
    EXPECT_TRUE(state.settingsKept);
    EXPECT_TRUE(state.statusIsError);
    EXPECT_EQ(state.statusText, keptSettingsText(c.reason));
    state.settings.volume = 5;
    saveSettingsAtExit(state, file);
    if (!before.empty()) {
      EXPECT_EQ(readFile(file), before) << "written over";
    }
    EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"launcher.ini"}) << "no note: nothing was meant to be saved";

    // Restore default settings: the next exit writes a new file.
    if (fs::is_fifo(file) || fs::is_symlink(file)) fs::remove(file);
    releaseKeptSettings(state);
    EXPECT_FALSE(state.settingsKept);
    EXPECT_EQ(state.statusText, "");
    saveSettingsAtExit(state, file);
    EXPECT_EQ(loadSettingsFrom(file).volume, 5);
  }
}

// ---------------------------------------------------------------------------
// A save that fails at exit

// The note has to survive until the next start, beside launcher.ini where it
// can be written, else in the user's state folder; it is shown once.
TEST(SettingsFile, AFailedSaveAtExitIsToldAtTheNextStart) {
  StateFolder stateFolder;
  TempFolder dir;
  ::chmod(dir.path().c_str(), 0755);
  const fs::path folder = dir / "launcher";
  const fs::path file = folder / "launcher.ini";
  ASSERT_TRUE(writeFile(file, "volume = 20\n"));
  LauncherState state;
  loadSettingsAtStart(state, file);
  ASSERT_FALSE(state.settingsKept);
  state.settings.volume = 90;

  // launcher.ini and its folder read-only to the player: the note goes to the state folder.
  ::chmod(file.c_str(), 0444);
  ::chmod(folder.c_str(), 0555);
  const int child = runUnprivileged([&] {
    saveSettingsAtExit(state, file);
    return 0;
  });
  ASSERT_EQ(child, 0);
  ::chmod(folder.c_str(), 0755);
  EXPECT_EQ(readFile(file), "volume = 20\n");
  EXPECT_TRUE(fs::exists(unsavedNoteInStateFolder())) << "the note did not survive";

  LauncherState next;
  loadSettingsAtStart(next, file);
  EXPECT_EQ(next.statusText,
            "Your last settings changes were not saved: launcher.ini may not be written. Check its permissions.");
  EXPECT_TRUE(next.statusIsError);
  EXPECT_FALSE(fs::exists(unsavedNoteInStateFolder()));
  LauncherState third;
  loadSettingsAtStart(third, file);
  EXPECT_EQ(third.statusText, "") << "told once";

  // launcher.ini made a folder: the note lies beside it.
  fs::remove(file);
  fs::create_directory(file);
  next.settingsKept = false;
  saveSettingsAtExit(next, file);
  EXPECT_TRUE(fs::exists(unsavedNoteBeside(file)));
  fs::remove(file);
  LauncherState fourth;
  loadSettingsAtStart(fourth, file);
  EXPECT_EQ(fourth.statusText, "Your last settings changes were not saved: launcher.ini is a folder. Move it away.");
  EXPECT_FALSE(fs::exists(unsavedNoteBeside(file)));
}

// A full disk, for real: a small tmpfs in a mount namespace of a child process.
TEST(SettingsFile, AFullDiskAtExitIsToldAtTheNextStart) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
  StateFolder stateFolder;
  TempFolder dir;
  const fs::path mountPoint = dir / "disk";
  fs::create_directory(mountPoint);
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=64k") != 0) {
      ::_exit(77);
    }
    const fs::path file = mountPoint / "launcher.ini";
    LauncherState state;
    if (saveSettingsReporting(file, state.settings) != 0) ::_exit(10);
    const std::string before = readFile(file);
    writeFile(mountPoint / "filler", std::string(256 * 1024, 'f'));  // fills the rest
    state.settings.net_name = std::string(8000, 'n');
    saveSettingsAtExit(state, file);
    if (readFile(file) != before) ::_exit(11);
    LauncherState next;
    loadSettingsAtStart(next, file);
    if (next.statusText != "Your last settings changes were not saved: the disk is full. Free some space.") ::_exit(12);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no private mount namespace here";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "10: no first save; 11: written over; 12: not told";
}

// ---------------------------------------------------------------------------
// What a killed save left

TEST(SettingsFile, StrayTemporaryFilesOfGoneLaunchersAreRemoved) {
  TempFolder dir;
  const fs::path file = dir / "launcher.ini";
  ASSERT_TRUE(writeFile(file, "volume = 20\n"));

  // A pid that is gone: a child reaped at once.
  const pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  ::waitpid(gone, nullptr, 0);
  // A live process named as we are stands for a running launcher; a live
  // sleep is no launcher (its pid was reused).
  int hold[2];
  ASSERT_EQ(::pipe(hold), 0);
  const pid_t twin = ::fork();
  if (twin == 0) {
    char c;
    ::close(hold[1]);
    while (::read(hold[0], &c, 1) < 0) {
    }
    ::_exit(0);
  }
  ::close(hold[0]);
  const pid_t sleeper = ::fork();
  if (sleeper == 0) {
    ::execl("/bin/sleep", "sleep", "60", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ASSERT_TRUE(testing_support::waitFor([&] { return readFile("/proc/" + std::to_string(sleeper) + "/comm") == "sleep\n"; }, 10));

  const std::string g = std::to_string(gone), t = std::to_string(twin), s = std::to_string(sleeper);
  for (const std::string& name : {"launcher.ini." + g + "-0.tmp", "launcher.ini." + g + "-17.tmp",
                                  "launcher.ini." + s + "-0.tmp", "launcher.ini." + t + "-0.tmp",
                                  "launcher.ini." + g + "-0.tmp.keep", "launcher.ini.x" + g + "-0.tmp",
                                  "launcher.ini." + g + ".tmp", "mod.ini." + g + "-0.tmp", std::string("notes.txt")}) {
    writeFile(dir / name, "x");
  }
  fs::create_directory(dir / ("launcher.ini." + g + "-1.tmp"));

  EXPECT_EQ(removeStraySettingsTemps(file), 3);
  ::close(hold[1]);
  ::kill(sleeper, SIGKILL);
  ::waitpid(twin, nullptr, 0);
  ::waitpid(sleeper, nullptr, 0);
  EXPECT_EQ(namesIn(dir.path()),
            (std::set<std::string>{"launcher.ini", "launcher.ini." + t + "-0.tmp", "launcher.ini." + g + "-0.tmp.keep",
                                   "launcher.ini.x" + g + "-0.tmp", "launcher.ini." + g + ".tmp",
                                   "mod.ini." + g + "-0.tmp", "notes.txt", "launcher.ini." + g + "-1.tmp"}));
}

// ---------------------------------------------------------------------------
// Who may read it

TEST(SettingsFile, OnlyItsOwnerMayReadIt) {
  TempFolder dir;
  const fs::path file = dir / "launcher.ini";
  const mode_t umask = ::umask(022);
  ASSERT_TRUE(saveSettingsTo(file, LauncherSettings{}));
  ::umask(umask);
  EXPECT_EQ(modeOf(file), 0600u) << "created";

  ::chmod(file.c_str(), 0644);
  ASSERT_TRUE(saveSettingsTo(file, LauncherSettings{}));
  EXPECT_EQ(modeOf(file), 0600u) << "saved over an older 0644 file";

  ::chmod(file.c_str(), 0664);
  LauncherState state;
  loadSettingsAtStart(state, file);
  EXPECT_EQ(modeOf(file), 0600u) << "narrowed at start, before any save";

  ::chmod(file.c_str(), 0400);
  loadSettingsAtStart(state, file);
  EXPECT_EQ(modeOf(file), 0400u) << "already private: left alone";
}

}  // namespace
