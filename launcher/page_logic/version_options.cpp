// The "Version" row and going back to the kept version, on top of
// build_update/installed_folder.
#include "page_logic/version_options.h"

#include "base/translate.h"
#include "build_update/update_check.h"
#include "settings/install_layout.h"
#include "settings/settings_guard.h"

namespace launcher {

namespace {

// The status is this sentence and then the reason, a sentence of its own.
void failWith(LauncherState& state, const std::string& reason) {
  // TRANSLATORS: keep the space at the end: the reason follows as a sentence of its own.
  state.statusText = tr("Could not go back to the earlier version. ") + reason;
  state.statusIsError = true;
}

}  // namespace

VersionRow versionRow(const InstalledVersions& versions, const std::string& versionFile) {
  VersionRow row;
  row.version = versions.installed && !versions.current.empty() ? versions.current : versionFile;
  row.shown = !row.version.empty();
  if (!row.shown) return row;
  if (!versions.canGoBack()) {
    row.help = tr("The version of Quillon in this folder.");
    return row;
  }
  row.previous = versions.previous;
  // TRANSLATORS: %s is the earlier version ("1.2.0"); a button.
  row.goBackLabel = trf("Go back to %s", versions.previous.c_str());
  // TRANSLATORS: %1$s is the earlier version, %2$s the one in use.
  row.help = trf("Quillon %s is kept in this folder. Going back keeps %s as well, so you can go forward to it again "
                 "here.",
                 versions.previous.c_str(), row.version.c_str());
  return row;
}

VersionRow currentVersionRow(const std::filesystem::path& folder) {
  return versionRow(readInstalledVersions(folder), readInstalledVersion(folder / "version.txt"));
}

std::string goBackQuestion(const VersionRow& row) {
  // TRANSLATORS: %1$s is the earlier version, %2$s and %3$s the one in use.
  return trf("Quillon %s takes the place of %s: the launcher saves your settings, closes and starts again. "
             "%s stays in this folder, so you can go forward to it again from this page; the update "
             "check does not offer it meanwhile. Your saves, settings and mods are kept.",
             row.previous.c_str(), row.version.c_str(), row.version.c_str());
}

bool goBackAndRestart(LauncherState& state, const std::filesystem::path& folder, const StartLauncher& start) {
  saveSettingsAtExit(state, folder / "launcher.ini");  // a failure leaves its note for the next start
  GoBack done;
  std::string error;
  if (!goBackToPreviousVersion(folder, done, error)) {
    failWith(state, error);
    return false;
  }
  // The new launcher must find the folder free, or it would only knock on our socket.
  if (state.releaseFolder) state.releaseFolder();
  const std::string startError = start((folder / "QuillonLauncher").string());
  if (startError.empty()) {
    state.settingsSavedForRestart = true;
    return true;
  }
  std::string undoError;
  undoGoBack(folder, done, undoError);
  if (state.claimFolderAgain) state.claimFolderAgain();
  failWith(state, startError);
  return false;
}

}  // namespace launcher
