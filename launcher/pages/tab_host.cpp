// The tab bar of the home screen's body and the table of the seven pages it
// hosts, and above them the file pick that any page may have started.
#include <algorithm>
#include <string>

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

namespace {

// Whether every tab's whole label fits the bar. When not, the tabs behind show
// their icons only, with their names in a tooltip, and the open one its whole
// label, rather than every name cut short.
bool wholeLabelsFit() {
  const ImGuiStyle& style = ImGui::GetStyle();
  float width = 0.0f;
  for (const SettingsTab& tab : kSettingsTabs) {
    width += ImGui::CalcTextSize(tab.label).x + 2 * style.FramePadding.x + style.ItemInnerSpacing.x;
  }
  return width <= ImGui::GetContentRegionAvail().x;
}

// A tab's label is its icon, two spaces and its name.
std::string iconOf(const char* label) {
  const std::string whole(label);
  return whole.substr(0, whole.find("  "));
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
  if (state.tabStep != 0) state.forcedTab = (state.tabStep + state.currentTab + kTabCount) % kTabCount;
  const float fs = ImGui::GetFontSize();
  const bool whole = wholeLabelsFit();
  const int open = state.forcedTab >= 0 ? state.forcedTab : state.currentTab;
  int reopen = -1;  // a tab chosen by its icon: selected again under its whole label
  for (int i = 0; i < kTabCount; ++i) {
    const ImGuiTabItemFlags flags = i == state.forcedTab ? ImGuiTabItemFlags_SetSelected : 0;
    const bool iconOnly = !whole && i != open;
    const bool opened = ImGui::BeginTabItem(iconOnly ? iconOf(kSettingsTabs[i].label).c_str() : kSettingsTabs[i].label,
                                            nullptr, flags);
    if (iconOnly) ImGui::SetItemTooltip("%s", kSettingsTabs[i].label);
    if (!opened) continue;
    if (iconOnly) reopen = i;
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
  // A tab asked for keeps its whole label (and so its ID) until ImGui, a
  // frame later, has opened it.
  const bool stillAsked = !whole && state.forcedTab >= 0 && state.currentTab != state.forcedTab;
  if (!stillAsked) state.forcedTab = reopen;
  records.filePick.draw(state);
}

}  // namespace ui

}  // namespace launcher
