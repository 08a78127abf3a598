// What the crash dialog shows: the signal in words, the exit code's message
// otherwise, and the log's last lines as plain text, whatever the game wrote.
#include <csignal>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/crash_view.h"
#include "core/home_logic.h"
#include "support/temp_folder.h"

namespace {

using namespace launcher;
using testing_support::TempFolder;
using testing_support::writeFile;

// Sets the top bit over the signal number, the form the launcher's exit codes take for a run ended
// by a signal: bySignal(45) is 0x8000002D, which is negative as an int32_t.
int32_t bySignal(int signal) { return static_cast<int32_t>(0x80000000u | static_cast<uint32_t>(signal)); }

// A named signal is given in words and an unnamed one by its number; an ordinary exit code gets
// the same text as gameExitMessage, in unpadded hex (3 gives 0x3).
TEST(CrashView, HeadlineTellsTheSignalInWordsAndTheExitCodeAsBefore) {
  struct Case {
    const char* name;
    int32_t exitCode;
    const char* headline;
  };
  const Case cases[] = {
      {"segmentation fault", bySignal(SIGSEGV), "The game crashed (segmentation fault)."},
      {"abort", bySignal(SIGABRT), "The game crashed (aborted)."},
      {"illegal instruction (a CPU without AVX2)", bySignal(SIGILL), "The game crashed (illegal instruction)."},
      {"a signal without a name", bySignal(45), "The game crashed (signal 45)."},
      {"an exit code", 3, "The game stopped with an error (exit code 0x3). run_log.txt has the details."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(crashHeadline(c.exitCode), c.headline);
  }
}

TEST(CrashView, LogTailIsTheLastLinesAsPlainText) {
  TempFolder dir;
  std::string log;
  for (int i = 0; i < 5000; ++i) log += "line " + std::to_string(i) + "\n";  // beyond the 64 KiB read
  // printf conversions must come back verbatim: the tail is plain text and is never used as a
  // format string.
  log += "format %s%n%x stays text\n";
  // As the expectation below shows, BEL and ESC each become one space, the tab becomes four spaces
  // and the trailing CR is dropped.
  log += std::string("bell\x07 escape\x1b[31m tab\tend\r\n");
  // The long line is cut to 400 characters, and the blank lines after it do not count toward the
  // five.
  log += std::string(1000, 'w') + "\n\n\n";
  writeFile(dir / "run_log.txt", log);
  const std::vector<std::string> tail = readLogTail(dir / "run_log.txt", 5);
  ASSERT_EQ(tail.size(), 5u);
  EXPECT_EQ(tail[0], "line 4998");
  EXPECT_EQ(tail[2], "format %s%n%x stays text");
  EXPECT_EQ(tail[3], "bell  escape [31m tab    end");
  EXPECT_EQ(tail[4], std::string(400, 'w'));

  // A missing log yields no lines rather than an error.
  EXPECT_TRUE(readLogTail(dir / "missing.txt", 5).empty());
  // The whole tail of a long log starts at a whole line.
  const std::vector<std::string> all = readLogTail(dir / "run_log.txt", 100000);
  ASSERT_FALSE(all.empty());
  // rfind from position 0 is a starts-with test: the first line returned is a whole numbered line.
  EXPECT_EQ(all.front().rfind("line ", 0), 0u) << all.front();
}

TEST(CrashView, AFailedRunOpensTheDialogWhenTheWindowIsBackAGoodOneDoesNot) {
  TempFolder dir;
  writeFile(dir / "run_log.txt", "starting\nSegmentation fault in vu1\n");
  LauncherState state;
  state.gameExecutable = dir / "SLES_246.80";
  // The tail below comes from the run_log.txt beside gameExecutable; the executable itself need
  // not exist.
  finishGameRun(state, bySignal(SIGSEGV));
  EXPECT_FALSE(state.crash.dialogRequest) << "only the window's return opens it";
  openCrashDialog(state);
  EXPECT_TRUE(state.crash.dialogRequest);
  EXPECT_EQ(state.crash.headline, "The game crashed (segmentation fault).");
  EXPECT_EQ(state.crash.logTail, (std::vector<std::string>{"starting", "Segmentation fault in vu1"}));
  EXPECT_TRUE(crashButtons(state).openLog);
  // crashButtons reads gameMode when it is called, so the same crash loses its Open log button.
  state.gameMode = true;
  EXPECT_FALSE(crashButtons(state).openLog) << "Game Mode has no desktop to open the log with";

  // Cleared by hand so that the checks below show only what the good run does.
  state.crash.dialogRequest = false;
  finishGameRun(state, 0);
  openCrashDialog(state);
  EXPECT_FALSE(state.crash.dialogRequest) << "a good run after a crash opens nothing";
  EXPECT_TRUE(state.crash.headline.empty());
}

}  // namespace
