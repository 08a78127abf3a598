// The desktop's own tools, run through the shell. Every text we put into a
// command line goes in as one single-quoted word, so a path or title holding
// quotes, blanks, "$", backquotes or line breaks reaches the tool byte for
// byte and nothing in it is ever run. The tools are looked up on every call.
//
// system() and popen() hand the shell our own environment. That is safe from
// any thread and is the launcher's start-up environment: the launcher never
// writes its environment (the game's changes live in the game's own list, see
// child_environment.h), so the tools see none of the game's settings.
#include "process/desktop.h"

#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <thread>

namespace launcher {

namespace {

// Command names are fixed words; anything else could carry shell syntax into
// the unquoted "command -v" line, so it is simply not found.
bool isPlainCommandName(const std::string& name) {
  if (name.empty()) return false;
  for (const char c : name) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '_' || c == '.' || c == '+';
    if (!plain) return false;
  }
  return true;
}

void warnOnStandardError(const std::string& title, const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", title.c_str(), message.c_str());
  std::fflush(stderr);
}

}  // namespace

std::string shellQuote(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  quoted += '\'';
  return quoted;
}

bool commandExists(const std::string& name) {
  if (!isPlainCommandName(name)) return false;
  const std::string line = "command -v " + name + " >/dev/null 2>&1";
  return std::system(line.c_str()) == 0;
}

std::string readCommandOutput(const std::string& commandLine) {
  FILE* stream = ::popen(commandLine.c_str(), "r");
  if (stream == nullptr) return {};
  std::string output;
  char block[4096];
  size_t n = 0;
  while ((n = std::fread(block, 1, sizeof block, stream)) > 0) output.append(block, n);
  ::pclose(stream);
  while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) output.pop_back();
  return output;
}

void openWithDesktop(const std::string& pathOrUrl) {
  // In the background: the call returns at once and whether anything opened is not our concern.
  const std::string line = "xdg-open " + shellQuote(pathOrUrl) + " >/dev/null 2>&1 &";
  if (std::system(line.c_str()) != 0) {
    // Nothing to report: a missing xdg-open or file association is the desktop's business.
  }
}

void showWarning(const std::string& title, const std::string& message) {
  std::string line;
  if (commandExists("kdialog")) {
    line = "kdialog --title " + shellQuote(title) + " --sorry " + shellQuote(message);
  } else if (commandExists("zenity")) {
    line = "zenity --warning --no-wrap --title=" + shellQuote(title) + " --text=" + shellQuote(message);
  } else {
    warnOnStandardError(title, message);
    return;
  }
  line += " >/dev/null 2>&1";
  // A box that failed to show, or one dismissed with a non-zero answer, still
  // leaves the message where someone can read it.
  if (std::system(line.c_str()) != 0) warnOnStandardError(title, message);
}

std::string fileChooserCommand(const std::string& title) {
  if (commandExists("kdialog")) {
    // "$HOME" is left to the shell, in double quotes so a home folder with blanks stays one word.
    return "kdialog --title " + shellQuote(title) + " --getopenfilename \"$HOME\" 2>/dev/null";
  }
  if (commandExists("zenity")) return "zenity --file-selection --title=" + shellQuote(title) + " 2>/dev/null";
  return {};
}

void showWarningInBackground(const std::string& title, const std::string& message) {
  try {
    std::thread([title, message] { showWarning(title, message); }).detach();
  } catch (const std::system_error&) {
    warnOnStandardError(title, message);
  }
}

std::string chooseFile(const std::string& title) {
  const std::string line = fileChooserCommand(title);
  if (line.empty()) return {};
  return readCommandOutput(line);
}

}  // namespace launcher
