// The Advanced page's "Add to Steam" row (desktop layout only): the button and
// the line that tells how it went.
#pragma once

#include <string>

namespace launcher {

// The last outcome's line; empty before the first click.
struct SteamRowLine {
  std::string message;
  bool isError = false;
};

// Draws the row; the click adds the launcher to every Steam user found.
void drawAddToSteamRow(SteamRowLine& line);

}  // namespace launcher
