// The tab bar of the home screen's body and the table of the seven pages it
// hosts, and above them the file pick that any page may have started.
#include <algorithm>
#include <array>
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

// The width of a narrowed tab: its icon (what comes before the two spaces of
// its label) and the ellipsis ImGui puts after it.
float narrowTabWidth(const std::string& label) {
  const std::string icon = label.substr(0, label.find("  "));
  return ImGui::CalcTextSize((icon + " ...").c_str()).x + 2 * ImGui::GetStyle().FramePadding.x;
}

// Which tabs show their icon only, with their names in a tooltip: none while
// every whole label fits the bar, else the widest first until the rest fit,
// rather than every name cut to a few letters. It depends on the labels and
// the room alone, so no tab moves when another one opens.
std::array<bool, kTabCount> narrowedTabs(const std::array<std::string, kTabCount>& labels) {
  const ImGuiStyle& style = ImGui::GetStyle();
  std::array<float, kTabCount> width{};
  std::array<int, kTabCount> widestFirst{};
  float total = 0.0f;
  for (int i = 0; i < kTabCount; ++i) {
    width[i] = ImGui::CalcTextSize(labels[i].c_str()).x + 2 * style.FramePadding.x;
    total += width[i] + style.ItemInnerSpacing.x;
    widestFirst[i] = i;
  }
  std::stable_sort(widestFirst.begin(), widestFirst.end(), [&](int a, int b) { return width[a] > width[b]; });
  std::array<bool, kTabCount> narrowed{};
  const float room = ImGui::GetContentRegionAvail().x;
  for (int i : widestFirst) {
    if (total <= room) break;
    narrowed[i] = true;
    total -= width[i] - narrowTabWidth(labels[i]);
  }
  return narrowed;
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
  std::array<std::string, kTabCount> labels;
  for (int i = 0; i < kTabCount; ++i) labels[i] = tabLabel(kSettingsTabs[i]);
  const std::array<bool, kTabCount> narrowed = narrowedTabs(labels);
  for (int i = 0; i < kTabCount; ++i) {
    ImGuiTabItemFlags flags = i == state.forcedTab ? ImGuiTabItemFlags_SetSelected : 0;
    if (narrowed[i]) {
      ImGui::SetNextItemWidth(narrowTabWidth(labels[i]));
      flags |= ImGuiTabItemFlags_NoTooltip;  // ours below also shows to the gamepad's focus
    }
    const bool opened = ImGui::BeginTabItem(labels[i].c_str(), nullptr, flags);
    if (narrowed[i]) ImGui::SetItemTooltip("%s", labels[i].c_str());
    if (!opened) continue;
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
