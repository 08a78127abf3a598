// The test-engine hooks of ImGui, recording items for the UI tests.
#include "widgets/ui_hooks.h"

#include "imgui_internal.h"

namespace launcher {

namespace ui_hooks {
namespace {

struct Recorder {
  ImGuiContext* context = nullptr;
  ImGuiID hookId = 0;
  std::vector<Item> current;
  std::vector<Item> last;
};

Recorder* gRecorder = nullptr;

Item* findCurrent(ImGuiID id) {
  for (auto it = gRecorder->current.rbegin(); it != gRecorder->current.rend(); ++it) {
    if (it->id == id) return &*it;
  }
  return nullptr;
}

void onNewFrame(ImGuiContext*, ImGuiContextHook*) {
  if (!gRecorder) return;
  gRecorder->last = std::move(gRecorder->current);
  gRecorder->current.clear();
}

}  // namespace

void startRecording(ImGuiContext* context) {
  stopRecording();
  gRecorder = new Recorder;
  gRecorder->context = context;
  context->TestEngineHookItems = true;
  ImGuiContextHook hook;
  hook.Type = ImGuiContextHookType_NewFramePre;
  hook.Callback = onNewFrame;
  gRecorder->hookId = ImGui::AddContextHook(context, &hook);
}

void stopRecording() {
  if (!gRecorder) return;
  gRecorder->context->TestEngineHookItems = false;
  ImGui::RemoveContextHook(gRecorder->context, gRecorder->hookId);
  delete gRecorder;
  gRecorder = nullptr;
}

const std::vector<Item>& lastFrameItems() {
  static const std::vector<Item> kNone;
  if (!gRecorder) return kNone;
  // Between EndFrame and the next NewFrame the list being built is the last frame's.
  return gRecorder->current.empty() ? gRecorder->last : gRecorder->current;
}

}  // namespace ui_hooks

}  // namespace launcher

// ---------------------------------------------------------------------------
// ImGui's hooks
// ---------------------------------------------------------------------------
void ImGuiTestEngineHook_ItemAdd(ImGuiContext*, ImGuiID id, const ImRect& bb, const ImGuiLastItemData* data) {
  using launcher::ui_hooks::gRecorder;
  if (!gRecorder || id == 0) return;
  // Some widgets (tab items) report their label before their rectangle.
  launcher::ui_hooks::Item* item = launcher::ui_hooks::findCurrent(id);
  if (!item || item->hasRect) {
    gRecorder->current.emplace_back();
    item = &gRecorder->current.back();
    item->id = id;
  }
  item->hasRect = true;
  item->min = bb.Min;
  item->max = bb.Max;
  item->disabled = data && (data->ItemFlags & ImGuiItemFlags_Disabled);
}

void ImGuiTestEngineHook_ItemInfo(ImGuiContext*, ImGuiID id, const char* label, ImGuiItemStatusFlags flags) {
  using launcher::ui_hooks::gRecorder;
  if (!gRecorder || id == 0) return;
  launcher::ui_hooks::Item* item = launcher::ui_hooks::findCurrent(id);
  if (!item) {
    gRecorder->current.emplace_back();
    item = &gRecorder->current.back();
    item->id = id;
  }
  item->label = label ? label : "";
  item->checked = (flags & ImGuiItemStatusFlags_Checked) != 0;
}

void ImGuiTestEngineHook_Log(ImGuiContext*, const char*, ...) {}

const char* ImGuiTestEngine_FindItemDebugLabel(ImGuiContext*, ImGuiID) { return nullptr; }
