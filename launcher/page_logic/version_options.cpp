// The "Version" row and going back to the kept version, on top of
// build_update/installed_folder.
#include "page_logic/version_options.h"

#include "build_update/update_check.h"
#include "settings/install_layout.h"
#include "settings/settings_guard.h"

namespace launcher {

namespace {

constexpr const char* kCouldNotGoBack = "Could not go back to the earlier version. ";

void failWith(LauncherState& state, const std::string& reason) {
  state.statusText = kCouldNotGoBack + reason;
  state.statusIsError = true;
}

}  // namespace

VersionRow versionRow(const InstalledVersions& versions, const std::string& versionFile) {
  VersionRow row;
  row.version = versions.installed && !versions.current.empty() ? versions.current : versionFile;
  row.shown = !row.version.empty();
  if (!row.shown) return row;
  if (!versions.canGoBack()) {
    row.help = "The version of Quillon in this folder.";
    return row;
  }
  row.previous = versions.previous;
  row.goBackLabel = "Go back to " + versions.previous;
  row.help = "Quillon " + versions.previous + " is kept in this folder. Going back keeps " + row.version +
             " as well, so you can go forward to it again here.";
  return row;
}

VersionRow currentVersionRow(const std::filesystem::path& folder) {
  return versionRow(readInstalledVersions(folder), readInstalledVersion(folder / "version.txt"));
}

std::string goBackQuestion(const VersionRow& row) {
  return "Quillon " + row.previous + " takes the place of " + row.version + ": the launcher saves your settings, closes and starts again. " +
         row.version + " stays in this folder, so you can go forward to it again from this page; the update "
         "check does not offer it meanwhile. Your saves, settings and mods are kept.";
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
