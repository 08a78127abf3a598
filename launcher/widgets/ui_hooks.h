// A small recorder of the items ImGui submits (id, label, rectangle, state),
// fed by ImGui's test-engine hooks. The UI tests use it to find widgets by
// label and click them; while nothing records, ImGui does not call the hooks.
// The hooks are free functions ImGui calls with the context alone: they find
// the recorder through the context's test-engine pointer, so whoever records
// owns the recorder and no global is needed.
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
  // Where the item was submitted: its window, and the rectangle that window
  // clipped to at that moment (a table cell's inside a table). The fit check
  // holds the item to it.
  std::string window;
  ImVec2 clipMin, clipMax;
};

// Records the items of one context for its lifetime; each ImGui::NewFrame
// begins a fresh list. One recorder per context at a time; it must go before
// the context does.
class Recorder {
 public:
  explicit Recorder(ImGuiContext* context);
  ~Recorder();
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  // Items of the frame that was last ended.
  const std::vector<Item>& lastFrameItems() const;

  // Fed by the hooks (ui_hooks.cpp).
  Item& itemFor(ImGuiID id, bool wantsRect);
  void newFrame();

 private:
  ImGuiContext* context_ = nullptr;
  ImGuiID hookId_ = 0;
  std::vector<Item> current_;
  std::vector<Item> last_;
};

// Items of the frame that was last ended in the current context; none when
// nothing records there.
const std::vector<Item>& lastFrameItems();

}  // namespace ui_hooks

}  // namespace launcher
