// In-process UI harness: a real ImGui context with the launcher's theme and
// real fonts, frames of the real home screen, widgets found by label through
// the item recorder, and injected mouse, key and gamepad input. No window: the
// textures ImGui asks for are only marked as created.
#pragma once

#include <functional>
#include <string>

#include <memory>

#include "build_update/update_info.h"
#include "core/home_logic.h"
#include "core/ui_input.h"
#include "imgui.h"
#include "pages/page_records.h"
#include "state/launcher_state.h"
#include "widgets/ui_hooks.h"

// The harness speaks the launcher's names, as the page tests do.
using namespace launcher;

class UiHarness {
 public:
  explicit UiHarness(float uiScale = 1.0f, ImVec2 displaySize = ImVec2(820, 640));
  ~UiHarness();
  UiHarness(const UiHarness&) = delete;
  UiHarness& operator=(const UiHarness&) = delete;

  // The records the program owns, owned here the same way.
  LauncherState state;
  PageRecords records;
  UpdateInfo& info = *records.update;
  HomeFacts facts;      // what the frame believes about the disk and the update
  InputSnapshot input;  // fed to the input supplements of the next frame, then cleared

  // One frame of the home screen (or of `draw` when given).
  void frame(const std::function<void()>& draw = nullptr);
  void frames(int count) { for (int i = 0; i < count; ++i) frame(); }

  // The item of the last frame whose label is exactly `label`; null when absent.
  const ui_hooks::Item* find(const std::string& label) const;
  // The first item whose label contains `part`.
  const ui_hooks::Item* findContaining(const std::string& part) const;

  // Moves the mouse over the item and clicks it (three frames); false when the
  // label is not found.
  bool click(const std::string& label);
  // The same, drawing `draw` instead of the home screen.
  bool click(const std::string& label, const std::function<void()>& draw);

  // Gamepad: the button goes down in one frame and up in the next.
  void pressPad(PadButton button);
  void pressStart();
  void pressShoulder(bool right);

  ImGuiID navId() const;
  bool navCursorVisible() const;
  float windowScrollY(const char* window) const;
  bool popupOpen(const char* name) const;

 private:
  ImGuiContext* context_ = nullptr;
  std::unique_ptr<ui_hooks::Recorder> recorder_;
  void markTextures();
};
