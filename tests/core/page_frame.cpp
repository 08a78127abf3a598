// Real frames of a real page through the UI harness.
#include "page_frame.h"

#include <chrono>
#include <initializer_list>
#include <thread>

#include "imgui_internal.h"
#include "core/home_logic.h"
#include "mods/mod_scan.h"
#include "pages/home_screen.h"

using namespace launcher;

namespace page_ui {

namespace {

// The ID of an item inside the tab's page region: the region window's ID
// seeds the ID stack, then each part of the path is hashed onto it.
ImGuiID pageItemId(std::initializer_list<std::string> path) {
  // Takes the first active window whose name contains "/page_" (the tab's page region) and starts
  // from its ID; when no such window is active it returns 0.
  for (ImGuiWindow* window : GImGui->Windows) {
    if (!window->Active || std::string(window->Name).find("/page_") == std::string::npos) continue;
    ImGuiID id = window->ID;
    // Each part is hashed with the previous hash as its seed, so the parts must come in the order
    // the page pushed them: {"Resolution", "##v"} hashes "Resolution" onto the region ID, then
    // "##v" onto that result.
    for (const std::string& part : path) id = ImHashStr(part.c_str(), part.size(), id);
    return id;
  }
  return 0;
}

}  // namespace

PageFrame::PageFrame(int tab, ImVec2 display)
    : own_(std::make_unique<UiHarness>(1.0f, display)), ui_(*own_), state(ui_.state), records(ui_.records) {
  // The monitor size is set before open() draws, so the tab's first frame already sees it.
  state.monitorWidth = 1920;
  state.monitorHeight = 1080;
  open(tab);
}

// Leaves own_ null and binds to the caller's harness; with page_ set, draw() wraps the page in a
// window of its own.
PageFrame::PageFrame(UiHarness& ui, void (*page)(LauncherState&, PageRecords&)) : ui_(ui), state(ui.state), records(ui.records), page_(page) {}

void PageFrame::open(int tab) {
  state.forcedTab = tab;
  frame();
  frame();
}

std::function<void()> PageFrame::draw() {
  // The lambda captures this, so the returned function must not be called after the PageFrame is
  // gone.
  return [this] {
    // Taken before the page draws, so a scan or install that finished since the last frame shows
    // up in this frame's text.
    takeModScan(state.modScan, state.modList);
    takeModInstall(state);
    if (page_ != nullptr) {
      const ImGuiIO& io = ImGui::GetIO();
      // The page alone gets a borderless window at (0,0) filling DisplaySize; without Begin, ImGui
      // would draw it into its implicit Debug window.
      ImGui::SetNextWindowPos(ImVec2(0, 0));
      ImGui::SetNextWindowSize(io.DisplaySize);
      ImGui::Begin("page", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
    }
    // Text logging captures every piece of text drawn until LogFinish; the buffer is copied before
    // LogFinish and then cleared, so each frame's text starts empty.
    ImGui::LogToBuffer();
    if (page_ != nullptr) page_(state, ui_.records);
    else drawHomeScreen(state, ui_.records, ui_.facts);
    text_ = GImGui->LogBuffer.c_str();
    ImGui::LogFinish();
    GImGui->LogBuffer.clear();
    if (page_ != nullptr) ImGui::End();
  };
}

void PageFrame::frames(int n) {
  for (int i = 0; i < n; ++i) frame();
}

// Unlike UiHarness::find, which returns the first item with the label even without a rectangle,
// this keeps only items that have a place on screen.
std::vector<ui_hooks::Item> PageFrame::findAll(const std::string& label) const {
  std::vector<ui_hooks::Item> items;
  for (const ui_hooks::Item& item : ui_hooks::lastFrameItems()) {
    if (item.label == label && item.hasRect) items.push_back(item);
  }
  return items;
}

// The pointer moves in during the first frame, so the item is already hovered when the button goes
// down in the second and up in the third. Ctrl stays held across both. Example: min (100,40) and
// max (200,60) give a centre of (150,50).
bool PageFrame::click(const ui_hooks::Item& item, bool ctrl) {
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

bool PageFrame::click(const std::string& label) {
  const std::vector<ui_hooks::Item> items = findAll(label);
  return !items.empty() && click(items.front());
}

bool PageFrame::ctrlClick(const std::string& label) {
  const std::vector<ui_hooks::Item> items = findAll(label);
  return !items.empty() && click(items.front(), true);
}

bool PageFrame::hover(const std::string& label, int n) {
  const std::vector<ui_hooks::Item> items = findAll(label);
  if (items.empty()) return false;
  const ui_hooks::Item& item = items.front();
  ImGui::GetIO().AddMousePosEvent((item.min.x + item.max.x) / 2, (item.min.y + item.max.y) / 2);
  frames(n);
  return true;
}

const ui_hooks::Item* PageFrame::combo(const std::string& row) const {
  // rfind("##", 0) == 0 tests the prefix. Row "##window" is hashed alone, while row "Resolution"
  // becomes {"Resolution", "##v"}.
  const ImGuiID id = row.rfind("##", 0) == 0 ? pageItemId({row}) : pageItemId({row, "##v"});
  for (const ui_hooks::Item& item : ui_hooks::lastFrameItems()) {
    if (item.id == id && item.hasRect) return &item;
  }
  return nullptr;
}

bool PageFrame::clickCombo(const std::string& row) {
  const ui_hooks::Item* item = combo(row);
  // click() runs frames, so the item is handed over as a copy rather than as a pointer into the
  // last frame's list.
  if (item == nullptr || !click(ui_hooks::Item(*item))) return false;
  frames(2);
  return true;
}

void PageFrame::type(const std::string& text) {
  for (const char c : text) {
    // The cast makes bytes above 127 arrive as 128..255 instead of negative values.
    ImGui::GetIO().AddInputCharacter(static_cast<unsigned char>(c));
    frame();
  }
}

void PageFrame::pressKey(ImGuiKey key) {
  // Down and up fall in separate frames, so the key is seen held for exactly one frame.
  ImGui::GetIO().AddKeyEvent(key, true);
  frame();
  ImGui::GetIO().AddKeyEvent(key, false);
  frame();
}

int PageFrame::textCursor() {
  const ImGuiContext& g = *GImGui;
  // Also -1 when the active item is something other than the field that InputTextState belongs to,
  // such as a held button.
  if (g.ActiveId == 0 || g.InputTextState.ID != g.ActiveId) return -1;
  return g.InputTextState.GetCursorPos();
}

bool PageFrame::waitForModScan(double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (modScanRunning(state.modScan)) {
    // The deadline is only checked while a scan runs; a scan that is already finished returns true
    // after one frame.
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    frame();
  }
  // One more frame, so that the result draw() took is drawn and appears in lastText().
  frame();
  return true;
}

}  // namespace page_ui
