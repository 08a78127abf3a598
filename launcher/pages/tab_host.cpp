// The tab bar of the home screen's body and the table of the seven pages it
// hosts, and above them the file pick that any page may have started.
#include <algorithm>
#include <cstring>
#include <string>

#include "base/translate.h"
#include "imgui.h"
#include "pages/page_records.h"
#include "pages/pages.h"
#include "state/launcher_state.h"

namespace launcher {

namespace ui {

const SettingsTab kSettingsTabs[kTabCount] = {
    // TRANSLATORS: the names of the seven settings pages, on their tabs.
    {"\uE163  Display", N_("Display"), drawDisplayPage},
    {"\uF03E  Graphics", N_("Graphics"), drawGraphicsPage},
    {"\uF028  Audio & Input", N_("Audio & Input"), drawAudioInputPage},
    {"\uF12E  Mods", N_("Mods"), drawModsPage},
    {"\uF0C0  Co-op", N_("Co-op"), drawCoopPage},
    {"\uF6FF  LAN", N_("LAN"), drawLanPage},
    {"\uF013  Advanced", N_("Advanced"), drawAdvancedPage},
};

namespace {

// The label in the player's language: the English label's icon, then the name translated.
std::string tabLabel(const SettingsTab& tab) {
  const size_t icon = std::strlen(tab.label) - std::strlen(tab.name);
  return std::string(tab.label, icon) + tr(tab.name);
}

// A tab's label is its ID, so in another language the tab bar would see seven
// new tabs and start over at the first: the tab in use is selected again.
void keepTabAcrossLanguages(LauncherState& state, PageRecords& records) {
  std::string language = currentLanguage();
  if (language == records.tabsLanguage) return;
  if (!records.tabsLanguage.empty() && state.forcedTab < 0) state.forcedTab = state.currentTab;
  records.tabsLanguage = std::move(language);
}

}  // namespace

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
  keepTabAcrossLanguages(state, records);
  if (state.tabStep != 0) state.forcedTab = (state.tabStep + state.currentTab + kTabCount) % kTabCount;
  const float fs = ImGui::GetFontSize();
  for (int i = 0; i < kTabCount; ++i) {
    const ImGuiTabItemFlags flags = i == state.forcedTab ? ImGuiTabItemFlags_SetSelected : 0;
    if (!ImGui::BeginTabItem(tabLabel(kSettingsTabs[i]).c_str(), nullptr, flags)) continue;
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
