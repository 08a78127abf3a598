// The on-screen keyboard drawn inside our window: a modal over the page that
// opened it, driven by the gamepad (or the mouse). What its keys and buttons do
// is page_logic/onscreen_keyboard.h; this only lays the keys out and hands the
// pad's presses and the clipboard to it.
#pragma once

#include <string>

#include "page_logic/onscreen_keyboard.h"
#include "state/launcher_settings.h"

namespace launcher {

struct LauncherState;

// The one keyboard the pages share, kept in PageRecords. `field` names the
// setting it edits: the text goes there on Done and nowhere on Cancel.
struct KeyboardSession {
  bool open = false;
  OnscreenKeyboard kb;
  std::string LauncherSettings::*field = nullptr;
};

// After a text field: true when it was just activated and a handheld player
// should get the keyboard instead (in Game Mode, or activated with the pad).
bool wantsOnscreenKeyboard(const LauncherState& state);

// Opens the keyboard on `field`; the text field that asked gives up its focus.
void openOnscreenKeyboard(KeyboardSession& session, LauncherSettings& settings,
                          std::string LauncherSettings::*field, KeyboardLayout layout);

// Draws the open keyboard and answers this frame's input; the Start button and
// the shoulders are taken from `state`, so nothing behind it sees them.
void drawOnscreenKeyboard(LauncherState& state, KeyboardSession& session);

}  // namespace launcher
