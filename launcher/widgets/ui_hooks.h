// A small recorder of the items ImGui submits (id, label, rectangle, state),
// fed by ImGui's test-engine hooks. The UI tests use it to find widgets by
// label and click them; while nothing records, ImGui does not call the hooks.
#pragma once

#include <string>
#include <vector>

#include "imgui.h"

struct ImGuiContext;

namespace launcher {

namespace ui_hooks {

struct Item {
  ImGuiID id = 0;
  std::string label;     // as submitted, "##" part included
  ImVec2 min, max;       // screen rectangle
  bool hasRect = false;  // false for an item that reported only its label
  bool disabled = false;
  bool checked = false;  // checkboxes and similar that report a checked state
};

// Starts recording the items of the current context; each ImGui::NewFrame
// begins a fresh list.
void startRecording(ImGuiContext* context);
void stopRecording();

// Items of the frame that was last ended.
const std::vector<Item>& lastFrameItems();

}  // namespace ui_hooks

}  // namespace launcher
