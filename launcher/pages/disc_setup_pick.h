// "Set up from disc...": the player picks the disc (an image, a folder holding
// an extracted disc, or a drive with the disc in) in the launcher's own
// browser, in every layout (a desktop's dialog picks files only), and the
// setup starts on it (play/disc_setup.h).
#pragma once

#include "base/translate.h"  // N_

namespace launcher {

class FilePick;
struct LauncherState;

// A button's text, translated where it is drawn.
inline constexpr const char* kSetUpFromDisc = N_("Set up from disc...");

// Opens the browser; does nothing while another pick is open.
void pickDiscForSetup(LauncherState& state, FilePick& pick);

}  // namespace launcher
