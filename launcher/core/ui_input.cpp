// Short key taps and the gamepad mapping.
#include "core/ui_input.h"

#include <cmath>

#include "core/imgui_impl_raylib.h"
#include "imgui.h"
#include "raylib.h"
#include "state/launcher_state.h"

namespace launcher {

namespace {

constexpr float kDeadZone = 0.25f;
constexpr int kMaxPads = 4;  // raylib's MAX_GAMEPADS

// The program's reader of GLFW's facts on a pad; set once before the first frame.
PadIdentity (*gPadIdentityReader)(int pad) = nullptr;

ImGuiKey tapKey(int key) {
  switch (key) {
    case KEY_ESCAPE: return ImGuiKey_Escape;
    case KEY_ENTER: return ImGuiKey_Enter;
    case KEY_TAB: return ImGuiKey_Tab;
    case KEY_BACKSPACE: return ImGuiKey_Backspace;
    case KEY_DELETE: return ImGuiKey_Delete;
    case KEY_LEFT: return ImGuiKey_LeftArrow;
    case KEY_RIGHT: return ImGuiKey_RightArrow;
    case KEY_UP: return ImGuiKey_UpArrow;
    case KEY_DOWN: return ImGuiKey_DownArrow;
    case KEY_HOME: return ImGuiKey_Home;
    case KEY_END: return ImGuiKey_End;
    case KEY_KP_ENTER: return ImGuiKey_KeypadEnter;
    default: return ImGuiKey_None;
  }
}

constexpr ImGuiKey kPadKeys[kPadButtonCount] = {
    ImGuiKey_GamepadDpadUp, ImGuiKey_GamepadDpadDown, ImGuiKey_GamepadDpadLeft,
    ImGuiKey_GamepadDpadRight, ImGuiKey_GamepadFaceDown, ImGuiKey_GamepadFaceRight,
    ImGuiKey_GamepadFaceLeft, ImGuiKey_GamepadFaceUp};

constexpr int kRaylibPadButtons[kPadButtonCount] = {
    GAMEPAD_BUTTON_LEFT_FACE_UP, GAMEPAD_BUTTON_LEFT_FACE_DOWN, GAMEPAD_BUTTON_LEFT_FACE_LEFT,
    GAMEPAD_BUTTON_LEFT_FACE_RIGHT, GAMEPAD_BUTTON_RIGHT_FACE_DOWN, GAMEPAD_BUTTON_RIGHT_FACE_RIGHT,
    GAMEPAD_BUTTON_RIGHT_FACE_LEFT, GAMEPAD_BUTTON_RIGHT_FACE_UP};

// One side of the left stick: pressed with its deflection beyond the dead zone.
void stickSide(ImGuiIO& io, ImGuiKey key, float deflection) {
  const bool pressed = deflection > kDeadZone;
  io.AddKeyAnalogEvent(key, pressed, pressed ? deflection : 0.0f);
}

// A button went down or a stick left its dead zone this frame.
bool padGaveInput(int pad) {
  for (int b = GAMEPAD_BUTTON_LEFT_FACE_UP; b <= GAMEPAD_BUTTON_RIGHT_THUMB; ++b) {
    if (IsGamepadButtonPressed(pad, b)) return true;
  }
  for (int axis : {GAMEPAD_AXIS_LEFT_X, GAMEPAD_AXIS_LEFT_Y, GAMEPAD_AXIS_RIGHT_X, GAMEPAD_AXIS_RIGHT_Y}) {
    if (std::fabs(GetGamepadAxisMovement(pad, axis)) > kDeadZone) return true;
  }
  return false;
}

PadKind kindOfPad(int pad) {
  PadIdentity identity;
  if (gPadIdentityReader) identity = gPadIdentityReader(pad);
  if (identity.name.empty()) {
    const char* name = GetGamepadName(pad);
    identity.name = name ? name : "";
  }
  return padKindOf(identity);
}

// On a Nintendo pad A (confirm) is the right face button and B (back) the
// bottom one: its player's thumb goes where their console taught it.
int imguiButtonOf(int button, PadKind kind) {
  if (!confirmsOnTheRight(kind)) return button;
  if (button == kPadA) return kPadB;
  if (button == kPadB) return kPadA;
  return button;
}

}  // namespace

void setPadIdentityReader(PadIdentity (*reader)(int pad)) { gPadIdentityReader = reader; }

InputSnapshot readInputSnapshot(int lastPad) {
  InputSnapshot input;
  while (const int key = GetKeyPressed()) input.taps.push_back({key, IsKeyDown(key)});
  PadActivity activity[kMaxPads];
  for (int i = 0; i < kMaxPads; ++i) {
    activity[i].connected = IsGamepadAvailable(i);
    activity[i].gaveInput = activity[i].connected && padGaveInput(i);
  }
  const int p = activePadAfter(lastPad, activity, kMaxPads);
  GamepadSnapshot& pad = input.pad;
  pad.index = p;
  pad.available = activity[p].connected;
  if (!pad.available) return input;
  pad.kind = kindOfPad(p);
  for (int b = 0; b < kPadButtonCount; ++b) {
    pad.pressed[b] = IsGamepadButtonPressed(p, kRaylibPadButtons[b]);
    pad.released[b] = IsGamepadButtonReleased(p, kRaylibPadButtons[b]);
  }
  pad.lbPressed = IsGamepadButtonPressed(p, GAMEPAD_BUTTON_LEFT_TRIGGER_1);
  pad.rbPressed = IsGamepadButtonPressed(p, GAMEPAD_BUTTON_RIGHT_TRIGGER_1);
  pad.startPressed = IsGamepadButtonPressed(p, GAMEPAD_BUTTON_MIDDLE_RIGHT);
  pad.leftX = GetGamepadAxisMovement(p, GAMEPAD_AXIS_LEFT_X);
  pad.leftY = GetGamepadAxisMovement(p, GAMEPAD_AXIS_LEFT_Y);
  pad.rightY = GetGamepadAxisMovement(p, GAMEPAD_AXIS_RIGHT_Y);
  return input;
}

void applyInputSupplements(LauncherState& state, const InputSnapshot& input) {
  ImGuiIO& io = ImGui::GetIO();

  // A key pressed and released between two frames never shows as held, so the
  // backend did not report it: send the whole tap now.
  for (const KeyTap& tap : input.taps) {
    if (tap.stillDown) continue;
    const ImGuiKey key = tapKey(tap.key);
    if (key == ImGuiKey_None) continue;
    io.AddKeyEvent(key, true);
    io.AddKeyEvent(key, false);
  }

  const GamepadSnapshot& pad = input.pad;
  state.gamepadPresent = pad.available;
  state.activePad = pad.index;
  state.tabStep = 0;
  state.startPressed = false;
  state.stickScroll = 0.0f;
  if (!pad.available) return;
  state.padKind = pad.kind;

  for (int b = 0; b < kPadButtonCount; ++b) {
    const ImGuiKey key = kPadKeys[imguiButtonOf(b, pad.kind)];
    if (pad.pressed[b]) io.AddKeyEvent(key, true);
    if (pad.released[b]) io.AddKeyEvent(key, false);
  }
  stickSide(io, ImGuiKey_GamepadLStickLeft, -pad.leftX);
  stickSide(io, ImGuiKey_GamepadLStickRight, pad.leftX);
  stickSide(io, ImGuiKey_GamepadLStickUp, -pad.leftY);
  stickSide(io, ImGuiKey_GamepadLStickDown, pad.leftY);

  if (pad.lbPressed) state.tabStep = -1;
  if (pad.rbPressed) state.tabStep = +1;
  state.startPressed = pad.startPressed;
  state.stickScroll = std::fabs(pad.rightY) > kDeadZone ? pad.rightY : 0.0f;
}

void processFrameInput(LauncherState& state) {
  // The backend's own gamepad branch stays off: our mapping above is the only one.
  ImGuiIO& io = ImGui::GetIO();
  io.ConfigFlags &= ~ImGuiConfigFlags_NavEnableGamepad;
  ImGui_ImplRaylib_ProcessInput();
  io.ConfigFlags |= ImGuiConfigFlags_NavEnableGamepad;
  applyInputSupplements(state, readInputSnapshot(state.activePad));
}

}  // namespace launcher
