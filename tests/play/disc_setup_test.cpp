// The disc setup as the launcher runs it: the real qln_setup, copied into a
// temporary launcher folder, on real ISO images made by genisoimage, started,
// followed and ended by the same calls the frame loop makes. A good disc ends
// as "extracted" with its game executable in use; a bad one leaves qln_setup's
// own words as the status and nothing half-copied; Cancel stops the copy and
// removes it. A copy outlives a launcher killed during it: the next launcher
// follows it, or puts it in place when it ended unwatched. An "extracted"
// that is a link gets the copy where it points. The plain rules (which names may be picked, the messages read
// back, the move into place) are checked by tables.
#include "play/disc_setup.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "build_update/build_runner.h"
#include "base/translate.h"
#include "build_update/build_supervisor.h"
#include "play/game_executable.h"
#include "process/child_process.h"
#include "state/launcher_state.h"
#include "support/programs.h"
#include "support/temp_folder.h"

using namespace launcher;

namespace {

namespace fs = std::filesystem;
using testing_support::readFile;
using testing_support::runProgram;
using testing_support::TempFolder;
using testing_support::writeFile;
using Clock = std::chrono::steady_clock;

double seconds() { return std::chrono::duration<double>(Clock::now().time_since_epoch()).count(); }

// A disc tree: the stand-in game executable (the one the default qln_setup
// accepts), SYSTEM.CNF and a DATA folder.
void makeDiscTree(const fs::path& tree) {
  fs::create_directories(tree / "DATA");
  ASSERT_EQ(runProgram({"bash", QLN_SOURCE_DIR "/scripts/make_standin_elf.sh", (tree / "SLES_246.80").string()}).exitCode,
            0);
  writeFile(tree / "SYSTEM.CNF", "BOOT2 = cdrom0:\\SLES_246.80;1\n");
  writeFile(tree / "DATA" / "TOWN.BIN", std::string(50000, 't'));
  writeFile(tree / "DATA" / "SOUND.BIN", std::string(70000, 's'));
}

void makeImage(const fs::path& tree, const fs::path& image) {
  const auto run = runProgram({"genisoimage", "-quiet", "-o", image.string(), tree.string()});
  ASSERT_EQ(run.exitCode, 0) << run.err;
}

// The disc with a large file (DATA/MOVIES.PSS, `mebibytes` MiB), so that a
// copy can be caught in the middle.
void makeLargeImage(const fs::path& tree, const fs::path& image, int mebibytes) {
  makeDiscTree(tree);
  {
    std::ofstream big(tree / "DATA" / "MOVIES.PSS", std::ios::binary);
    std::string block(1 << 20, '\0');
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 131 % 251);
    for (int i = 0; i < mebibytes; ++i) big.write(block.data(), static_cast<std::streamsize>(block.size()));
  }
  makeImage(tree, image);
  fs::remove_all(tree / "DATA" / "MOVIES.PSS");
}

