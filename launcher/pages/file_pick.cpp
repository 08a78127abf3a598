// One pick at a time, through the desktop's dialog or our browser. The
// records live here, on the main thread, for the whole run, so a pick goes on
// while the player changes tabs and its answer arrives wherever they are.
#include "pages/file_pick.h"

#include <utility>

#include "process/file_dialog.h"
#include "settings/install_layout.h"
#include "state/launcher_state.h"

namespace launcher {

namespace {

struct PickRecord {
  FileDialog dialog;
  FileBrowser browser;
  void (*onChosen)(LauncherState&, const std::filesystem::path&) = nullptr;
};

PickRecord& pick() {
  static PickRecord record;
  return record;
}

void openBrowser(FilePickRequest& request) {
  FileBrowserRequest browse;
  browse.title = std::move(request.title);
  browse.hint = std::move(request.hint);
  browse.mode = request.mode;
  browse.rule = std::move(request.rule);
  browse.startFolder = request.startFolder.empty() ? launcherFolder() : request.startFolder;
  browse.shortcuts = standardShortcuts();
  for (BrowserShortcut& extra : request.extraShortcuts) browse.shortcuts.push_back(std::move(extra));
  browse.drivesChoosable = request.drivesChoosable;
  pick().browser.open(std::move(browse));
}

}  // namespace

std::vector<BrowserShortcut> standardShortcuts() {
  return browserShortcuts(homeFolder(), launcherFolder(), {"/run/media", "/media"}, currentUserName());
}

bool startFilePick(LauncherState& state, FilePickRequest request) {
  if (filePickOpen()) return false;
  pick().onChosen = request.onChosen;
  // The desktop's dialog picks files only; a folder is always chosen in ours,
  // and so is a pick with places of its own (a disc drive is no file there).
  if (!state.couchMode && request.mode == BrowseMode::ChooseFile && request.extraShortcuts.empty()) {
    std::string error;
    if (pick().dialog.start(request.title, error)) return true;
    // No dialog installed, or it would not start: our browser instead, so
    // the button always leads somewhere.
  }
  openBrowser(request);
  return true;
}

bool filePickOpen() { return pick().dialog.open() || pick().browser.isOpen(); }

bool fileBrowserOpen() { return pick().browser.isOpen(); }

void drawFilePick(LauncherState& state) {
  PickRecord& record = pick();
  std::string answer;
  if (record.dialog.takeAnswer(answer)) {
    // An empty answer is a cancelled dialog: nothing changes.
    if (!answer.empty() && record.onChosen) record.onChosen(state, answer);
    return;
  }
  std::filesystem::path chosen;
  if (record.browser.draw(state.gamepadPresent, chosen) == FileBrowser::Outcome::Chosen && record.onChosen) {
    record.onChosen(state, chosen);
  }
}

}  // namespace launcher
