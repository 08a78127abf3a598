// The seven settings pages hosted by the home screen's tab bar, and the tab
// host itself. Each page draws into the current child region from LauncherState
// and the page records (pages/page_records.h) and turns clicks into calls of
// the logic libraries.
#pragma once

namespace launcher {

struct LauncherState;
struct PageRecords;

void drawDisplayPage(LauncherState& state, PageRecords& records);
void drawGraphicsPage(LauncherState& state, PageRecords& records);
void drawAudioInputPage(LauncherState& state, PageRecords& records);
void drawModsPage(LauncherState& state, PageRecords& records);
void drawCoopPage(LauncherState& state, PageRecords& records);
void drawLanPage(LauncherState& state, PageRecords& records);
void drawAdvancedPage(LauncherState& state, PageRecords& records);

namespace ui {

// One entry of the tab table. `label` is the English label, icon and name
// ("<icon>  Display"), as the tab is found in English; `name` its text, which
// is translated where the tab is drawn.
struct SettingsTab {
  const char* label;
  const char* name;
  void (*draw)(LauncherState&, PageRecords&);
};
inline constexpr int kTabCount = 7;
extern const SettingsTab kSettingsTabs[kTabCount];

// The tab bar "tabs" inside the home screen's body; applies tabStep and stickScroll.
void drawTabHost(LauncherState& state, PageRecords& records);

}  // namespace ui

}  // namespace launcher
