// The Advanced page's "Add to Steam" row (desktop layout only): the button and
// the line that tells how it went.
#pragma once

namespace launcher {

// Draws the row; the click adds the launcher to every Steam user found.
void drawAddToSteamRow();

}  // namespace launcher
