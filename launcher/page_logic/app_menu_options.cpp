// The applications-menu row's texts and its button, on top of process/app_menu.
#include "page_logic/app_menu_options.h"

#include <system_error>

#include "base/translate.h"
#include "build_update/installed_folder.h"
#include "settings/install_layout.h"

namespace launcher {

AppMenuRow appMenuRow(AppMenuEntry entry, const std::string& otherProgram) {
  AppMenuRow row;
  if (entry == AppMenuEntry::kThisLauncher) {
    row.button = tr("Remove from applications menu");
    row.help = tr("Quillon is in your desktop's applications menu and starts this launcher.");
    row.removes = true;
  } else if (entry == AppMenuEntry::kOtherLauncher) {
    row.button = tr("Add to applications menu");
    // TRANSLATORS: %s is the path of the program the entry starts.
    row.help = otherProgram.empty()
                   ? tr("The applications menu has a Quillon entry that does not start this launcher. Adding "
                        "replaces it.")
                   : trf("The applications menu's Quillon starts another copy: %s. Adding points it at this launcher.",
                         otherProgram.c_str());
  } else {
    row.button = tr("Add to applications menu");
    row.help = tr("Lists Quillon in your desktop's applications menu, starting this launcher from its folder.");
  }
  return row;
}

// In an installed folder the running program lies in a version folder that a
// later update removes; the entry names the folder's own link to it instead.
std::filesystem::path launcherProgram() {
  std::error_code ec;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec && program.is_absolute()) return stableProgramPath(program);
  return launcherFolder() / "QuillonLauncher";
}

AppMenuRow currentAppMenuRow() {
  AppMenuPlaces places;
  std::string error;
  if (!appMenuPlaces(kAppMenuIconSize, places, error)) return appMenuRow(AppMenuEntry::kAbsent, "");
  std::string other;
  const AppMenuEntry entry = appMenuEntryFor(places, launcherProgram(), &other);
  return appMenuRow(entry, other);
}

bool addLauncherToAppMenu(const std::string& iconPng, std::filesystem::path& entry, std::string& error) {
  AppMenuPlaces places;
  if (!appMenuPlaces(kAppMenuIconSize, places, error) || !addToAppMenu(places, launcherProgram(), iconPng, error)) {
    return false;
  }
  refreshAppMenuDatabase(places);
  entry = places.entry;
  return true;
}

// Success shows in the row itself; the status line keeps what it said (say,
// that the game files are missing) unless it was an earlier failure of ours.
void toggleAppMenu(LauncherState& state, const std::string& iconPng) {
  // The status is this sentence and then the reason, a sentence of its own; the
  // sentence alone tells a failure of ours apart from any other status.
  // TRANSLATORS: keep the space at the end: the reason follows as a sentence of its own.
  const char* kAddFailed = tr("Could not add Quillon to the applications menu. ");
  // TRANSLATORS: keep the space at the end: the reason follows as a sentence of its own.
  const char* kRemoveFailed = tr("Could not remove Quillon from the applications menu. ");
  AppMenuPlaces places;
  std::string error;
  bool done = appMenuPlaces(kAppMenuIconSize, places, error);
  const fs::path program = launcherProgram();
  const bool removing = done && appMenuEntryFor(places, program) == AppMenuEntry::kThisLauncher;
  if (done) done = removing ? removeFromAppMenu(places, error) : addToAppMenu(places, program, iconPng, error);
  if (!done) {
    state.statusText = (removing ? kRemoveFailed : kAddFailed) + error;
    state.statusIsError = true;
    return;
  }
  refreshAppMenuDatabase(places);
  if (state.statusText.starts_with(kAddFailed) || state.statusText.starts_with(kRemoveFailed)) {
    state.statusText.clear();
    state.statusIsError = false;
  }
}

}  // namespace launcher
