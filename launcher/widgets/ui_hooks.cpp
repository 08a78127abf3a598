// The test-engine hooks of ImGui, recording items for the UI tests. ImGui
// calls the hooks with the context; the context's TestEngine pointer, which is
// ours to use, leads to the recorder.
#include "widgets/ui_hooks.h"

#include "imgui_internal.h"

namespace launcher {

namespace ui_hooks {
namespace {

Recorder* recorderOf(ImGuiContext* context) {
  return context ? static_cast<Recorder*>(context->TestEngine) : nullptr;
}

void onNewFrame(ImGuiContext* context, ImGuiContextHook*) {
  if (Recorder* recorder = recorderOf(context)) recorder->newFrame();
}

}  // namespace

Recorder::Recorder(ImGuiContext* context) : context_(context) {
  IM_ASSERT(context->TestEngine == nullptr && "one recorder per context");
  context->TestEngine = this;
  context->TestEngineHookItems = true;
  ImGuiContextHook hook;
  hook.Type = ImGuiContextHookType_NewFramePre;
  hook.Callback = onNewFrame;
  hookId_ = ImGui::AddContextHook(context, &hook);
}

Recorder::~Recorder() {
  context_->TestEngineHookItems = false;
  ImGui::RemoveContextHook(context_, hookId_);
  context_->TestEngine = nullptr;
}

const std::vector<Item>& Recorder::lastFrameItems() const {
  // Between EndFrame and the next NewFrame the list being built is the last frame's.
  return current_.empty() ? last_ : current_;
}

// Some widgets (tab items) report their label before their rectangle: a
// rectangle goes to a new item unless the last one of that id still lacks one.
Item& Recorder::itemFor(ImGuiID id, bool wantsRect) {
  for (auto it = current_.rbegin(); it != current_.rend(); ++it) {
    if (it->id != id) continue;
    if (wantsRect && it->hasRect) break;
    return *it;
  }
  current_.emplace_back();
  current_.back().id = id;
  return current_.back();
}

void Recorder::newFrame() {
  last_ = std::move(current_);
  current_.clear();
}

const std::vector<Item>& lastFrameItems() {
  static const std::vector<Item> kNone;  // constant: the answer while nothing records
  const Recorder* recorder = recorderOf(ImGui::GetCurrentContext());
  return recorder ? recorder->lastFrameItems() : kNone;
}

}  // namespace ui_hooks

}  // namespace launcher

// ---------------------------------------------------------------------------
// ImGui's hooks
// ---------------------------------------------------------------------------
void ImGuiTestEngineHook_ItemAdd(ImGuiContext* context, ImGuiID id, const ImRect& bb,
                                 const ImGuiLastItemData* data) {
  launcher::ui_hooks::Recorder* recorder = launcher::ui_hooks::recorderOf(context);
  if (!recorder || id == 0) return;
  launcher::ui_hooks::Item& item = recorder->itemFor(id, true);
  item.hasRect = true;
  item.min = bb.Min;
  item.max = bb.Max;
  item.disabled = data && (data->ItemFlags & ImGuiItemFlags_Disabled);
  if (const ImGuiWindow* window = context->CurrentWindow) {
    item.window = window->Name;
    item.clipMin = window->ClipRect.Min;
    item.clipMax = window->ClipRect.Max;
  }
}

void ImGuiTestEngineHook_ItemInfo(ImGuiContext* context, ImGuiID id, const char* label, ImGuiItemStatusFlags flags) {
  launcher::ui_hooks::Recorder* recorder = launcher::ui_hooks::recorderOf(context);
  if (!recorder || id == 0) return;
  launcher::ui_hooks::Item& item = recorder->itemFor(id, false);
  item.label = label ? label : "";
  item.checked = (flags & ImGuiItemStatusFlags_Checked) != 0;
}

void ImGuiTestEngineHook_Log(ImGuiContext*, const char*, ...) {}

const char* ImGuiTestEngine_FindItemDebugLabel(ImGuiContext*, ImGuiID) { return nullptr; }
