// Files from outside and writes that must put down every byte: readOutsideFile
// on each kind of file, writeAll through a pipe whose writes a timer keeps
// interrupting, the private copy (and its failures, which leave the target
// alone) and the private temporary folders.
#include "common/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "support/programs.h"
#include "support/temp_folder.h"

using namespace launcher;

namespace {

namespace fs = std::filesystem;
using testing_support::readFile;
using testing_support::resultWithinFiveSeconds;
using testing_support::TempFolder;
using testing_support::writeFile;

std::set<std::string> listFolder(const fs::path& folder) {
  std::set<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

// ---------------------------------------------------------------------------
// writeAll

std::atomic<int> gInterruptions{0};
void countInterruption(int) { gInterruptions.fetch_add(1); }

// A slow reader keeps the pipe full, so the writer spends its time blocked in
// write, and a timer whose handler does not restart calls interrupts it there:
// each such write returns short (some bytes taken) or fails with EINTR (none
// taken), and writeAll must go on from the right byte every time.
TEST(WriteAll, PipeWithInterruptedAndShortWrites) {
  int fds[2] = {-1, -1};
  ASSERT_EQ(::pipe(fds), 0);
  std::string data(4 << 20, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 + i / 4093);
  std::string received;
  std::thread reader([&] {
    sigset_t alarmOnly;
    sigemptyset(&alarmOnly);
    sigaddset(&alarmOnly, SIGALRM);
    pthread_sigmask(SIG_BLOCK, &alarmOnly, nullptr);  // the timer is for the writer
    char block[1000];
    for (ssize_t n = 0; (n = ::read(fds[0], block, sizeof block)) > 0; ::usleep(20)) received.append(block, n);
  });

  struct sigaction action {};
  action.sa_handler = countInterruption;
  sigemptyset(&action.sa_mask);
  struct sigaction previous {};
  ASSERT_EQ(::sigaction(SIGALRM, &action, &previous), 0);
  gInterruptions = 0;
  const itimerval every200us = {{0, 200}, {0, 200}};
  ::setitimer(ITIMER_REAL, &every200us, nullptr);
  const bool written = writeAll(fds[1], data.data(), data.size());
  const itimerval off = {};
  ::setitimer(ITIMER_REAL, &off, nullptr);
  ::sigaction(SIGALRM, &previous, nullptr);
  ::close(fds[1]);
  reader.join();
  ::close(fds[0]);

  EXPECT_TRUE(written);
  EXPECT_GT(gInterruptions.load(), 0) << "the timer never fired";
  EXPECT_EQ(received.size(), data.size());
  EXPECT_TRUE(received == data) << "the bytes arrived out of order";
}

TEST(WriteAll, FailsWhenTheDescriptorDoes) {
  TempFolder dir;
  ASSERT_TRUE(writeFile(dir / "read_only", "x"));
  const int readOnly = ::open((dir / "read_only").c_str(), O_RDONLY | O_CLOEXEC);
  int fds[2] = {-1, -1};
  ASSERT_EQ(::pipe(fds), 0);
  ::close(fds[0]);
  const auto oldPipeHandler = ::signal(SIGPIPE, SIG_IGN);

  const std::string data(100000, 'x');
  const struct { const char* name; int fd; } cases[] = {
      {"a pipe nobody reads any more", fds[1]},
      {"a file opened for reading", readOnly},
      {"no descriptor", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(writeAll(c.fd, data.data(), data.size()));
  }
  ::signal(SIGPIPE, oldPipeHandler);
  ::close(fds[1]);
  ::close(readOnly);
}

// ---------------------------------------------------------------------------
// readOutsideFile

TEST(ReadOutsideFile, EachKindOfFile) {
  TempFolder dir;
  ASSERT_TRUE(writeFile(dir / "ten", "0123456789"));
  ASSERT_TRUE(writeFile(dir / "empty", ""));
  fs::create_symlink("ten", dir / "link");
  fs::create_symlink("nowhere", dir / "dangling");
  fs::create_directory(dir / "folder");

  struct Case {
    const char* name;
    fs::path file;
    ReadRules rules;
    ReadStatus status;
    std::string bytes;
    int error;  // the errno kept, or 0
  };
  const Case cases[] = {
      // read
      {"a regular file", dir / "ten", {.maxBytes = 100}, ReadStatus::kOk, "0123456789", 0},
      {"an empty file", dir / "empty", {.maxBytes = 100}, ReadStatus::kOk, "", 0},
      {"exactly at the bound", dir / "ten", {.maxBytes = 10}, ReadStatus::kOk, "0123456789", 0},
      {"over the bound, cut: its first bytes", dir / "ten", {.maxBytes = 4, .cutAtLimit = true}, ReadStatus::kOk,
       "0123", 0},
      {"a link to a regular file is followed", dir / "link", {.maxBytes = 100}, ReadStatus::kOk, "0123456789", 0},
      // refused
      {"over the bound", dir / "ten", {.maxBytes = 9}, ReadStatus::kTooLarge, "", 0},
      {"a link, where links are refused", dir / "link", {.maxBytes = 100, .noFollow = true}, ReadStatus::kFailed,
       "", ELOOP},
      {"missing", dir / "missing", {.maxBytes = 100}, ReadStatus::kMissing, "", ENOENT},
      {"a dangling link", dir / "dangling", {.maxBytes = 100}, ReadStatus::kMissing, "", ENOENT},
      {"below a plain file", dir / "ten" / "x", {.maxBytes = 100}, ReadStatus::kFailed, "", ENOTDIR},
      {"a folder", dir / "folder", {.maxBytes = 100}, ReadStatus::kNotRegular, "", 0},
      {"an endless device", "/dev/zero", {.maxBytes = 100}, ReadStatus::kNotRegular, "", 0},
      // A regular file whose read fails at once: our own memory from address 0.
      {"a read error", "/proc/self/mem", {.maxBytes = 100}, ReadStatus::kFailed, "", EIO},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ReadResult result = readOutsideFile(c.file, c.rules);
    EXPECT_EQ(static_cast<int>(result.status), static_cast<int>(c.status));
    EXPECT_EQ(result.bytes, c.bytes);
    EXPECT_EQ(result.error, c.error);
  }
}

// /proc (and /sys) files report a size of 0 or a page whatever they hold: the
// bound counts the bytes read, not the size the file reports.
TEST(ReadOutsideFile, ReportedSizeIsNotTrusted) {
  struct stat st {};
  ASSERT_EQ(::stat("/proc/version", &st), 0);
  ASSERT_EQ(st.st_size, 0);
  const ReadResult whole = readOutsideFile("/proc/version", {.maxBytes = 4096});
  ASSERT_TRUE(whole.ok());
  EXPECT_EQ(whole.bytes.rfind("Linux version ", 0), 0u) << whole.bytes;
  EXPECT_EQ(static_cast<int>(readOutsideFile("/proc/version", {.maxBytes = 5}).status),
            static_cast<int>(ReadStatus::kTooLarge));
  EXPECT_EQ(readOutsideFile("/proc/version", {.maxBytes = 5, .cutAtLimit = true}).bytes, "Linux");
}

// A named pipe must be answered at once: with nobody writing, a plain open
// waits for a writer; with a writer that writes nothing, a read waits for data.
TEST(ReadOutsideFile, NamedPipeAnswersAtOnce) {
  TempFolder dir;
  const fs::path pipe = dir / "pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const int notRegular = static_cast<int>(ReadStatus::kNotRegular);
  const auto read = [&] { return static_cast<int>(readOutsideFile(pipe, {.maxBytes = 100}).status); };
  EXPECT_EQ(resultWithinFiveSeconds(read), notRegular) << "without a writer (-1: it did not return)";
  const int writer = ::open(pipe.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  EXPECT_EQ(resultWithinFiveSeconds(read), notRegular) << "with a silent writer (-1: it did not return)";
  ::close(writer);
}

// ---------------------------------------------------------------------------
// copyPrivateFile

TEST(CopyPrivateFile, CopiesForItsOwnerOnlyAndReplacesALinkWithoutFollowingIt) {
  TempFolder dir;
  ASSERT_TRUE(writeFile(dir / "from" / "eos.ini", "ClientSecret = \"s3cret\"\n"));
  fs::create_directory(dir / "to");
  ASSERT_TRUE(writeFile(dir / "to" / "elsewhere.ini", "other\n"));
  fs::create_symlink("elsewhere.ini", dir / "to" / "eos.ini");

  const mode_t oldMask = ::umask(0);
  const bool copied = copyPrivateFile(dir / "from" / "eos.ini", dir / "to" / "eos.ini", 1024);
  ::umask(oldMask);
  ASSERT_TRUE(copied);
  EXPECT_FALSE(fs::is_symlink(dir / "to" / "eos.ini"));
  EXPECT_EQ(readFile(dir / "to" / "eos.ini"), "ClientSecret = \"s3cret\"\n");
  EXPECT_EQ(readFile(dir / "to" / "elsewhere.ini"), "other\n") << "the link was replaced, not followed";
  struct stat st {};
  ASSERT_EQ(::stat((dir / "to" / "eos.ini").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u) << "whatever the umask";
  EXPECT_EQ(listFolder(dir / "to"), (std::set<std::string>{"elsewhere.ini", "eos.ini"}));
}

// Regressions: the copy read a named pipe with a blocking open (a hang), and
// took a failed read for the end of the file, installing what it had so far.
TEST(CopyPrivateFile, ASourceThatCannotBeReadWholeLeavesTheTargetAlone) {
  struct Case {
    const char* name;
    std::function<fs::path(const fs::path& folder)> source;
  };
  const Case cases[] = {
      {"missing", [](const fs::path& folder) { return folder / "missing"; }},
      {"a folder", [](const fs::path& folder) { return folder; }},
      {"a named pipe without a writer",
       [](const fs::path& folder) {
         ::mkfifo((folder / "pipe").c_str(), 0600);
         return folder / "pipe";
       }},
      {"over the bound",
       [](const fs::path& folder) {
         writeFile(folder / "large", std::string(65, 'x'));
         return folder / "large";
       }},
      {"a read error", [](const fs::path&) { return fs::path("/proc/self/mem"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder dir;
    fs::create_directories(dir / "from");
    fs::create_directories(dir / "to");
    ASSERT_TRUE(writeFile(dir / "to" / "eos.ini", "old contents\n"));
    const fs::path source = c.source(dir / "from");
    const fs::path target = dir / "to" / "eos.ini";
    EXPECT_EQ(resultWithinFiveSeconds([&] { return copyPrivateFile(source, target, 64) ? 1 : 0; }), 0)
        << "1: reported as copied; -1: it did not return";
    EXPECT_EQ(readFile(target), "old contents\n");
    EXPECT_EQ(listFolder(dir / "to"), std::set<std::string>{"eos.ini"}) << "no temporary file left behind";
  }
}

// ---------------------------------------------------------------------------
// Private temporary folders

// Sets the four temporary-folder variables for one test and puts them back.
class TempVariables {
 public:
  TempVariables() {
    for (size_t i = 0; i < 4; ++i) {
      const char* value = std::getenv(kNames[i]);
      if (value) saved_[i] = value;
    }
  }
  ~TempVariables() {
    for (size_t i = 0; i < 4; ++i) set(kNames[i], saved_[i] ? saved_[i]->c_str() : nullptr);
  }
  static void set(const char* name, const char* value) {
    if (value) ::setenv(name, value, 1);
    else ::unsetenv(name);
  }
  static constexpr const char* kNames[4] = {"TMPDIR", "TMP", "TEMP", "TEMPDIR"};

 private:
  std::optional<std::string> saved_[4];
};

TEST(PrivateFolder, SystemTempFolderOrder) {
  TempVariables guard;
  const struct { const char* name; const char* values[4]; const char* expected; } cases[] = {
      {"TMPDIR first", {"/a", "/b", "/c", "/d"}, "/a"},
      {"an empty one is skipped", {"", "/b", "/c", "/d"}, "/b"},
      {"TEMPDIR last", {nullptr, nullptr, nullptr, "/d"}, "/d"},
      {"none: /tmp", {nullptr, nullptr, nullptr, nullptr}, "/tmp"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (size_t i = 0; i < 4; ++i) TempVariables::set(TempVariables::kNames[i], c.values[i]);
    EXPECT_EQ(systemTempFolder(), fs::path(c.expected));
  }
}

TEST(PrivateFolder, OursAloneThenRemovedWhole) {
  TempVariables guard;
  TempFolder dir;
  TempVariables::set("TMPDIR", dir.path().c_str());
  const mode_t oldMask = ::umask(0);
  const fs::path folder = makePrivateFolder("quillon-test-");
  ::umask(oldMask);
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.parent_path(), dir.path());
  EXPECT_EQ(folder.filename().string().rfind("quillon-test-", 0), 0u);
  EXPECT_EQ(folder.filename().string().size(), std::string("quillon-test-").size() + 6);
  struct stat st {};
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);

  ASSERT_TRUE(writeFile(folder / "sub" / "file.txt", "x"));
  removePrivateFolder(folder);
  EXPECT_FALSE(fs::exists(folder));
  TempVariables::set("TMPDIR", (dir / "missing").c_str());
  EXPECT_TRUE(makePrivateFolder("quillon-test-").empty()) << "a temporary folder that does not exist";
}

}  // namespace
