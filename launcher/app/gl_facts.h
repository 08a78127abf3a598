// The GL context the launcher's window got (renderer, version, vendor), read
// once after the window opens, for the support file.
#pragma once

#include "state/game_end.h"

namespace launcher {

// Needs the window's GL context to be current; empty texts without one.
GlFacts readGlFacts();

}  // namespace launcher
