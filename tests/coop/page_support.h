// Drawing one page alone with the UI harness, and what the Co-op and LAN page
// tests need on top of it: the page's text as drawn, every item of a label,
// clicks on one of several, typing, and the cursor of the field being edited.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "imgui.h"
#include "imgui_internal.h"
#include "state/launcher_state.h"
#include "ui_harness.h"
#include "widgets/ui_hooks.h"

namespace page_test {

// The page in a window that fills the harness's display, as the tab host
// would give it (without the tab bar), with ImGui's text logging on so that
// the frame's text can be read back with lastText().
class PageFrame {
 public:
  PageFrame(UiHarness& ui, void (*page)(LauncherState&)) : ui_(ui), page_(page) {}

  std::function<void()> draw() {
    return [this] {
      const ImGuiIO& io = ImGui::GetIO();
      ImGui::SetNextWindowPos(ImVec2(0, 0));
      ImGui::SetNextWindowSize(io.DisplaySize);
      ImGui::Begin("page", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
      ImGui::LogToBuffer();
      page_(ui_.state);
      text_ = GImGui->LogBuffer.c_str();
      ImGui::LogFinish();
      ImGui::End();
    };
  }

  void frame() { ui_.frame(draw()); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
  // Everything the last frame drew as text, labels and values included.
  const std::string& lastText() const { return text_; }
  bool shows(const std::string& part) const { return text_.find(part) != std::string::npos; }

  std::vector<ui_hooks::Item> findAll(const std::string& label) const {
    std::vector<ui_hooks::Item> items;
    for (const ui_hooks::Item& item : ui_hooks::lastFrameItems()) {
      if (item.label == label && item.hasRect) items.push_back(item);
    }
    return items;
  }

  // Moves the mouse over the item, presses and releases (three frames).
  void click(const ui_hooks::Item& item) {
    ImGuiIO& io = ImGui::GetIO();
    io.AddMousePosEvent((item.min.x + item.max.x) / 2, (item.min.y + item.max.y) / 2);
    frame();
    io.AddMouseButtonEvent(0, true);
    frame();
    io.AddMouseButtonEvent(0, false);
    frame();
  }
  bool click(const std::string& label) {
    const std::vector<ui_hooks::Item> items = findAll(label);
    if (items.empty()) return false;
    click(items.front());
    return true;
  }

  // One character a frame, as a player types.
  void type(const std::string& text) {
    for (char c : text) {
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

  // Cursor (in bytes) of the text field being edited; -1 when none is.
  static int textCursor() {
    const ImGuiContext& g = *GImGui;
    if (g.ActiveId == 0 || g.InputTextState.ID != g.ActiveId) return -1;
    return g.InputTextState.GetCursorPos();
  }

 private:
  UiHarness& ui_;
  void (*page_)(LauncherState&);
  std::string text_;
};

}  // namespace page_test
