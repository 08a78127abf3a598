// The end of the Advanced page: "Save a support file" beside the button the
// page ends with, then the Saves section: the memory cards' backups (when,
// how large, which card changed), Restore, Back up now and the backups folder
// on the desktop, shown once there are cards to find or backups to list.
// The logic is page_logic/saves_options.h.
#pragma once

namespace launcher {

struct LauncherState;
struct SavesList;

// Called right after the page's last button, on its line.
void drawSavesSection(LauncherState& state, SavesList& list);

}  // namespace launcher
