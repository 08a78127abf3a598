// The seven settings pages hosted by the home screen's tab bar, and the tab
// host itself. Each page draws into the current child region from LauncherState
// and turns clicks into calls of the logic libraries.
#pragma once

namespace launcher {

struct LauncherState;

void drawDisplayPage(LauncherState& state);
void drawGraphicsPage(LauncherState& state);
void drawAudioInputPage(LauncherState& state);
void drawModsPage(LauncherState& state);
void drawCoopPage(LauncherState& state);
void drawLanPage(LauncherState& state);
void drawAdvancedPage(LauncherState& state);

namespace ui {

// One entry of the tab table.
struct SettingsTab {
  const char* label;
  void (*draw)(LauncherState&);
};
inline constexpr int kTabCount = 7;
extern const SettingsTab kSettingsTabs[kTabCount];

// The tab bar "tabs" inside the home screen's body; applies tabStep and stickScroll.
void drawTabHost(LauncherState& state);

}  // namespace ui

}  // namespace launcher