// A launcher in its own process that starts a copy and waits to be killed.
class CopyingLauncher {
 public:
  CopyingLauncher(const fs::path& folder, const fs::path& disc, const fs::path& output) {
    std::vector<std::string> args = {QLN_DISC_SETUP_PROBE, "start", folder.string(), disc.string()};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    started_ = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~CopyingLauncher() { kill(); }
  bool started() const { return started_; }
  void kill() {
    if (!started_) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    started_ = false;
  }

 private:
  pid_t pid_ = -1;
  bool started_ = false;
};

// The copy's record (setup_status.txt) as soon as it names a running
// qln_setup, looked for every millisecond: a copy takes a fraction of a second.
std::optional<BuildRecord> runningRecord(const fs::path& folder) {
  for (const auto deadline = Clock::now() + std::chrono::seconds(30); Clock::now() < deadline;) {
    std::optional<BuildRecord> record = readBuildRecord(folder / "setup_status.txt");
    if (record && !record->ended && record->scriptPid > 0) return record;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return std::nullopt;
}

class DiscSetup : public ::testing::Test {
 protected:
  TempFolder dir;
  fs::path folder = dir / "launcher";
  fs::path tree = dir / "tree";
  LauncherState state;

  void SetUp() override {
    fs::create_directories(folder);
    fs::copy_file(QLN_SETUP_PATH, folder / "qln_setup");
    state.discSetup.folder = folder;
    state.discSetup.supervisor = QLN_DISC_SETUP_PROBE;
    state.statusText = kGameFilesNotFound;
    state.statusIsError = true;
  }

  // Polls as the frame loop does until qln_setup has ended; false after 60 s.
  bool runToEnd() {
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    while (state.discSetup.run.running()) {
      if (Clock::now() > deadline) return false;
      pollDiscSetup(state, seconds());
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }

  bool exists(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
  }
};

TEST_F(DiscSetup, AnImageBecomesTheExtractedFolderAndItsExecutableTheGames) {
  makeDiscTree(tree);
  makeImage(tree, dir / "Hearthmoor.iso");
  ASSERT_TRUE(discSetupOffered(state, setupToolPresent(state)));

  startDiscSetup(state, dir / "Hearthmoor.iso");
  ASSERT_TRUE(discSetupRunning(state));
  EXPECT_EQ(state.statusText, "") << "the not-found status gives way to the bar";
  EXPECT_EQ(state.discSetup.run.stepText, kReadingTheDisc);
  EXPECT_FALSE(discSetupOffered(state, true)) << "one setup at a time";
  state.build.supervisor = "/bin/true";  // what would start, were the build not held back
  startGameBuild(state, BuildPace::Fast);
  EXPECT_FALSE(state.build.run.running()) << "no build on a half-copied disc";
  ASSERT_TRUE(runToEnd());

  const fs::path extracted = folder / "extracted";
  EXPECT_EQ(readFile(extracted / "SLES_246.80"), readFile(tree / "SLES_246.80"));
  EXPECT_EQ(readFile(extracted / "DATA" / "SOUND.BIN"), readFile(tree / "DATA" / "SOUND.BIN"));
  EXPECT_FALSE(exists(folder / "extracted.partial"));
  EXPECT_EQ(state.gameExecutable, extracted / "SLES_246.80");
  // The search from the test program's folder cannot find this copy: the setting names it.
  EXPECT_EQ(state.settings.elf, (extracted / "SLES_246.80").string());
  EXPECT_EQ(state.statusText, "");
  EXPECT_FALSE(state.statusIsError);
  EXPECT_TRUE(state.focusRequest) << "the main button (BUILD GAME) gets the focus";
  EXPECT_FLOAT_EQ(state.discSetup.run.progress, 1.0f);
  const std::string output = readFile(folder / "setup_output.txt");
  EXPECT_NE(output.find("Game files ready in " + (folder / "extracted.partial").string()), std::string::npos) << output;
  EXPECT_FALSE(discSetupOffered(state, true)) << "the game executable is known now";
}

// What was there before is never lost: a leftover of a setup that never
// finished is ours and goes; an earlier extracted folder is kept aside.
TEST_F(DiscSetup, AnEarlierExtractedFolderIsKeptAndALeftoverCopyReplaced) {
  makeDiscTree(tree);
  makeImage(tree, dir / "Hearthmoor.iso");
  writeFile(folder / "extracted" / "mine.txt", "the player's");
  writeFile(folder / "extracted.partial" / "SLES_246.80.part", "half");

  startDiscSetup(state, dir / "Hearthmoor.iso");
  ASSERT_TRUE(runToEnd());

  EXPECT_EQ(readFile(folder / "extracted.old" / "mine.txt"), "the player's");
  EXPECT_FALSE(exists(folder / "extracted" / "mine.txt"));
  EXPECT_FALSE(exists(folder / "extracted" / "SLES_246.80.part"));
  EXPECT_EQ(readFile(folder / "extracted" / "SLES_246.80"), readFile(tree / "SLES_246.80"));
  EXPECT_EQ(state.statusText, "The disc is set up. The earlier extracted folder is kept as extracted.old.");
  EXPECT_FALSE(state.statusIsError);
}

// Each failure shows qln_setup's own words, leaves no copy behind and offers
// the setup again.
TEST_F(DiscSetup, AFailureShowsQlnSetupsMessageAndLeavesNothingBehind) {
  struct Case {
    const char* name;
    void (*make)(const fs::path& tree, const fs::path& disc);
    std::string expected;  // the status starts with it; "<disc>" stands for the disc's path
  };
  const std::vector<Case> cases = {
      {"not a disc.iso", [](const fs::path&, const fs::path& disc) { writeFile(disc, "just some text\n"); },
       "This is not a readable PS2 disc image (ISO 9660, 2048-byte sectors): <disc>"},
      {"other game.iso",
       [](const fs::path& tree, const fs::path& disc) {
         writeFile(tree / "SYSTEM.CNF", "BOOT2 = cdrom0:\\SLUS_200.01;1\n");
         writeFile(tree / "DATA" / "A.BIN", "a");
         makeImage(tree, disc);
       },
       "This disc has no SLES_246.80. Quillon needs Hearthmoor for PlayStation 2, PAL (Europe) release."},
      {"other version.iso",
       [](const fs::path& tree, const fs::path& disc) {
         writeFile(tree / "SLES_246.80", std::string("\x7f" "ELF another build", 18));
         makeImage(tree, disc);
       },
       "SLES_246.80 on this disc is a different version than the one Quillon supports."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path caseTree = dir / (std::string("tree ") + c.name);
    fs::create_directories(caseTree);
    const fs::path disc = dir / c.name;
    c.make(caseTree, disc);
    state.statusText = kGameFilesNotFound;
    startDiscSetup(state, disc);
    ASSERT_TRUE(runToEnd());

    std::string expected = c.expected;
    const size_t at = expected.find("<disc>");
    if (at != std::string::npos) expected.replace(at, 6, disc.string());
    EXPECT_EQ(state.statusText.substr(0, expected.size()), expected) << state.statusText;
    EXPECT_TRUE(state.statusIsError);
    EXPECT_EQ(setupFailureStatus(state.discSetup.failure), state.statusText) << "the same words, on one line";
    EXPECT_EQ(state.discSetup.failure.substr(0, expected.size()), expected);
    EXPECT_NE(state.discSetup.failure.find('\n'), std::string::npos) << "qln_setup says what exactly is wrong";
    EXPECT_EQ(state.discSetup.failureStatus, state.statusText);
    EXPECT_FALSE(exists(folder / "extracted.partial"));
    EXPECT_FALSE(exists(folder / "extracted"));
    EXPECT_TRUE(state.gameExecutable.empty());
    EXPECT_TRUE(discSetupOffered(state, true)) << "the way forward: try another disc";
  }
}

TEST_F(DiscSetup, WithoutQlnSetupTheStartFailsWithTheReason) {
  fs::remove(folder / "qln_setup");
  EXPECT_FALSE(setupToolPresent(state));
  EXPECT_FALSE(discSetupOffered(state, setupToolPresent(state)));
  startDiscSetup(state, dir / "Hearthmoor.iso");
  EXPECT_FALSE(discSetupRunning(state));
  EXPECT_EQ(state.statusText, "Cannot start qln_setup: No such file or directory");
  EXPECT_TRUE(state.statusIsError);
}

// Cancel in the middle of a large file (and closing the launcher during a copy): qln_setup is held still (SIGSTOP) once
// it has copied part of the disc, so the cancel surely meets a partial copy.
TEST_F(DiscSetup, CancelStopsTheCopyAndRemovesThePartialCopy) {
  makeDiscTree(tree);
  {
    std::ofstream big(tree / "DATA" / "MOVIES.PSS", std::ios::binary);
    std::string block(1 << 20, '\0');
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 131 % 251);
    for (int i = 0; i < 192; ++i) big.write(block.data(), static_cast<std::streamsize>(block.size()));
  }
  makeImage(tree, dir / "Hearthmoor.iso");
  fs::remove_all(tree / "DATA" / "MOVIES.PSS");

  startDiscSetup(state, dir / "Hearthmoor.iso");
  ASSERT_TRUE(discSetupRunning(state));
  const pid_t pid = state.discSetup.run.child.pid();
  const auto deadline = Clock::now() + std::chrono::seconds(60);
  bool partial = false;
  while (!partial && Clock::now() < deadline && discSetupRunning(state)) {
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder / "extracted.partial", ec), end; !ec && it != end;
         it.increment(ec)) {
      if (it->path().filename() == "MOVIES.PSS.part" && it->is_regular_file(ec) && it->file_size(ec) > 0) partial = true;
    }
    if (partial) ::kill(-pid, SIGSTOP);  // the copy's whole group: its supervisor and qln_setup
    else std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(partial) << "the large file was never seen half-copied";
  pollDiscSetup(state, seconds() + 1);  // still running: stopped, not ended
  ASSERT_TRUE(discSetupRunning(state));

  cancelDiscSetup(state);
  EXPECT_TRUE(state.discSetup.cancelRequested);
  ::kill(-pid, SIGCONT);  // a stopped process takes its SIGTERM once it goes on
  ASSERT_TRUE(runToEnd());

  EXPECT_FALSE(exists(folder / "extracted.partial"));
  EXPECT_FALSE(exists(folder / "extracted"));
  EXPECT_EQ(::kill(pid, 0), -1) << "qln_setup is gone";
  EXPECT_EQ(state.statusText, kGameFilesNotFound);
  EXPECT_TRUE(state.statusIsError);
  EXPECT_FALSE(state.discSetup.cancelRequested);
  EXPECT_TRUE(discSetupOffered(state, true));

  // The launcher closes while a copy runs: nobody would put it in place, so it goes too.
  startDiscSetup(state, dir / "Hearthmoor.iso");
  ASSERT_TRUE(discSetupRunning(state));
  const pid_t second = state.discSetup.run.child.pid();
  abandonDiscSetup(state);
  EXPECT_FALSE(discSetupRunning(state));
  EXPECT_EQ(::kill(second, 0), -1) << "qln_setup is gone";
  EXPECT_FALSE(exists(folder / "extracted.partial"));
  EXPECT_FALSE(exists(folder / "extracted"));
}

// A launcher killed in the middle of a copy: the copy goes on under its
// supervisor, and the next launcher shows it with its bar and Cancel. Let go,
// it ends in place; cancelled, it is stopped and removed. The copy is held
// still (SIGSTOP to its group, as soon as its record shows it) while the first
// launcher dies and the next one starts, so the next one surely meets it running.
TEST_F(DiscSetup, ACopyOutlivesAKilledLauncherAndTheNextOneFollowsIt) {
  makeLargeImage(tree, dir / "Hearthmoor.iso", 128);
  for (const bool cancel : {false, true}) {
    SCOPED_TRACE(cancel ? "cancelled" : "let go");
    fs::remove_all(folder / "extracted");
    fs::remove(folder / "setup_status.txt");
    CopyingLauncher first(folder, dir / "Hearthmoor.iso", dir / "first.txt");
    ASSERT_TRUE(first.started());
    const std::optional<BuildRecord> record = runningRecord(folder);
    ASSERT_TRUE(record) << "no record of a running copy: " << readFile(folder / "setup_output.txt");
    ::kill(-record->supervisorPid, SIGSTOP);
    // A test that fails half-way leaves no copy held still behind.
    const std::unique_ptr<const pid_t, void (*)(const pid_t*)> ender(
        &record->supervisorPid, [](const pid_t* group) { ::kill(-*group, SIGKILL); });
    ASSERT_TRUE(testing_support::waitFor([&] { return readFile(dir / "first.txt") == "started\n"; }, 30))
        << readFile(dir / "first.txt");
    first.kill();

    LauncherState next;
    next.discSetup.folder = folder;
    next.discSetup.supervisor = QLN_DISC_SETUP_PROBE;
    next.statusText = kGameFilesNotFound;
    next.statusIsError = true;
    followRunningSetup(next);
    ASSERT_TRUE(discSetupRunning(next)) << "the running copy is not followed";
    EXPECT_EQ(next.statusText, "") << "the bar stands instead of the not-found status";
    EXPECT_FALSE(discSetupOffered(next, true)) << "no second copy beside the running one";
    pollDiscSetup(next, seconds() + 1);
    ASSERT_TRUE(discSetupRunning(next)) << "held still, not ended";

    if (cancel) cancelDiscSetup(next);
    ::kill(-record->supervisorPid, SIGCONT);
    state = std::move(next);
    ASSERT_TRUE(runToEnd());

    EXPECT_FALSE(exists(folder / "extracted.partial"));
    EXPECT_TRUE(testing_support::waitFor([&] { return ::kill(record->scriptPid, 0) != 0; }, 10)) << "qln_setup runs on";
    if (cancel) {
      EXPECT_FALSE(exists(folder / "extracted"));
      EXPECT_EQ(state.statusText, kGameFilesNotFound);
      EXPECT_TRUE(discSetupOffered(state, true));
    } else {
      EXPECT_EQ(readFile(folder / "extracted" / "SLES_246.80"), readFile(tree / "SLES_246.80"));
      EXPECT_EQ(fs::file_size(folder / "extracted" / "DATA" / "MOVIES.PSS"), 128u << 20);
      EXPECT_EQ(state.gameExecutable, folder / "extracted" / "SLES_246.80");
      EXPECT_EQ(state.statusText, "");
      EXPECT_FLOAT_EQ(state.discSetup.run.progress, 1.0f);
      const std::optional<BuildRecord> ended = readBuildRecord(folder / "setup_status.txt");
      ASSERT_TRUE(ended);
      EXPECT_TRUE(ended->ended && ended->reported && ended->exitCode == 0);
    }
  }
}

// The launcher passes its language on: qln_setup explains a refused disc in
// the player's language, and its lines of a good copy, in that language too,
// are still no message for the player.
TEST_F(DiscSetup, QlnSetupSpeaksTheLaunchersLanguage) {
  fs::copy(QLN_TRANSLATE_FIXTURE_DIR, folder / "locale", fs::copy_options::recursive);
  startTranslations(QLN_TRANSLATE_FIXTURE_DIR, "fr");
  const fs::path junk = dir / "not a disc.iso";
  writeFile(junk, "just some text\n");
  startDiscSetup(state, junk);
  ASSERT_TRUE(runToEnd());
  EXPECT_EQ(state.statusText, "Ce n'est pas une image de disque PS2 lisible (ISO 9660, secteurs de 2048 octets) : " +
                                  junk.string() +
                                  "  -  Ce n'est ni une image ISO 9660, ni un CHD, ni une feuille de repères, ni une "
                                  "image brute de secteurs de 2352 octets.");

  makeDiscTree(tree);
  makeImage(tree, dir / "Hearthmoor.iso");
  startDiscSetup(state, dir / "Hearthmoor.iso");
  ASSERT_TRUE(runToEnd());
  EXPECT_EQ(state.gameExecutable, folder / "extracted" / "SLES_246.80");
  const std::string output = readFile(folder / "setup_output.txt");
  EXPECT_NE(output.find("Disque vérifié : Hearthmoor (Europe, SLES_246.80)\n"), std::string::npos) << output;
  EXPECT_NE(output.find("Fichiers du jeu prêts dans "), std::string::npos) << output;
  EXPECT_EQ(setupMessages(folder / "setup_output.txt"), "");
  setLanguage("en");
}

// A copy that ended while no launcher watched: the next launcher puts a good
// one in place, or shows why it failed and removes what it left; once only.
TEST_F(DiscSetup, ACopyThatEndedUnwatchedIsFinishedAtTheNextStartOnce) {
  makeDiscTree(tree);
  makeImage(tree, dir / "Hearthmoor.iso");
  writeFile(dir / "not a disc.iso", "just some text\n");
  struct Case {
    const char* disc;
    const char* status;  // the next launcher's status starts with it
  };
  for (const Case& c : {Case{"Hearthmoor.iso", ""}, Case{"not a disc.iso", "This is not a readable PS2 disc image"}}) {
    SCOPED_TRACE(c.disc);
    fs::remove_all(folder / "extracted");
    {
      CopyingLauncher first(folder, dir / c.disc, dir / "first.txt");
      ASSERT_TRUE(first.started());
      ASSERT_TRUE(testing_support::waitFor([&] { return readFile(dir / "first.txt") == "started\n"; }, 30));
    }  // killed
    ASSERT_TRUE(testing_support::waitFor(
        [&] {
          const std::optional<BuildRecord> record = readBuildRecord(folder / "setup_status.txt");
          return record && record->ended;
        },
        60));
    const bool good = std::string(c.status).empty();
    EXPECT_EQ(exists(folder / "extracted.partial"), good) << "a good copy waits for the next launcher";

    LauncherState next;
    next.discSetup.folder = folder;
    next.statusText = kGameFilesNotFound;
    next.statusIsError = true;
    followRunningSetup(next);
    EXPECT_FALSE(discSetupRunning(next));
    EXPECT_EQ(next.statusText.substr(0, std::string(c.status).size()), c.status) << next.statusText;
    EXPECT_EQ(next.statusIsError, !good);
    EXPECT_FALSE(exists(folder / "extracted.partial"));
    EXPECT_EQ(exists(folder / "extracted"), good);
    if (good) {
      EXPECT_EQ(readFile(folder / "extracted" / "DATA" / "SOUND.BIN"), readFile(tree / "DATA" / "SOUND.BIN"));
      EXPECT_EQ(next.gameExecutable, folder / "extracted" / "SLES_246.80");
    }

    LauncherState later;
    later.discSetup.folder = folder;
    later.statusText = kGameFilesNotFound;
    followRunningSetup(later);
    EXPECT_EQ(later.statusText, kGameFilesNotFound) << "the outcome is news once";
    EXPECT_FALSE(exists(folder / "extracted.old")) << "nothing is put in place twice";
  }
}

// A player's "extracted" that is a link (to a folder on another disk): the
// copy lands where it points, the partial copy beside that folder, and the
// link stays as it was.
TEST_F(DiscSetup, AnExtractedLinkGetsTheCopyWhereItPoints) {
  makeDiscTree(tree);
  makeImage(tree, dir / "Hearthmoor.iso");
  struct Case {
    const char* name;
    std::string link;     // the link's text
    fs::path target;      // where it points
    bool playerFiles;     // the target holds the player's file, to be kept aside
  };
  const fs::path disk = dir / "other disk";
  const std::vector<Case> cases = {
      {"to a folder with files", (disk / "games").string(), disk / "games", true},
      {"to an empty folder", (disk / "empty").string(), disk / "empty", false},
      {"relative, to a folder not made yet", "../other disk/new", disk / "new", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(folder / "extracted");
    fs::remove_all(disk);
    fs::create_directories(disk);
    if (c.playerFiles) writeFile(c.target / "mine.txt", "the player's");
    else if (std::string(c.name) == "to an empty folder") fs::create_directories(c.target);
    fs::create_symlink(c.link, folder / "extracted");

    startDiscSetup(state, dir / "Hearthmoor.iso");
    ASSERT_TRUE(runToEnd());

    ASSERT_TRUE(fs::is_symlink(fs::symlink_status(folder / "extracted")));
    EXPECT_EQ(fs::read_symlink(folder / "extracted").string(), c.link);
    EXPECT_EQ(readFile(c.target / "SLES_246.80"), readFile(tree / "SLES_246.80"));
    EXPECT_EQ(readFile(c.target / "DATA" / "TOWN.BIN"), readFile(tree / "DATA" / "TOWN.BIN"));
    EXPECT_EQ(exists(fs::path(c.target.string() + ".old") / "mine.txt"), c.playerFiles);
    for (const fs::path& left : {folder / "extracted.partial", folder / "extracted.old",
                                 fs::path(c.target.string() + ".partial")}) {
      EXPECT_FALSE(exists(left)) << left;
    }
    std::error_code ec;
    EXPECT_TRUE(fs::equivalent(state.gameExecutable, folder / "extracted" / "SLES_246.80", ec)) << state.gameExecutable;
    EXPECT_FALSE(state.statusIsError) << state.statusText;
  }
}

TEST(DiscSetupRules, WhatThePickerOffers) {
  struct Name {
    const char* name;
    bool image;
  };
  for (const Name& n : std::vector<Name>{{"Hearthmoor.iso", true},
                                         {"HEARTHMOOR.ISO", true},
                                         {"disc.chd", true},
                                         {"track01.bin", true},
                                         {"disc.cue", true},
                                         {"disc.img", true},
                                         {".iso", false},
                                         {"notes.txt", false},
                                         {"iso", false},
                                         {"disc.iso.part", false}}) {
    EXPECT_EQ(isDiscImageName(n.name), n.image) << n.name;
  }
  TempFolder dir;
  writeFile(dir / "disc" / "SLES_246.80", "x");
  writeFile(dir / "other" / "readme.txt", "x");
  fs::create_directories(dir / "empty");
  EXPECT_TRUE(discSetupChoosable(dir / "disc", true));
  EXPECT_FALSE(discSetupChoosable(dir / "other", true));
  EXPECT_FALSE(discSetupChoosable(dir / "empty", true));
  EXPECT_FALSE(discSetupChoosable(dir / "missing", true));
  EXPECT_TRUE(discSetupChoosable(dir / "a.iso", false));
}

TEST(DiscSetupRules, MessagesReadBackFromTheOutput) {
  TempFolder dir;
  struct Case {
    const char* name;
    std::string output;
    std::string messages;
  };
  const std::string manySteps = [] {
    std::string s = "Disc OK: Hearthmoor (Europe, SLES_246.80)\n";
    for (int i = 0; i < 5000; ++i) s += "STEP Copying DATA/FILE" + std::to_string(i) + ".BIN\nPROGRESS 3\n";
    return s;
  }();
  const std::vector<Case> cases = {
      {"a failure and its detail",
       "Disc OK: Hearthmoor (Europe, SLES_246.80)\nSTEP Copying SLES_246.80\nPROGRESS 1\n\n"
       "This is not a readable PS2 disc image (ISO 9660, 2048-byte sectors): /d.iso\r\nNo volume descriptor.\n",
       "This is not a readable PS2 disc image (ISO 9660, 2048-byte sectors): /d.iso\nNo volume descriptor."},
      {"a good copy says nothing", "Disc OK: Hearthmoor (Europe, SLES_246.80)\nPROGRESS 100\nGame files ready in /x\n",
       ""},
      {"the message after a long output", manySteps + "Copying DATA/FILE9.BIN failed (disc image truncated or disk full?)",
       "Copying DATA/FILE9.BIN failed (disc image truncated or disk full?)"},
      {"no output", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(dir / "setup_output.txt", c.output);
    EXPECT_EQ(setupMessages(dir / "setup_output.txt"), c.messages);
  }
  EXPECT_EQ(setupMessages(dir / "missing.txt"), "");
  EXPECT_EQ(setupFailureText(2, "Not a disc."), "Not a disc.");
  EXPECT_EQ(setupFailureStatus("Not a disc: /d.iso\nNo volume descriptor."), "Not a disc: /d.iso  -  No volume descriptor.");
  EXPECT_EQ(setupFailureText(1, ""), "qln_setup failed (exit code 1). setup_output.txt has the details.");
  EXPECT_EQ(setupFailureText(static_cast<int32_t>(0x80000009), ""),
            "qln_setup stopped unexpectedly (signal 9). setup_output.txt has the details.");
}

TEST(DiscSetupRules, TheCopyMovesIntoPlaceWithoutLosingAnything) {
  struct Case {
    const char* name;
    void (*before)(const fs::path& dir);
    const char* keptAs;  // "" when nothing was kept aside
  };
  const std::vector<Case> cases = {
      {"no extracted folder", [](const fs::path&) {}, ""},
      {"an empty one", [](const fs::path& d) { fs::create_directories(d / "extracted"); }, ""},
      {"one with files", [](const fs::path& d) { writeFile(d / "extracted" / "a", "old"); }, "extracted.old"},
      {"extracted.old taken",
       [](const fs::path& d) {
         writeFile(d / "extracted" / "a", "old");
         writeFile(d / "extracted.old" / "a", "older");
       },
       "extracted.old2"},
      {"a file named extracted", [](const fs::path& d) { writeFile(d / "extracted", "old"); }, "extracted.old"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder dir;
    writeFile(dir / "staging" / "SLES_246.80", "new");
    c.before(dir.path());
    fs::path keptAs;
    std::string error;
    ASSERT_TRUE(installSetUpFiles(dir / "staging", dir / "extracted", keptAs, error)) << error;
    EXPECT_EQ(readFile(dir / "extracted" / "SLES_246.80"), "new");
    EXPECT_FALSE(fs::exists(dir / "staging"));
    EXPECT_EQ(keptAs.filename().string(), c.keptAs);
    if (!keptAs.empty()) {
      EXPECT_TRUE(fs::exists(keptAs));
    }
  }
}

}  // namespace
