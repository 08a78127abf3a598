// The file picker as a polled child, through the real shell, with fake kdialog
// and zenity scripts alone on PATH. A fake waits until the test lets it answer,
// so the test can see the caller go on while the dialog is open: start and
// takeAnswer return at once, a second start is refused, and the frame loop is
// woken when the answer is there.
#include "process/file_dialog.h"

#include "common/frame_wake.h"
#include "process_test_support.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace launcher;

namespace {

namespace fs = std::filesystem;
using process_testing::ScopedEnv;
using testing_support::readFile;
using testing_support::TempFolder;
using testing_support::writeFile;

// One fake tool, alone on PATH. It records its arguments (NUL separated), says
// it has started, waits for the file "go" (at most 60 s), prints the answer
// file, and exits with the status file's number.
class FakeDialog {
 public:
  explicit FakeDialog(const std::string& tool, const std::string& extra = "")
      : path_("PATH", (dir_ / "bin").string()) {
    const std::string d = (dir_ / "state").string();
    fs::create_directories(dir_ / "state");
    writeFile(dir_ / "bin" / tool,
              "#!/bin/sh\n"
              "d='" + d + "'\n"
              "printf '%s\\0' \"$@\" > \"$d/args\"\n"
              ": > \"$d/started\"\n"
              "n=0\n"
              "while [ ! -f \"$d/go\" ] && [ $n -lt 600 ]; do /bin/sleep 0.1; n=$((n+1)); done\n"
              "[ -f \"$d/answer\" ] && /bin/cat \"$d/answer\"\n" + extra +
              "code=0\n"
              "[ -f \"$d/status\" ] && read -r code < \"$d/status\"\n"
              "exit \"$code\"\n");
    ::chmod((dir_ / "bin" / tool).c_str(), 0755);
  }

  void answer(const std::string& text, int status = 0) {
    writeFile(state("answer"), text);
    writeFile(state("status"), std::to_string(status));
  }
  void letGo() { writeFile(state("go"), ""); }
  bool started() const { return fs::exists(dir_ / "state" / "started"); }
  std::vector<std::string> args() const {
    const std::string bytes = readFile(state("args"));
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t at = bytes.find('\0'); at != std::string::npos; at = bytes.find('\0', start)) {
      parts.push_back(bytes.substr(start, at - start));
      start = at + 1;
    }
    return parts;
  }
  fs::path state(const std::string& name) const { return dir_ / "state" / name; }

 private:
  TempFolder dir_;
  ScopedEnv path_;
};

// Polls as a frame loop would, every 10 ms, until the answer comes; false after 30 s.
bool pollForAnswer(FileDialog& dialog, std::string& answer) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    if (dialog.takeAnswer(answer)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

bool waitUntil(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

std::atomic<int> gWakes{0};
void countWake() { ++gWakes; }

TEST(FileDialog, TheCallerGoesOnWhileTheDialogIsOpen) {
  struct Case {
    const char* name;
    const char* tool;
    std::string printed;
    int status;
    std::string expected;
  };
  const std::string title = "Choose the game executable (SLES_246.80) from the extracted disc";
  const Case cases[] = {
      {"kdialog answers", "kdialog", "/discs/my disc/SLES_246.80\n", 0, "/discs/my disc/SLES_246.80"},
      {"zenity answers", "zenity", "/discs/SLES_246.80\r\n\n", 0, "/discs/SLES_246.80"},
      {"cancelled: nothing printed, exit 1", "kdialog", "", 1, ""},
  };
  ScopedEnv home("HOME", "/home/a player's $HOME");
  setFrameLoopWaker(countWake);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeDialog fake(c.tool);
    fake.answer(c.printed, c.status);
    FileDialog dialog;
    std::string error;
    takeFrameLoopWake();
    const int wakesBefore = gWakes.load();
    ASSERT_TRUE(dialog.start(title, error)) << error;
    EXPECT_TRUE(dialog.open());
    ASSERT_TRUE(waitUntil([&] { return fake.started(); }));

    // The dialog is open and waiting for the player: nothing blocks.
    std::string answer = "untouched";
    EXPECT_FALSE(dialog.takeAnswer(answer));
    EXPECT_EQ(answer, "untouched");
    EXPECT_FALSE(dialog.start(title, error)) << "a second dialog while one is open";
    EXPECT_EQ(gWakes.load(), wakesBefore) << "no news before the answer";

    fake.letGo();
    ASSERT_TRUE(pollForAnswer(dialog, answer));
    EXPECT_EQ(answer, c.expected);
    EXPECT_FALSE(dialog.open());
    EXPECT_GT(gWakes.load(), wakesBefore) << "the frame loop is woken for the answer";
    EXPECT_TRUE(takeFrameLoopWake());
    if (std::string(c.tool) == "kdialog") {
      EXPECT_EQ(fake.args(), (std::vector<std::string>{"--title", title, "--getopenfilename",
                                                        "/home/a player's $HOME"}));
    } else {
      EXPECT_EQ(fake.args(), (std::vector<std::string>{"--file-selection", "--title=" + title}));
    }
    EXPECT_FALSE(dialog.takeAnswer(answer)) << "the answer is given once";
  }
  setFrameLoopWaker(nullptr);
}

TEST(FileDialog, WithoutATool) {
  TempFolder empty;
  ScopedEnv path("PATH", empty.path().string());
  FileDialog dialog;
  std::string error = "old";
  EXPECT_FALSE(dialog.start("Choose eos.ini", error));
  EXPECT_EQ(error, "") << "no tool is no failure: the caller offers its own browser";
  EXPECT_FALSE(dialog.open());
}

// A dialog that leaves a helper behind holding its output: the answer comes
// when the dialog itself has ended, not when the helper lets go of the pipe.
TEST(FileDialog, AHelperKeepingTheOutputOpenDoesNotHoldTheAnswer) {
  FakeDialog fake("zenity", "(/bin/sleep 25; : > \"$d/helper_done\") &\n");
  fake.answer("/chosen/file\n");
  fake.letGo();
  FileDialog dialog;
  std::string error;
  ASSERT_TRUE(dialog.start("Choose eos.ini", error)) << error;
  std::string answer;
  ASSERT_TRUE(pollForAnswer(dialog, answer));
  EXPECT_EQ(answer, "/chosen/file");
  EXPECT_FALSE(fs::exists(fake.state("helper_done"))) << "the answer waited for the helper";
}

// A title full of shell syntax reaches the tool whole and runs nothing.
TEST(FileDialog, TheTitleStaysOneWord) {
  FakeDialog fake("kdialog");
  TempFolder dir;
  const std::string pwned = (dir / "pwned").string();
  const std::string title = "it's $(/bin/touch " + pwned + ") `/bin/touch " + pwned + "`; exit 3";
  fake.answer("/x\n");
  fake.letGo();
  FileDialog dialog;
  std::string error;
  ASSERT_TRUE(dialog.start(title, error));
  std::string answer;
  ASSERT_TRUE(pollForAnswer(dialog, answer));
  EXPECT_EQ(answer, "/x");
  ASSERT_GE(fake.args().size(), 2u);
  EXPECT_EQ(fake.args()[1], title);
  EXPECT_FALSE(fs::exists(pwned));
}

}  // namespace
