// The home screen with one settings page open, driven through the UI harness,
// and what the page tests need on top of it: the frame's text as drawn (ImGui's
// text logging), the finished mod scan taken each frame as the main loop does,
// combos found by their ID, typing, and a window tall enough for every row.
#pragma once

#include <chrono>
#include <functional>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

#include "imgui.h"
#include "imgui_internal.h"
#include "mods/mod_scan.h"
#include "pages/home_screen.h"
#include "state/launcher_state.h"
#include "ui_harness.h"
#include "widgets/ui_hooks.h"

namespace page_ui {

constexpr int kDisplayTab = 0;
constexpr int kGraphicsTab = 1;
constexpr int kAudioTab = 2;
constexpr int kModsTab = 3;
constexpr int kAdvancedTab = 6;

class PageUi : public UiHarness {
 public:
  explicit PageUi(int tab, ImVec2 display = ImVec2(820, 1200)) : UiHarness(1.0f, display) {
    state.monitorWidth = 1920;
    state.monitorHeight = 1080;
    open(tab);
  }

  void open(int tab) {
    state.forcedTab = tab;
    frame();
    frame();
  }

  // One frame of the home screen, its text logged.
  std::function<void()> draw() {
    return [this] {
      takeModScan(state.modScan, state.modList);
      ImGui::LogToBuffer();
      drawHomeScreen(state, info, facts);
      text_ = GImGui->LogBuffer.c_str();
      ImGui::LogFinish();
      GImGui->LogBuffer.clear();
    };
  }
  void frame() { UiHarness::frame(draw()); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }

  const std::string& text() const { return text_; }
  bool shows(const std::string& part) const { return text_.find(part) != std::string::npos; }

  bool click(const std::string& label) { return UiHarness::click(label, draw()); }
  bool click(const ui_hooks::Item& item, bool ctrl = false) {
    if (!item.hasRect) return false;
    ImGuiIO& io = ImGui::GetIO();
    io.AddMousePosEvent((item.min.x + item.max.x) / 2, (item.min.y + item.max.y) / 2);
    if (ctrl) io.AddKeyEvent(ImGuiMod_Ctrl, true);
    frame();
    io.AddMouseButtonEvent(0, true);
    frame();
    io.AddMouseButtonEvent(0, false);
    if (ctrl) io.AddKeyEvent(ImGuiMod_Ctrl, false);
    frame();
    return true;
  }
  // Ctrl+click: a slider then takes typed input, its text all selected.
  bool ctrlClick(const std::string& label) {
    const ui_hooks::Item* item = find(label);
    return item && click(ui_hooks::Item(*item), true);
  }
  // Rests the mouse on the item for `n` frames (tooltips).
  bool hover(const std::string& label, int n) {
    const ui_hooks::Item* item = find(label);
    if (!item || !item->hasRect) return false;
    ImGui::GetIO().AddMousePosEvent((item->min.x + item->max.x) / 2, (item->min.y + item->max.y) / 2);
    frames(n);
    return true;
  }

  std::vector<ui_hooks::Item> findAll(const std::string& label) const {
    std::vector<ui_hooks::Item> items;
    for (const ui_hooks::Item& item : ui_hooks::lastFrameItems()) {
      if (item.label == label && item.hasRect) items.push_back(item);
    }
    return items;
  }

  // Combos report no label: they are found by the ID their path gives inside
  // the tab's page region (the row's PushID text, then "##v"; or "##window").
  const ui_hooks::Item* combo(const std::string& row) const {
    const ImGuiID id = row.rfind("##", 0) == 0 ? pageItemId({row}) : pageItemId({row, "##v"});
    for (const ui_hooks::Item& item : ui_hooks::lastFrameItems()) {
      if (item.id == id && item.hasRect) return &item;
    }
    return nullptr;
  }
  // Opens the combo; its list settles into place over the next frames.
  bool clickCombo(const std::string& row) {
    const ui_hooks::Item* item = combo(row);
    if (!item || !click(ui_hooks::Item(*item))) return false;
    frames(2);
    return true;
  }

  // One character a frame, as a player types; then keys.
  void type(const std::string& text) {
    for (const char c : text) {
      ImGui::GetIO().AddInputCharacter(static_cast<unsigned char>(c));
      frame();
    }
  }
  void pressKey(ImGuiKey key) {
    ImGui::GetIO().AddKeyEvent(key, true);
    frame();
    ImGui::GetIO().AddKeyEvent(key, false);
    frame();
  }

  // Frames until the mod scan in flight has been taken; false when it takes
  // longer than `seconds`.
  bool waitForModScan(double seconds = 20.0) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (modScanRunning(state.modScan)) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      frame();
    }
    frame();
    return true;
  }

 private:
  std::string text_;

  static ImGuiID pageItemId(std::initializer_list<std::string> path) {
    for (ImGuiWindow* window : GImGui->Windows) {
      if (!window->Active || std::string(window->Name).find("/page_") == std::string::npos) continue;
      ImGuiID id = window->ID;  // the seed of the window's ID stack
      for (const std::string& part : path) id = ImHashStr(part.c_str(), part.size(), id);
      return id;
    }
    return 0;
  }
};

}  // namespace page_ui
