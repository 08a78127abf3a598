// The on-screen keyboard as a modal popup: the text with its cursor, the keys
// on a grid of equal columns (a wide key spans several), the focused key in the
// accent colour, and a line of the pad's buttons. The popup takes no part in
// ImGui's own navigation: the d-pad moves the keyboard's focus instead.
#include "pages/onscreen_keyboard.h"

#include <algorithm>

#include "base/translate.h"
#include "imgui.h"
#include "imgui_internal.h"  // Required for: the activating input of an item (ActiveIdSource)
#include "state/launcher_state.h"
#include "widgets/pad_hints.h"
#include "widgets/ui.h"

namespace launcher {

namespace {

// The popup's title, translated where it opens (no language change happens
// while it is open, so the title may serve as its ID).
constexpr const char* kPopup = N_("Keyboard");

// This frame's pad presses, in the order the keyboard answers them. The stick
// counts as the d-pad; Start and the shoulders come from the frame's state.
std::vector<KeyboardButton> padPresses(LauncherState& state) {
  struct Map {
    ImGuiKey key;
    KeyboardButton button;
  };
  static const Map kMap[] = {
      {ImGuiKey_GamepadDpadUp, KeyboardButton::Up},       {ImGuiKey_GamepadLStickUp, KeyboardButton::Up},
      {ImGuiKey_GamepadDpadDown, KeyboardButton::Down},   {ImGuiKey_GamepadLStickDown, KeyboardButton::Down},
      {ImGuiKey_GamepadDpadLeft, KeyboardButton::Left},   {ImGuiKey_GamepadLStickLeft, KeyboardButton::Left},
      {ImGuiKey_GamepadDpadRight, KeyboardButton::Right}, {ImGuiKey_GamepadLStickRight, KeyboardButton::Right},
      {ImGuiKey_GamepadFaceDown, KeyboardButton::A},      {ImGuiKey_GamepadFaceRight, KeyboardButton::B},
      {ImGuiKey_GamepadFaceLeft, KeyboardButton::X},
  };
  std::vector<KeyboardButton> presses;
  for (const Map& m : kMap) {
    if (ImGui::IsKeyPressed(m.key, true)) presses.push_back(m.button);
  }
  if (state.tabStep < 0) presses.push_back(KeyboardButton::LeftShoulder);
  if (state.tabStep > 0) presses.push_back(KeyboardButton::RightShoulder);
  if (state.startPressed) presses.push_back(KeyboardButton::Start);
  state.tabStep = 0;
  state.startPressed = false;
  return presses;
}

// Answers one event; false when the keyboard closed.
bool answer(LauncherState& state, KeyboardSession& session, KeyboardEvent event) {
  switch (event) {
    case KeyboardEvent::None: return true;
    case KeyboardEvent::WantsPaste: {
      const char* clipboard = ImGui::GetClipboardText();
      pasteIntoKeyboard(session.kb, clipboard ? clipboard : "");
      return true;
    }
    case KeyboardEvent::Done:
      if (session.field) state.settings.*session.field = session.kb.text;
      break;
    case KeyboardEvent::Cancelled: break;
  }
  session.open = false;
  ImGui::CloseCurrentPopup();
  // The cursor stays shown on the field, so the next A opens the keyboard again.
  ImGui::SetNavCursorVisible(true);
  return false;
}

void drawText(const OnscreenKeyboard& kb, float width) {
  // The cursor as a bar between the characters; the text is never a format.
  const std::string shown = kb.text.substr(0, static_cast<size_t>(kb.cursor)) + "|" +
                            kb.text.substr(static_cast<size_t>(kb.cursor));
  ImGui::BeginChild("text", ImVec2(width, ImGui::GetFrameHeightWithSpacing()), ImGuiChildFlags_FrameStyle,
                    ImGuiWindowFlags_NoNav);
  ImGui::TextUnformatted(shown.c_str());
  ImGui::EndChild();
}

// Draws the keys; a click focuses the key and presses it. False when closed.
bool drawKeys(LauncherState& state, KeyboardSession& session, float keyWidth, float keyHeight) {
  const ImGuiStyle& style = ImGui::GetStyle();
  const std::vector<KeyboardRow>& rows = keyboardRows(session.kb.layout);
  const KeyboardKey* focused = &focusedKey(session.kb);
  for (size_t r = 0; r < rows.size(); ++r) {
    for (size_t i = 0; i < rows[r].size(); ++i) {
      const KeyboardKey& key = rows[r][i];
      if (i > 0) ImGui::SameLine(0.0f, style.ItemSpacing.x);
      const float width = keyWidth * key.span + style.ItemSpacing.x * (key.span - 1);
      const bool isFocused = &key == focused;
      const bool shiftOn = key.action == KeyAction::Shift && session.kb.shift;
      if (isFocused) ImGui::PushStyleColor(ImGuiCol_Button, ui::kAccent);
      if (isFocused) ImGui::PushStyleColor(ImGuiCol_Text, ui::kTextOnAccent);
      else if (shiftOn) ImGui::PushStyleColor(ImGuiCol_Text, ui::kAccent);
      ImGui::PushID(static_cast<int>(r * 100 + i));
      const bool clicked = ImGui::Button(keyLabel(session.kb, key).c_str(), ImVec2(width, keyHeight));
      ImGui::PopID();
      ImGui::PopStyleColor(isFocused ? 2 : (shiftOn ? 1 : 0));
      if (clicked) {
        focusKey(session.kb, static_cast<int>(r), i);
        if (!answer(state, session, pressKey(session.kb, key))) return false;
      }
    }
  }
  return true;
}

}  // namespace

bool wantsOnscreenKeyboard(const LauncherState& state) {
  // The pad's A on a text field activates nothing in ImGui (it would tweak a
  // value), so we take its press on the field ourselves.
  const ImGuiContext& g = *ImGui::GetCurrentContext();
  const ImGuiID id = ImGui::GetItemID();
  if (id != 0 && g.NavActivatePressedId == id && g.NavInputSource == ImGuiInputSource_Gamepad) return true;
  if (!ImGui::IsItemActivated()) return false;
  if (state.gameMode) return true;
  return state.gamepadPresent && g.ActiveIdSource != ImGuiInputSource_Mouse;
}

void openOnscreenKeyboard(KeyboardSession& session, LauncherSettings& settings,
                          std::string LauncherSettings::*field, KeyboardLayout layout) {
  session.open = true;
  session.field = field;
  session.kb = openKeyboard(layout, settings.*field);
  ImGui::ClearActiveID();
}

void drawOnscreenKeyboard(LauncherState& state, KeyboardSession& session) {
  if (!session.open) return;
  const char* title = tr(kPopup);
  if (!ImGui::IsPopupOpen(title)) ImGui::OpenPopup(title);
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  const ImGuiStyle& style = ImGui::GetStyle();
  const float fs = ImGui::GetFontSize();
  // Keys of three font sizes, narrower when the window is: every key stays inside.
  const float room = display.x - 2.0f * style.WindowPadding.x - 2.0f * fs;
  const float keyWidth =
      std::min(3.0f * fs, (room - style.ItemSpacing.x * (kKeyboardColumns - 1)) / kKeyboardColumns);
  const float keyHeight = std::min(2.0f * fs, (display.y - 8.0f * fs) / 8.0f);
  const float gridWidth = keyWidth * kKeyboardColumns + style.ItemSpacing.x * (kKeyboardColumns - 1);

  ImGui::SetNextWindowPos(ImVec2(display.x * 0.5f, display.y * 0.5f), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
  if (!ImGui::BeginPopupModal(title, nullptr,
                              ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoNav |
                                  ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings)) {
    return;
  }
  bool open = true;
  for (KeyboardButton button : padPresses(state)) {
    if (open) open = answer(state, session, handleKeyboardButton(session.kb, button));
  }
  if (open) {
    drawText(session.kb, gridWidth);
    open = drawKeys(state, session, keyWidth, keyHeight);
  }
  if (open) {
    // TRANSLATORS: what the pad's buttons do on the on-screen keyboard, beside the buttons' symbols.
    ui::padHintLine(state.padKind, {{PadControl::Confirm, tr("type")},
                                    {PadControl::Back, tr("delete")},
                                    {PadControl::Third, tr("space")},
                                    {PadControl::Shoulders, tr("move")},
                                    {PadControl::Start, tr("done")}});
  }
  ImGui::EndPopup();
}

}  // namespace launcher
