// The browser for the disc setup: images and extracted discs may be chosen,
// and the drives are offered beside the usual shortcuts.
#include "pages/disc_setup_pick.h"

#include <filesystem>
#include <utility>

#include "play/disc_drives.h"
#include "pages/file_pick.h"
#include "play/disc_setup.h"

namespace launcher {

namespace {

void startOnChosen(LauncherState& state, const std::filesystem::path& chosen) { startDiscSetup(state, chosen); }

}  // namespace

void pickDiscForSetup(LauncherState& state, FilePick& pick) {
  FilePickRequest request;
  request.title = tr("Set up from disc: choose your Hearthmoor disc");
  request.hint = tr("A disc image (.iso, .chd, .bin, .cue, .img), a folder holding the extracted disc, or a drive.");
  request.mode = BrowseMode::ChooseFolder;
  request.rule = discSetupChoosable;
  request.startFolder = discSetupFolder(state);  // the launcher folder, where a disc image is often put
  request.extraShortcuts = discDriveShortcuts(listDiscDrives());  // read from /sys and /dev, no drive is woken
  request.drivesChoosable = true;
  request.onChosen = startOnChosen;
  pick.start(state, std::move(request));
}

}  // namespace launcher
