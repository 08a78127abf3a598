// The desktop's file picker (kdialog first, else zenity) run as a child that
// the frame loop polls, so the launcher keeps drawing while the dialog is open.
// The command line is chooseFile's (desktop.h), run by the shell with every
// inserted text single-quoted. A watcher thread collects the answer and wakes
// the frame loop when the dialog has ended.
#pragma once

#include <memory>
#include <string>

namespace launcher {

struct FileDialogRun;  // shared by the handle and its watcher thread

class FileDialog {
 public:
  FileDialog() = default;
  ~FileDialog();  // a dialog still open is left to its watcher, which reaps it
  FileDialog(const FileDialog&) = delete;
  FileDialog& operator=(const FileDialog&) = delete;

  // Starts the picker titled `title` unless one is open already. False when it
  // cannot start: no kdialog or zenity (error empty), or the start failed
  // (error says why).
  bool start(const std::string& title, std::string& error);

  // True while a dialog started here is open.
  bool open() const;

  // Never blocks. True once, when the dialog has ended: `chosen` is the path
  // it printed with trailing line breaks removed (empty when cancelled).
  bool takeAnswer(std::string& chosen);

 private:
  std::shared_ptr<FileDialogRun> run_;
};

}  // namespace launcher
