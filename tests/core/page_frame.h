// Real frames of a real page through the UI harness, and what the page tests
// need on top of the harness: the frame's text as drawn (ImGui's text logging),
// every item of a label, clicks (also with Ctrl) and hovering, combos found by
// their ID, typing, the cursor of the field being edited, and the finished mod
// scan taken each frame as the main loop does.
//
// A PageFrame shows either the home screen with one settings tab open, on a
// harness of its own with a window tall enough for every row, or one page
// alone, on a harness the test set up, in a window that fills the display as
// the tab host would give it (without the tab bar).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "imgui.h"
#include "state/launcher_state.h"
#include "ui_harness.h"
#include "widgets/ui_hooks.h"

// The harness speaks the launcher's names, as the page tests do.
using namespace launcher;

namespace page_ui {

constexpr int kDisplayTab = 0;
constexpr int kGraphicsTab = 1;
constexpr int kAudioTab = 2;
constexpr int kModsTab = 3;
constexpr int kAdvancedTab = 6;

class PageFrame {
 public:
  // The home screen with `tab` open (two frames drawn), on a 1920x1080 monitor.
  explicit PageFrame(int tab, ImVec2 display = ImVec2(820, 1200));
  // `page` alone on `ui`, which must outlive this; no frame drawn yet.
  PageFrame(UiHarness& ui, void (*page)(LauncherState&, PageRecords&));
  PageFrame(const PageFrame&) = delete;
  PageFrame& operator=(const PageFrame&) = delete;

 private:
  // Declared before `state`, which refers to the harness's record.
  std::unique_ptr<UiHarness> own_;  // set when the frame brings its harness
  UiHarness& ui_;

 public:
  LauncherState& state;  // the harness's
  PageRecords& records;  // the harness's

  // Opens the tab (two frames).
  void open(int tab);
  std::function<void()> draw();
  void frame() { ui_.frame(draw()); }
  void frames(int n);

  // Everything the last frame drew as text, labels and values included.
  const std::string& lastText() const { return text_; }
  bool shows(const std::string& part) const { return text_.find(part) != std::string::npos; }

  // Items of the last frame, as the harness finds them.
  const ui_hooks::Item* find(const std::string& label) const { return ui_.find(label); }
  const ui_hooks::Item* findContaining(const std::string& part) const { return ui_.findContaining(part); }
  // Every item of the last frame with that label and a place on screen.
  std::vector<ui_hooks::Item> findAll(const std::string& label) const;

  // Moves the mouse over the item, presses and releases (three frames); with
  // ctrl held, a slider then takes typed input with its text all selected.
  bool click(const ui_hooks::Item& item, bool ctrl = false);
  // By label: the first item of findAll(); false when there is none.
  bool click(const std::string& label);
  bool ctrlClick(const std::string& label);
  // Rests the mouse on the item for `n` frames (tooltips).
  bool hover(const std::string& label, int n);

  // Combos report no label: they are found by the ID their path gives inside
  // the tab's page region (the row's PushID text, then "##v"; or "##window").
  const ui_hooks::Item* combo(const std::string& row) const;
  // Opens the combo; its list settles into place over the next frames.
  bool clickCombo(const std::string& row);

  // One character a frame, as a player types; then keys.
  void type(const std::string& text);
  void pressKey(ImGuiKey key);
  void pressPad(PadButton button) { ui_.pressPad(button); }
  bool popupOpen(const char* name) const { return ui_.popupOpen(name); }

  // Cursor (in bytes) of the text field being edited; -1 when none is.
  static int textCursor();

  // Frames until the mod scan in flight has been taken; false when it takes
  // longer than `seconds`.
  bool waitForModScan(double seconds = 20.0);

 private:
  void (*page_)(LauncherState&, PageRecords&) = nullptr;  // null: the home screen
  std::string text_;
};

}  // namespace page_ui
