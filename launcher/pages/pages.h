// The seven settings pages hosted by the home screen's tab bar. Each draws into
// the current child region from LauncherState and turns clicks into calls of
// the logic libraries.
#pragma once

struct LauncherState;

void drawDisplayPage(LauncherState& state);
void drawGraphicsPage(LauncherState& state);
void drawAudioInputPage(LauncherState& state);
void drawModsPage(LauncherState& state);
void drawCoopPage(LauncherState& state);
void drawLanPage(LauncherState& state);
void drawAdvancedPage(LauncherState& state);
