// The launcher's hooks on the window library (GLFW, under raylib), all in one
// place: every window callback raylib installed gets one of ours in front,
// which calls raylib's first and then counts the event (the frame loop's
// wait, app/frame_waiter.h), notes a new content scale (app/window_scale.h)
// or hands a mouse button to the ImGui backend. One record holds what they
// share, the callbacks they replaced among it; install and remove are one pair.
#pragma once

#include <cstdint>

namespace launcher {

// After the backend's Init: puts our callbacks in front of the window's and
// lets worker threads wake the frame loop with an empty event.
void installWindowGlue();
// Before the backend's Shutdown: undoes exactly what install did, in reverse
// order; raylib's callbacks are back.
void removeWindowGlue();

// Window events delivered so far (keys, text, mouse, scroll, drops, focus,
// size, exposure, close requests, gamepads coming and going).
uint64_t windowEventCount();

// Of those, the events after which the window must be drawn again even if its
// picture is unchanged: uncovered or shown again, resized, restored, moved to
// a screen of another scale.
uint64_t windowRepaintCount();

// True once for each change of the window's content scale, with the new
// vertical scale (the component the UI scale has always used).
bool takeContentScaleChange(float& newScale);

// Brings the window to the front: restored, shown and focused (a second
// launcher started in our folder asks for it).
void bringWindowToFront();

}  // namespace launcher
