// One pick at a time, through the desktop's dialog or our browser.
#include "pages/file_pick.h"

#include <utility>

#include "settings/install_layout.h"
#include "state/launcher_state.h"

namespace launcher {

std::vector<BrowserShortcut> standardShortcuts() {
  return browserShortcuts(homeFolder(), launcherFolder(), {"/run/media", "/media"}, currentUserName());
}

bool FilePick::start(LauncherState& state, FilePickRequest request) {
  if (isOpen()) return false;
  onChosen_ = request.onChosen;
  // The desktop's dialog picks files only; a folder is always chosen in ours,
  // and so is a pick with places of its own (a disc drive is no file there).
  if (!state.couchMode && request.mode == BrowseMode::ChooseFile && request.extraShortcuts.empty()) {
    std::string error;
    if (dialog_.start(request.title, error)) return true;
    // No dialog installed, or it would not start: our browser instead, so
    // the button always leads somewhere.
  }
  openBrowser(request);
  return true;
}

bool FilePick::isOpen() const { return dialog_.open() || browser_.isOpen(); }

bool FilePick::browserOpen() const { return browser_.isOpen(); }

void FilePick::draw(LauncherState& state) {
  std::string answer;
  if (dialog_.takeAnswer(answer)) {
    // An empty answer is a cancelled dialog: nothing changes.
    if (!answer.empty() && onChosen_) onChosen_(state, answer);
    return;
  }
  std::filesystem::path chosen;
  if (browser_.draw(state.gamepadPresent, chosen, state.padKind) == FileBrowser::Outcome::Chosen && onChosen_) {
    onChosen_(state, chosen);
  }
}

void FilePick::openBrowser(FilePickRequest& request) {
  FileBrowserRequest browse;
  browse.title = std::move(request.title);
  browse.hint = std::move(request.hint);
  browse.mode = request.mode;
  browse.rule = std::move(request.rule);
  browse.startFolder = request.startFolder.empty() ? launcherFolder() : request.startFolder;
  browse.shortcuts = standardShortcuts();
  for (BrowserShortcut& extra : request.extraShortcuts) browse.shortcuts.push_back(std::move(extra));
  browse.drivesChoosable = request.drivesChoosable;
  browser_.open(std::move(browse));
}

}  // namespace launcher
