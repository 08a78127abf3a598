// The desktop tools through the real shell, with fake kdialog, zenity and
// xdg-open scripts put first on PATH. Each fake records its arguments (NUL
// separated, so line breaks survive) and can print a chosen answer and exit
// with a chosen status; the tests then check every byte each tool received.
#include "process/desktop.h"

#include "process_test_support.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

using namespace launcher;

namespace {

namespace fs = std::filesystem;
using process_testing::DescriptorCapture;
using process_testing::ScopedEnv;
using process_testing::waitForFile;
using testing_support::readFile;
using testing_support::TempFolder;
using testing_support::writeFile;

// Every part ends in a NUL, as printf '%s\0' writes them, and bytes after the last NUL are
// dropped. For example, "a\0\0b\0" gives {"a", "", "b"}, and an empty file gives no parts.
std::vector<std::string> splitNul(const std::string& bytes) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t at = bytes.find('\0'); at != std::string::npos; at = bytes.find('\0', start)) {
    parts.push_back(bytes.substr(start, at - start));
    start = at + 1;
  }
  return parts;
}

// A folder of fake tools, first on PATH while the object lives. With
// `alone`, PATH holds that folder only, so a real tool of this machine
// cannot stand in for a missing fake.
class FakeTools {
 public:
  FakeTools(const std::vector<std::string>& tools, bool alone = true)
      : path_("PATH", (dir_ / "bin").string() + (alone ? std::string() : ":" + originalPath())) {
    fs::create_directories(dir_ / "bin");
    for (const std::string& tool : tools) {
      const fs::path script = dir_ / "bin" / tool;
      const std::string d = (dir_ / "state").string();
      // The script runs these steps in order: save the arguments, print the answer file if one
      // exists, append the tool name to calls, and exit with the status file's number or 0.
      // Logging the call last is what lets a test wait on calls for a background run.
      writeFile(script,
                "#!/bin/sh\n"
                "d='" + d + "'\n"
                "printf '%s\\0' \"$@\" > \"$d/" + tool + ".args\"\n"
                "[ -f \"$d/" + tool + ".answer\" ] && /bin/cat \"$d/" + tool + ".answer\"\n"
                "printf '%s\\n' " + tool + " >> \"$d/calls\"\n"
                "code=0\n"
                "[ -f \"$d/" + tool + ".status\" ] && read -r code < \"$d/" + tool + ".status\"\n"
                "exit \"$code\"\n");
      ::chmod(script.c_str(), 0755);
    }
    // The state folder must exist before any tool runs, because the script writes its args and
    // calls there without creating it.
    fs::create_directories(dir_ / "state");
  }

  // Answer and status files are read on every run, so they must be set before the call they are
  // for.
  void answer(const std::string& tool, const std::string& text) { writeFile(state(tool + ".answer"), text); }
  void exitStatus(const std::string& tool, int code) { writeFile(state(tool + ".status"), std::to_string(code)); }
  std::string calls() const { return readFile(state("calls")); }
  std::vector<std::string> args(const std::string& tool) const { return splitNul(readFile(state(tool + ".args"))); }
  fs::path state(const std::string& name) const { return dir_ / "state" / name; }
  const fs::path& folder() const { return dir_.path(); }

  static std::string originalPath() {
    const char* path = std::getenv("PATH");
    // An unset PATH still leaves the usual system folders after the fake folder.
    return path != nullptr ? path : "/usr/bin:/bin";
  }

 private:
  TempFolder dir_;
  ScopedEnv path_;
};

// Texts that would do something other than stay one word if a quote went
// missing; the $(...) and backquote ones would create a file beside them.
std::vector<std::string> trickyTexts(const fs::path& folder) {
  // The $(...) and backquote texts and the tab case would create this file if any part of them
  // ran.
  const std::string pwned = (folder / "pwned").string();
  return {
      "plain",
      "/home/player/My Games/Hearthmoor",
      "it's the player's folder",
      "'",
      "''\\''",
      "$HOME and ${PATH} and $1",
      "$(/bin/touch " + pwned + ")",
      "`/bin/touch " + pwned + "`",
      "first line\nsecond line",
      "back\\slash and \"double\" quotes",
      "tab\there; echo injected && exit 3 | cat > " + pwned,
      "-starts-like-an-option",
      "",
  };
}

