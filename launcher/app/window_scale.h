// The window's place and the UI's scale, from what the desktop says through
// GLFW: the monitors with their work areas and content scales (the scale the
// desktop is set to, such as Xft.dpi 192 for 2x), and the content-scale news
// when the window moves to a monitor with another scale. The arithmetic is in
// core/window_layout.h; this file asks GLFW and applies the answer.
#pragma once

namespace launcher {

struct LauncherState;

// Right after the window opens, before the UI is set up: puts the window on the
// monitor it opened on and sets `uiScale`, `monitorWidth` and `monitorHeight`.
void layOutWindow(LauncherState& state);

// Between two frames: when the content scale changed since the last call (the
// window glue notes it, app/window_glue.h), the window takes its new size and
// the theme and fonts their new scale. True when that happened (the picture
// must be drawn again).
bool followContentScale(LauncherState& state);

}  // namespace launcher
