// A message inside the window: its text, a button for each way forward, Close,
// and with a pad the hint of its two buttons. What the buttons do is
// core/player_messages.h.
#include "pages/player_message_dialog.h"

#include <algorithm>
#include <string>

#include "base/translate.h"
#include "core/player_messages.h"
#include "imgui.h"
#include "state/launcher_state.h"
#include "widgets/pad_hints.h"

namespace launcher {

namespace {

// The window's ID stays the same whatever the message's title.
constexpr const char* kPopupId = "###playerMessage";

bool closePressed() {
  return ImGui::IsKeyPressed(ImGuiKey_GamepadFaceRight, false) || ImGui::IsKeyPressed(ImGuiKey_Escape, false);
}

// The buttons; returns the way forward chosen (-1: none), or sets `close`.
int drawButtons(const PlayerMessage& message, bool& close) {
  int chosen = -1;
  for (size_t i = 0; i < message.steps.size(); ++i) {
    if (i > 0) ImGui::SameLine();
    if (ImGui::Button(messageStepLabel(message.steps[i]).c_str())) chosen = static_cast<int>(i);
    if (i == 0) ImGui::SetItemDefaultFocus();
  }
  if (!message.steps.empty()) ImGui::SameLine();
  if (ImGui::Button(tr("Close"))) close = true;
  if (message.steps.empty()) ImGui::SetItemDefaultFocus();
  return chosen;
}

}  // namespace

void drawPlayerMessages(LauncherState& state) {
  if (state.messages.empty()) return;
  const std::string name = state.messages.front().title + kPopupId;
  if (!ImGui::IsPopupOpen(name.c_str())) {
    // Another dialog (a confirmation, the keyboard, the browser) is answered first.
    if (ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId)) return;
    ImGui::OpenPopup(name.c_str());
  }
  const float fs = ImGui::GetFontSize();
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  const float width = std::min(32 * fs, viewport->Size.x - 2 * fs);
  ImGui::SetNextWindowSize(ImVec2(width, 0));
  ImGui::SetNextWindowPos(viewport->GetCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
  if (!ImGui::BeginPopupModal(name.c_str(), nullptr,
                              ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoMove |
                                  ImGuiWindowFlags_NoSavedSettings)) {
    return;
  }
  // The player sees where A goes from the first frame on.
  if (ImGui::IsWindowAppearing() && state.gamepadPresent) ImGui::SetNavCursorVisible(true);
  const PlayerMessage message = state.messages.front();  // a step may queue the next message
  ImGui::PushTextWrapPos(width - fs);
  ImGui::TextUnformatted(message.text.c_str());
  ImGui::PopTextWrapPos();
  ImGui::Spacing();
  bool close = closePressed();
  const int chosen = drawButtons(message, close);
  if (state.gamepadPresent) {
    ImGui::Spacing();
    ui::padHintLine(state.padKind, {{PadControl::Confirm, tr("select")}, {PadControl::Back, tr("close")}},
                    ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x);
  }
  if (chosen >= 0 || close) {
    ImGui::CloseCurrentPopup();
    dismissMessage(state);
    if (chosen >= 0) takeMessageStep(state, message.steps[static_cast<size_t>(chosen)]);
  }
  ImGui::EndPopup();
}

}  // namespace launcher
