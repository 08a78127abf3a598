// What the Advanced page's "Game build" row offers, as a plain function of the
// update state and the build's files, so the tests call it directly.
#pragma once

#include <string>

#include "build_update/update_info.h"

namespace launcher {

struct GameBuildButton {
  std::string label;
  const char* help = "";
  bool opensUpdate = false;  // true: the update dialog; false: the build dialog
};

// gameBuilt: ps2EntryRunner exists; needsRebuild: build_game.sh is newer.
GameBuildButton gameBuildButton(UpdateState update, const std::string& latestVersion, bool gameBuilt,
                                bool needsRebuild);

// Where "Join the Quillon Discord" leads: the project has no Discord invite of
// its own yet, so the button opens its discussions on GitHub.
inline constexpr const char* kCommunityUrl = "https://github.com/Harrowgate/Quillon/discussions";

}  // namespace launcher
