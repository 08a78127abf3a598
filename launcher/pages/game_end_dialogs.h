// The dialogs around a game run inside our window: the crash (what happened,
// the log's last lines, Open log, Save a support file, Close), the support
// file (what goes in, then where it went), and the question when the saves
// could not be backed up before the start. The logic is core/crash_view.h
// and play/save_steps.h; this file only lays it out.
#pragma once

namespace launcher {

struct LauncherState;

// Once per frame inside the home window, after the other dialogs.
void drawGameEndDialogs(LauncherState& state);

}  // namespace launcher