// ---------------------------------------------------------------------------
// shellQuote and readCommandOutput

TEST(ShellQuote, ExpectedWords) {
  struct Case {
    const char* text;
    const char* expected;
  };
  // A single quote cannot appear inside single quotes. "it's" becomes 'it', then an escaped quote,
  // then 's' reopened, which the shell joins back into one word.
  const Case cases[] = {
      {"", "''"},
      {"abc", "'abc'"},
      {"a b", "'a b'"},
      {"it's", "'it'\\''s'"},
      {"'", "''\\'''"},
      {"$x `y` \\z", "'$x `y` \\z'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(shellQuote(c.text), c.expected);
  }
}

// The real shell gets back exactly the text we quoted, and runs none of it.
TEST(ShellQuote, TheShellReadsBackEveryByte) {
  TempFolder dir;
  for (const std::string& text : trickyTexts(dir.path())) {
    SCOPED_TRACE(text);
    // The "|" keeps trailing line breaks of the text from being trimmed off.
    EXPECT_EQ(readCommandOutput("printf '%s|' " + shellQuote(text)), text + "|");
  }
  // Checked once after all texts, because any of them that ran would have left the file.
  EXPECT_FALSE(fs::exists(dir / "pwned"));
}

TEST(ReadCommandOutput, TrailingLineBreaksOnly) {
  struct Case {
    const char* name;
    std::string command;
    std::string expected;
  };
  // Only trailing CR and LF go, in any mix. Blanks and inner line breaks stay, standard error and
  // the exit status are ignored, and output longer than one read block comes back whole.
  const Case cases[] = {
      {"one line", "echo hello", "hello"},
      {"line breaks inside kept", "printf 'a\\n\\nb\\n'", "a\n\nb"},
      {"every trailing CR and LF removed", "printf 'x\\r\\n\\n\\r\\n'", "x"},
      {"blanks at the end kept", "printf 'x \\n'", "x "},
      {"only line breaks", "printf '\\n\\r\\n'", ""},
      {"nothing printed", "true", ""},
      {"failing command", "exit 3", ""},
      {"standard error not read", "echo hidden >&2", ""},
      {"more than one block", "head -c 10000 /dev/zero | tr '\\0' x", std::string(10000, 'x')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder dir;
    // Captures standard error for each case, so the "hidden" case and the shell's messages do not
    // reach the test output.
    DescriptorCapture quiet(STDERR_FILENO, dir / "err.txt");
    EXPECT_EQ(readCommandOutput(c.command), c.expected);
  }
}

// ---------------------------------------------------------------------------
// commandExists

TEST(CommandExists, AsTheShellFindsIt) {
  // alone is false so that real tools such as sh stay findable beside the fake.
  FakeTools tools({"kdialog"}, /*alone=*/false);
  EXPECT_TRUE(commandExists("kdialog"));
  EXPECT_TRUE(commandExists("sh"));
  EXPECT_FALSE(commandExists("qln-command-that-is-not-installed"));
  EXPECT_FALSE(commandExists(""));
}

// The name goes into the shell line unquoted, so only plain command names are
// asked about; anything with shell syntax is simply not found, and not run.
TEST(CommandExists, ANameWithShellSyntaxIsNotRun) {
  FakeTools tools({"kdialog"}, /*alone=*/false);
  const std::string pwned = (tools.folder() / "pwned").string();
  // Each name would create the file if it reached the shell as syntax rather than as a name.
  for (const std::string& name : {"kdialog; /bin/touch " + pwned, "kdialog && /bin/touch " + pwned,
                                  "$(/bin/touch " + pwned + ")", "kdialog\n/bin/touch " + pwned}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(commandExists(name));
  }
  EXPECT_FALSE(fs::exists(pwned));
}

// ---------------------------------------------------------------------------
// openWithDesktop

TEST(OpenWithDesktop, XdgOpenGetsTheTextAsOneArgument) {
  FakeTools tools({"xdg-open"});
  // calls counts the runs so far. Each run adds one line to the log, so a matching line count
  // means this run's arguments are written.
  int calls = 0;
  for (const std::string& text : trickyTexts(tools.folder())) {
    SCOPED_TRACE(text);
    openWithDesktop(text);
    ++calls;
    // xdg-open runs in the background; its call is logged after its arguments.
    ASSERT_TRUE(waitForFile(tools.state("calls"), [&](const std::string& log) {
      return static_cast<int>(std::count(log.begin(), log.end(), '\n')) == calls;
    }));
    // The whole text must arrive as exactly one argument, including the empty text and the one
    // starting with a dash.
    EXPECT_EQ(tools.args("xdg-open"), std::vector<std::string>{text});
  }
  EXPECT_FALSE(fs::exists(tools.folder() / "pwned"));
}

TEST(OpenWithDesktop, WithoutXdgOpenNothingHappensAndNothingIsSaid) {
  // With no fakes and PATH holding only the empty bin folder, xdg-open cannot be found.
  FakeTools tools({});
  TempFolder dir;
  DescriptorCapture out(STDOUT_FILENO, dir / "out.txt");
  DescriptorCapture err(STDERR_FILENO, dir / "err.txt");
  openWithDesktop("/some/file.txt");
  ::sleep(1);  // the background shell has time to complain, if it were heard
  // The shell's "not found" complaint must not reach either stream.
  EXPECT_EQ(err.text(), "");
  EXPECT_EQ(out.text(), "");
}

// ---------------------------------------------------------------------------
// showWarning

TEST(ShowWarning, ToolChoiceArgumentsAndFallbackLine) {
  const std::string title = "Quillon";
  // The message combines a quote, a $ name, backquotes and a line break, which all four cases must
  // pass through.
  const std::string message = "Cannot start ps2EntryRunner: it's $gone\nsee `run_log.txt`";
  // The fallback line is title, colon, blank, message and a line break on standard error.
  const std::string line = title + ": " + message + "\n";
  struct Case {
    const char* name;
    std::vector<std::string> tools;
    int toolStatus;
    std::string usedTool;  // empty: none called
    std::vector<std::string> args;
    std::string stderrText;
  };
  const std::vector<std::string> kdialogArgs{"--title", title, "--sorry", message};
  const std::vector<std::string> zenityArgs{"--warning", "--no-wrap", "--title=" + title, "--text=" + message};
  // Any non-zero exit from the tool counts as the box not being seen, so the fallback line is
  // printed as well. With no tool, only the line is printed.
  const Case cases[] = {
      {"both tools: kdialog first", {"kdialog", "zenity"}, 0, "kdialog", kdialogArgs, ""},
      {"zenity only", {"zenity"}, 0, "zenity", zenityArgs, ""},
      {"box failed or dismissed non-zero", {"kdialog"}, 1, "kdialog", kdialogArgs, line},
      {"zenity answers non-zero", {"zenity"}, 5, "zenity", zenityArgs, line},
      {"no tool", {}, 0, "", {}, line},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeTools tools(c.tools);
    for (const std::string& tool : c.tools) tools.exitStatus(tool, c.toolStatus);
    std::string err;
    {
      // The capture ends with this block, so standard error is restored before the results are
      // compared and reported.
      DescriptorCapture capture(STDERR_FILENO, tools.folder() / "err.txt");
      showWarning(title, message);
      err = capture.text();
    }
    EXPECT_EQ(err, c.stderrText);
    // Even with both tools present, exactly one is called.
    EXPECT_EQ(tools.calls(), c.usedTool.empty() ? "" : c.usedTool + "\n");
    if (!c.usedTool.empty()) {
      EXPECT_EQ(tools.args(c.usedTool), c.args);
    }
  }
}

TEST(ShowWarning, QuotingKeepsEveryTitleAndMessageWhole) {
  FakeTools tools({"kdialog"});
  for (const std::string& text : trickyTexts(tools.folder())) {
    SCOPED_TRACE(text);
    // The "message: " prefix tells the title and message arguments apart in the check.
    showWarning(text, "message: " + text);
    EXPECT_EQ(tools.args("kdialog"),
              (std::vector<std::string>{"--title", text, "--sorry", "message: " + text}));
  }
  EXPECT_FALSE(fs::exists(tools.folder() / "pwned"));
}

// ---------------------------------------------------------------------------
// chooseFile

TEST(ChooseFile, ToolChoiceAnswersAndCancels) {
  const std::string title = "Choose the game executable (SLES_246.80) from the extracted disc";
  // HOME holds a quote and a $, so kdialog must receive it verbatim as its start folder.
  const std::string home = "/home/a player's $HOME";
  struct Case {
    const char* name;
    std::vector<std::string> tools;
    std::optional<std::string> answer;  // what the tool prints; nothing when cancelled
    int toolStatus;
    std::string usedTool;
    std::vector<std::string> args;
    std::string expected;
  };
  const std::vector<std::string> kdialogArgs{"--title", title, "--getopenfilename", home};
  const std::vector<std::string> zenityArgs{"--file-selection", "--title=" + title};
  // The answer loses all its trailing CR and LF bytes but keeps inner line breaks. For example,
  // "/discs/two\nlines\r\n" gives "/discs/two\nlines".
  const Case cases[] = {
      {"kdialog first", {"kdialog", "zenity"}, "/discs/SLES_246.80\n", 0, "kdialog", kdialogArgs,
       "/discs/SLES_246.80"},
      {"zenity only", {"zenity"}, "/discs/my disc/SLES_246.80\n", 0, "zenity", zenityArgs,
       "/discs/my disc/SLES_246.80"},
      {"cancelled: nothing printed, exit 1", {"kdialog"}, std::nullopt, 1, "kdialog", kdialogArgs, ""},
      {"zenity cancelled", {"zenity"}, std::nullopt, 1, "zenity", zenityArgs, ""},
      {"a name ending in a line break loses it", {"zenity"}, "/discs/odd name\n\n", 0, "zenity", zenityArgs,
       "/discs/odd name"},
      {"line breaks inside the name stay", {"kdialog"}, "/discs/two\nlines\r\n", 0, "kdialog", kdialogArgs,
       "/discs/two\nlines"},
      {"no tool", {}, std::nullopt, 0, "", {}, ""},
  };
  // HOME stays set for every case. Only kdialog is given it, as its last argument.
  ScopedEnv homeEnv("HOME", home);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeTools tools(c.tools);
    for (const std::string& tool : c.tools) {
      // With no answer file, the tool prints nothing, as a cancelled dialog would.
      if (c.answer) tools.answer(tool, *c.answer);
      tools.exitStatus(tool, c.toolStatus);
    }
    EXPECT_EQ(chooseFile(title), c.expected);
    EXPECT_EQ(tools.calls(), c.usedTool.empty() ? "" : c.usedTool + "\n");
    if (!c.usedTool.empty()) {
      EXPECT_EQ(tools.args(c.usedTool), c.args);
    }
  }
}

TEST(ChooseFile, QuotingKeepsEveryTitleWhole) {
  FakeTools tools({"zenity"});
  tools.answer("zenity", "/chosen\n");
  for (const std::string& text : trickyTexts(tools.folder())) {
    SCOPED_TRACE(text);
    EXPECT_EQ(chooseFile(text), "/chosen");
    // The title reaches zenity whole, inside one --title= argument.
    EXPECT_EQ(tools.args("zenity"), (std::vector<std::string>{"--file-selection", "--title=" + text}));
  }
  EXPECT_FALSE(fs::exists(tools.folder() / "pwned"));
}

}  // namespace
