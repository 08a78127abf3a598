// The tab bar of the home screen's body and the table of the seven pages it
// hosts, and above them the file pick that any page may have started.
#include <algorithm>

#include "imgui.h"
#include "pages/page_records.h"
#include "pages/pages.h"
#include "state/launcher_state.h"

namespace launcher {

namespace ui {

const SettingsTab kSettingsTabs[kTabCount] = {
    {"\uE163  Display", drawDisplayPage},
    {"\uF03E  Graphics", drawGraphicsPage},
    {"\uF028  Audio & Input", drawAudioInputPage},
    {"\uF12E  Mods", drawModsPage},
    {"\uF0C0  Co-op", drawCoopPage},
    {"\uF6FF  LAN", drawLanPage},
    {"\uF013  Advanced", drawAdvancedPage},
};

void drawTabHost(LauncherState& state, PageRecords& records) {
  // The keyboard has the gamepad: it takes Start and the shoulders first.
  drawOnscreenKeyboard(state, records.keyboard);
  if (records.filePick.browserOpen()) {
    // The browser has the gamepad: its shoulder buttons change no tab behind it.
    state.tabStep = 0;
  }
  if (!ImGui::BeginTabBar("tabs")) {
    state.forcedTab = -1;
    records.filePick.draw(state);
    return;
  }
  if (state.tabStep != 0) state.forcedTab = (state.tabStep + state.currentTab + kTabCount) % kTabCount;
  const float fs = ImGui::GetFontSize();
  for (int i = 0; i < kTabCount; ++i) {
    const ImGuiTabItemFlags flags = i == state.forcedTab ? ImGuiTabItemFlags_SetSelected : 0;
    if (!ImGui::BeginTabItem(kSettingsTabs[i].label, nullptr, flags)) continue;
    state.currentTab = i;
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(1.2f * fs, 0.6f * fs));
    // The page lies on the body's own background, of the same colour.
    ImGui::BeginChild("page", ImVec2(0, 0),
                      ImGuiChildFlags_AlwaysUseWindowPadding | ImGuiChildFlags_NavFlattened,
                      ImGuiWindowFlags_NoBackground);
    ImGui::PopStyleVar();
    kSettingsTabs[i].draw(state, records);
    if (state.stickScroll != 0.0f) {
      // The first frame after the loop slept has a long time step: scroll by
      // no more than a frame's worth at 20 Hz.
      const float step = std::min(ImGui::GetIO().DeltaTime, 0.05f);
      ImGui::SetScrollY(ImGui::GetScrollY() + state.stickScroll * fs * 40.0f * step);
    }
    ImGui::EndChild();
    ImGui::EndTabItem();
  }
  ImGui::EndTabBar();
  state.forcedTab = -1;
  records.filePick.draw(state);
}

}  // namespace ui

}  // namespace launcher
