// The Advanced page's "Version" row as plain functions: the version in this
// launcher folder and, in an installed folder that keeps an earlier version,
// the offer to go back to it; and what going back does, so the tests call it
// without a window.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "build_update/installed_folder.h"
#include "state/launcher_state.h"

namespace launcher {

struct VersionRow {
  bool shown = false;       // a version is known (version.txt, or the installed one)
  std::string version;      // the version in use
  std::string previous;     // the version kept for going back; empty when none
  std::string goBackLabel;  // "Go back to <previous version>"; empty when there is nothing to go back to
  std::string help;
};

// versionFile: version.txt's first line in the launcher folder (the version of
// a folder that is not installed).
VersionRow versionRow(const InstalledVersions& versions, const std::string& versionFile);

// The row for the launcher folder now, looked up afresh.
VersionRow currentVersionRow(const std::filesystem::path& folder);

// The confirmation dialog's question.
std::string goBackQuestion(const VersionRow& row);

// Starts a program detached; empty when it started, otherwise why not.
using StartLauncher = std::function<std::string(const std::string& program)>;

// Going back: saves the settings, switches to the previous version, lets go of
// the folder (state.releaseFolder) and starts <folder>/QuillonLauncher. True
// when the launcher should quit now. On a failure the status line says why,
// the current version stays (a switch already made is undone) and the folder
// is taken again (state.claimFolderAgain).
bool goBackAndRestart(LauncherState& state, const std::filesystem::path& folder, const StartLauncher& start);

}  // namespace launcher
