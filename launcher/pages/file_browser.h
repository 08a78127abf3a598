// The launcher's own file browser: a modal window drawn with Dear ImGui over
// whatever screen is showing, driven by the gamepad (d-pad or left stick to
// move, A to open a folder or choose, B up one folder, and at the top to
// close), by the mouse and by the keys (arrows, Enter, Backspace up, Escape
// closes). It serves wherever Game Mode has no desktop dialog, and on a
// desktop without kdialog or zenity. The rule of what may be chosen, and
// whether a file or a folder is wanted, come from the caller; a disc drive
// among the shortcuts is chosen as it is, by its device.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "page_logic/file_browser_model.h"
#include "state/gamepad.h"

namespace launcher {

struct FileBrowserRequest {
  std::string title;                  // the window's title
  std::string hint;                   // under the list: what may be chosen
  BrowseMode mode = BrowseMode::ChooseFile;
  ChoiceRule rule;
  std::filesystem::path startFolder;  // falls back to the nearest readable folder above
  std::vector<BrowserShortcut> shortcuts;
  // A disc drive shortcut with a disc in may be chosen: its device path is
  // the answer, in either mode. Without this, drives are shown dimmed.
  bool drivesChoosable = false;
};

class FileBrowser {
 public:
  enum class Outcome { Closed, Open, Chosen, Cancelled };

  // Opens the browser on the next draw; a browser already open is replaced.
  void open(FileBrowserRequest request);
  bool isOpen() const { return model_ != nullptr; }

  // Draws the browser while it is open. Returns Chosen (once, with `chosen`
  // set) or Cancelled (once) when it closes, Open while it stays, Closed when
  // it was not open. `gamepad`: a gamepad is connected (cursor and hint shown);
  // `pad`: its kind, which the hint names the buttons of.
  Outcome draw(bool gamepad, std::filesystem::path& chosen, PadKind pad = PadKind::Xbox);

 private:
  FileBrowserRequest request_;
  std::unique_ptr<FileBrowserModel> model_;
  bool popupRequested_ = false;
};

}  // namespace launcher
