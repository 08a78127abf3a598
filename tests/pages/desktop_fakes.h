// Stand-ins for the desktop tools, first on PATH for the length of a test:
// an xdg-open that notes what it was asked to open, and a kdialog whose file
// chooser answers with whatever the test has put in its answer file, and
// waits first while the test holds it (a player still looking for the file).
#pragma once

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_folder.h"

namespace page_ui {

class DesktopFakes {
 public:
  DesktopFakes() {
    const std::string opened = (tools_ / "opened.txt").string();
    const std::string answer = (tools_ / "answer.txt").string();
    const std::string hold = (tools_ / "hold").string();
    const std::string calls = (tools_ / "chooser_calls.txt").string();
    writeScript("xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + opened + "'\n");
    writeScript("kdialog", "#!/bin/sh\necho called >> '" + calls + "'\nn=0\nwhile [ -f '" + hold +
                               "' ] && [ $n -lt 1200 ]; do sleep 0.05; n=$((n+1)); done\n[ -s '" + answer +
                               "' ] || exit 1\ncat '" + answer + "'\n");
    const char* path = std::getenv("PATH");
    oldPath_ = path ? path : "";
    ::setenv("PATH", (tools_.path().string() + ":" + oldPath_).c_str(), 1);
  }
  ~DesktopFakes() { ::setenv("PATH", oldPath_.c_str(), 1); }
  DesktopFakes(const DesktopFakes&) = delete;
  DesktopFakes& operator=(const DesktopFakes&) = delete;

  // What the next file chooser returns; empty: the player cancels.
  void answerChooser(const std::string& path) { testing_support::writeFile(tools_ / "answer.txt", path); }
  // While held, the chooser stays open (at most a minute).
  void holdChooser(bool held) {
    if (held) testing_support::writeFile(tools_ / "hold", "");
    else std::remove((tools_ / "hold").c_str());
  }
  // How many choosers have been started.
  int chooserCalls() const {
    const std::string text = testing_support::readFile(tools_ / "chooser_calls.txt");
    int n = 0;
    for (const char c : text) n += c == '\n';
    return n;
  }

  // Every item xdg-open was given so far, once `count` have arrived or after
  // a few seconds (it runs in the background).
  std::vector<std::string> opened(size_t count) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::vector<std::string> lines;
    for (;;) {
      lines.clear();
      const std::string text = testing_support::readFile(tools_ / "opened.txt");
      size_t start = 0;
      for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
      }
      if (lines.size() >= count || std::chrono::steady_clock::now() > deadline) return lines;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

 private:
  testing_support::TempFolder tools_;
  std::string oldPath_;

  void writeScript(const char* name, const std::string& text) {
    testing_support::writeFile(tools_ / name, text);
    ::chmod((tools_ / name).c_str(), 0755);
  }
};

}  // namespace page_ui
