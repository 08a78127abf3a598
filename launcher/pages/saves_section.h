// The Advanced page's Saves section: the memory cards' backups (when, how
// large, which card changed), Restore, Back up now, the backups folder on the
// desktop, and the support file. The logic is page_logic/saves_options.h.
#pragma once

namespace launcher {

struct LauncherState;
struct SavesList;

void drawSavesSection(LauncherState& state, SavesList& list);

}  // namespace launcher
