// Letting the player pick a file without ever freezing the window. In the
// desktop layout the desktop's dialog (kdialog or zenity) runs as a child the
// frames poll; in the couch layouts, or where no dialog is installed or it
// cannot start, the launcher's own browser (pages/file_browser.h) opens, as it
// does for a pick that offers places of its own. One pick at a time: asking
// again while one is open does nothing.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "pages/file_browser.h"
#include "process/file_dialog.h"

namespace launcher {

struct LauncherState;

struct FilePickRequest {
  std::string title;                  // of the dialog and of our browser
  std::string hint;                   // our browser: what may be chosen
  BrowseMode mode = BrowseMode::ChooseFile;
  ChoiceRule rule;                    // our browser: what may be chosen
  std::filesystem::path startFolder;  // our browser: where it opens
  // Our browser: more places after the standard ones (disc drives from
  // discDriveShortcuts, say). The desktop's dialog cannot show them, so a
  // request with any always opens our browser.
  std::vector<BrowserShortcut> extraShortcuts;
  bool drivesChoosable = false;       // our browser: see FileBrowserRequest
  // Called on the main thread with the chosen path; never for a cancelled pick.
  void (*onChosen)(LauncherState& state, const std::filesystem::path& chosen) = nullptr;
};

// The pick's record: the program owns one for the whole run, on the main
// thread, so a pick goes on while the player changes tabs and its answer
// arrives wherever they are.
class FilePick {
 public:
  // Starts the pick; false when one is already open.
  bool start(LauncherState& state, FilePickRequest request);

  // A desktop dialog or our browser is open.
  bool isOpen() const;
  // Our browser is open (it takes the gamepad's tab and Start buttons).
  bool browserOpen() const;

  // Every frame, whatever page is shown: hands a closed dialog's answer to its
  // caller and draws our browser while it is open.
  void draw(LauncherState& state);

 private:
  void openBrowser(FilePickRequest& request);

  FileDialog dialog_;
  FileBrowser browser_;
  void (*onChosen_)(LauncherState&, const std::filesystem::path&) = nullptr;
};

// The shortcuts our browser offers: home, the launcher folder, the drives
// under /run/media and /media.
std::vector<BrowserShortcut> standardShortcuts();

}  // namespace launcher
