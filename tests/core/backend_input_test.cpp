// The backend's input translation without a window: raylib key codes and GLFW
// mouse buttons to ImGui's, snapshots of a frame's input queued in an ImGui
// context of the test's own, and the launcher's gamepad supplements (the dead
// zones) through their snapshots. Frames are ImGui::NewFrame / EndFrame only.
#include <gtest/gtest.h>

#include <vector>

#include "core/imgui_impl_raylib.h"
#include "state/launcher_state.h"
#include "core/ui_input.h"
#include "imgui.h"
#include "imgui_internal.h"
#include "raylib.h"

using namespace launcher;

namespace {

// A context with what the launcher's backend declares, and nothing drawn.
class BackendInput : public ::testing::Test {
 protected:
  BackendInput() {
    context_ = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.Fonts->AddFontDefault();
    io.BackendFlags |= ImGuiBackendFlags_HasGamepad | ImGuiBackendFlags_RendererHasTextures;
    io.DisplaySize = ImVec2(820, 640);
    io.DeltaTime = 1.0f / 60.0f;
    io.IniFilename = nullptr;
  }
  ~BackendInput() override { ImGui::DestroyContext(context_); }

  // ImGui takes at most one change of each button or key per frame from its
  // queue, as it does in the launcher.
  void frame() {
    ImGui::NewFrame();
    ImGui::EndFrame();
  }

  // The events waiting in ImGui's queue, for checking what was sent and in what order.
  static const ImVector<ImGuiInputEvent>& queue() { return ImGui::GetCurrentContext()->InputEventsQueue; }

  ImGuiContext* context_ = nullptr;
  ImGui_ImplRaylib_FocusAndModifiers sent_;  // as Init leaves it for a focused window
};

// ---------------------------------------------------------------------------
// Init and Shutdown
// ---------------------------------------------------------------------------
// Init touches no window: the program's window glue hands it the mouse buttons.
TEST(BackendLifetime, ShutdownTakesBackExactlyWhatInitInstalled) {
  ImGuiContext* context = ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  ImGuiPlatformIO& platform = ImGui::GetPlatformIO();
  io.BackendFlags = ImGuiBackendFlags_RendererHasVtxOffset;  // not ours: it must stay
  const ImGuiBackendFlags flagsBefore = io.BackendFlags;
  const auto getClipboardBefore = platform.Platform_GetClipboardTextFn;
  const auto setClipboardBefore = platform.Platform_SetClipboardTextFn;

  ImGui_ImplRaylib_Init();
  EXPECT_NE(io.BackendPlatformUserData, nullptr);
  EXPECT_EQ(io.BackendRendererUserData, io.BackendPlatformUserData) << "one record for both roles";
  EXPECT_STREQ(io.BackendPlatformName, "imgui_impl_raylib");
  EXPECT_TRUE(io.BackendFlags & ImGuiBackendFlags_RendererHasTextures);
  EXPECT_TRUE(io.BackendFlags & ImGuiBackendFlags_HasMouseCursors);
  EXPECT_TRUE(io.BackendFlags & ImGuiBackendFlags_HasGamepad);
  EXPECT_NE(platform.Platform_GetClipboardTextFn, getClipboardBefore);
  EXPECT_NE(platform.Platform_SetClipboardTextFn, setClipboardBefore);

  ImGui_ImplRaylib_Shutdown();
  EXPECT_EQ(io.BackendPlatformUserData, nullptr);
  EXPECT_EQ(io.BackendRendererUserData, nullptr);
  EXPECT_EQ(io.BackendPlatformName, nullptr);
  EXPECT_EQ(io.BackendRendererName, nullptr);
  EXPECT_EQ(io.BackendFlags, flagsBefore);
  EXPECT_EQ(platform.Platform_GetClipboardTextFn, getClipboardBefore);
  EXPECT_EQ(platform.Platform_SetClipboardTextFn, setClipboardBefore);
  ImGui::DestroyContext(context);  // asserts (in debug builds) on backend data left behind
}

// ---------------------------------------------------------------------------
// Keys: raylib key code to ImGuiKey
// ---------------------------------------------------------------------------
struct KeyCase {
  const char* name;
  int raylib;
  ImGuiKey imgui;
};

// valid
const KeyCase kMappedKeys[] = {
    {"A", KEY_A, ImGuiKey_A},
    {"Z", KEY_Z, ImGuiKey_Z},
    {"0", KEY_ZERO, ImGuiKey_0},
    {"9", KEY_NINE, ImGuiKey_9},
    {"keypad 0", KEY_KP_0, ImGuiKey_Keypad0},
    {"keypad 9", KEY_KP_9, ImGuiKey_Keypad9},
    {"F1", KEY_F1, ImGuiKey_F1},
    {"F12", KEY_F12, ImGuiKey_F12},
    {"space", KEY_SPACE, ImGuiKey_Space},
    {"apostrophe", KEY_APOSTROPHE, ImGuiKey_Apostrophe},
    {"grave", KEY_GRAVE, ImGuiKey_GraveAccent},
    {"escape", KEY_ESCAPE, ImGuiKey_Escape},
    {"enter", KEY_ENTER, ImGuiKey_Enter},
    {"keypad enter", KEY_KP_ENTER, ImGuiKey_KeypadEnter},
    {"tab", KEY_TAB, ImGuiKey_Tab},
    {"backspace", KEY_BACKSPACE, ImGuiKey_Backspace},
    {"delete", KEY_DELETE, ImGuiKey_Delete},
    {"left", KEY_LEFT, ImGuiKey_LeftArrow},
    {"right", KEY_RIGHT, ImGuiKey_RightArrow},
    {"up", KEY_UP, ImGuiKey_UpArrow},
    {"down", KEY_DOWN, ImGuiKey_DownArrow},
    {"page down", KEY_PAGE_DOWN, ImGuiKey_PageDown},
    {"home", KEY_HOME, ImGuiKey_Home},
    {"end", KEY_END, ImGuiKey_End},
    {"left control", KEY_LEFT_CONTROL, ImGuiKey_LeftCtrl},
    {"right shift", KEY_RIGHT_SHIFT, ImGuiKey_RightShift},
    {"right super", KEY_RIGHT_SUPER, ImGuiKey_RightSuper},
    {"menu, the last raylib code", KEY_KB_MENU, ImGuiKey_Menu},
};

// invalid: no ImGui key, or no raylib code at all
const KeyCase kUnmappedKeys[] = {
    {"KEY_NULL", KEY_NULL, ImGuiKey_None},
    {"Android back", KEY_BACK, ImGuiKey_None},
    {"Android volume up", KEY_VOLUME_UP, ImGuiKey_None},
    {"GLFW's F13, which raylib does not name", 302, ImGuiKey_None},
    {"negative", -1, ImGuiKey_None},
    {"one past the last code", KEY_KB_MENU + 1, ImGuiKey_None},
    {"far out", 100000, ImGuiKey_None},
};

TEST(BackendKeys, RaylibKeysMapToImGuiKeys) {
  for (const KeyCase& c : kMappedKeys) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ImGui_ImplRaylib_KeyToImGuiKey(c.raylib), c.imgui) << "raylib code " << c.raylib;
  }
}

TEST(BackendKeys, CodesWithoutAnImGuiKeyGiveNone) {
  for (const KeyCase& c : kUnmappedKeys) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ImGui_ImplRaylib_KeyToImGuiKey(c.raylib), ImGuiKey_None) << "raylib code " << c.raylib;
  }
}

TEST_F(BackendInput, KeyPressAndReleaseReachImGui) {
  ImGui_ImplRaylib_InputSnapshot input;
  input.keys = {{KEY_A, true}, {KEY_BACK, true}};  // the second has no ImGui key and is dropped
  ImGui_ImplRaylib_AddInputEvents(ImGui::GetIO(), input, sent_);
  frame();
  EXPECT_TRUE(ImGui::IsKeyDown(ImGuiKey_A));

  input.keys = {{KEY_A, false}};
  ImGui_ImplRaylib_AddInputEvents(ImGui::GetIO(), input, sent_);
  frame();
  EXPECT_FALSE(ImGui::IsKeyDown(ImGuiKey_A));
}

TEST_F(BackendInput, ModifiersAreSentOnlyWhenTheyChange) {
  ImGui_ImplRaylib_InputSnapshot input;
  input.held = sent_;
  input.held.ctrl = true;
  ImGui_ImplRaylib_AddInputEvents(ImGui::GetIO(), input, sent_);
  EXPECT_TRUE(sent_.ctrl);
  frame();
  EXPECT_TRUE(ImGui::GetIO().KeyCtrl);

  // Still held: nothing new is queued for it.
  ImGui_ImplRaylib_AddInputEvents(ImGui::GetIO(), input, sent_);
  for (const ImGuiInputEvent& e : queue()) {
    EXPECT_NE(e.Type, ImGuiInputEventType_Key) << "key event for " << ImGui::GetKeyName(e.Key.Key);
  }
  frame();

  input.held.ctrl = false;
  ImGui_ImplRaylib_AddInputEvents(ImGui::GetIO(), input, sent_);
  frame();
  EXPECT_FALSE(ImGui::GetIO().KeyCtrl);
}

// ---------------------------------------------------------------------------
// Mouse buttons
// ---------------------------------------------------------------------------
struct ButtonCase {
  const char* name;
  int glfw;
  int imgui;
};

// valid
const ButtonCase kMappedButtons[] = {
    {"left", MOUSE_BUTTON_LEFT, ImGuiMouseButton_Left},
    {"right", MOUSE_BUTTON_RIGHT, ImGuiMouseButton_Right},
    {"middle", MOUSE_BUTTON_MIDDLE, ImGuiMouseButton_Middle},
};

// invalid
const ButtonCase kUnmappedButtons[] = {
    {"GLFW's eighth button", 7, -1},
    {"negative", -1, -1},
};

TEST(BackendMouse, ButtonNumbersMapToImGuiButtons) {
  for (const ButtonCase& c : kMappedButtons) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ImGui_ImplRaylib_MouseButtonToImGui(c.glfw), c.imgui);
  }
  for (const ButtonCase& c : kUnmappedButtons) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ImGui_ImplRaylib_MouseButtonToImGui(c.glfw), -1);
  }
}

// The reason the backend listens to GLFW itself: raylib alone would report
// neither half of a click made within one slow frame.
TEST_F(BackendInput, PressAndReleaseWithinOneFrameBothReachImGuiInOrder) {
  ImGui_ImplRaylib_InputSnapshot input;
  input.mouseX = 100.0f;
  input.mouseY = 80.0f;
  input.mouseButtons = {{MOUSE_BUTTON_LEFT, true}, {MOUSE_BUTTON_LEFT, false}};
  ImGui_ImplRaylib_AddInputEvents(ImGui::GetIO(), input, sent_);

  std::vector<bool> queued;
  for (const ImGuiInputEvent& e : queue()) {
    if (e.Type != ImGuiInputEventType_MouseButton) continue;
    EXPECT_EQ(e.MouseButton.Button, ImGuiMouseButton_Left);
    queued.push_back(e.MouseButton.Down);
  }
  EXPECT_EQ(queued, (std::vector<bool>{true, false}));

  const ImGuiIO& io = ImGui::GetIO();
  frame();
  EXPECT_TRUE(io.MouseClicked[ImGuiMouseButton_Left]) << "the press, first";
  EXPECT_TRUE(io.MouseDown[ImGuiMouseButton_Left]);
  frame();
  EXPECT_TRUE(io.MouseReleased[ImGuiMouseButton_Left]) << "then the release, one frame later";
  EXPECT_FALSE(io.MouseDown[ImGuiMouseButton_Left]);
}

// A click followed by a quick move within one frame: the press lands where the
// pointer was when the button went down, and the move follows in the next
// frame. (With only the pointer's place at the frame, the press landed wherever
// the pointer had gone: a click on a button could miss it.)
TEST_F(BackendInput, APressLandsWhereThePointerWasWhenTheButtonWentDown) {
  ImGui_ImplRaylib_InputSnapshot input;
  input.mouseX = 300.0f;  // where the pointer is by the time the frame reads it
  input.mouseY = 200.0f;
  input.mouseButtons = {{MOUSE_BUTTON_LEFT, true, true, 100.0f, 80.0f}};
  ImGui_ImplRaylib_AddInputEvents(ImGui::GetIO(), input, sent_);

  const ImGuiIO& io = ImGui::GetIO();
  frame();
  EXPECT_TRUE(io.MouseClicked[ImGuiMouseButton_Left]);
  EXPECT_EQ(io.MouseClickedPos[ImGuiMouseButton_Left].x, 100.0f);
  EXPECT_EQ(io.MouseClickedPos[ImGuiMouseButton_Left].y, 80.0f);
  frame();
  EXPECT_EQ(io.MousePos.x, 300.0f) << "then the pointer moves on";
  EXPECT_EQ(io.MousePos.y, 200.0f);
}

TEST_F(BackendInput, ButtonsKeepTheOrderGlfwReportedThem) {
  ImGui_ImplRaylib_InputSnapshot input;
  input.mouseButtons = {{MOUSE_BUTTON_RIGHT, true},
                        {MOUSE_BUTTON_LEFT, true},
                        {7, true},  // no ImGui button: dropped
                        {MOUSE_BUTTON_RIGHT, false},
                        {MOUSE_BUTTON_LEFT, false}};
  ImGui_ImplRaylib_AddInputEvents(ImGui::GetIO(), input, sent_);

  struct Seen {
    int button;
    bool down;
    bool operator==(const Seen&) const = default;
  };
  std::vector<Seen> seen;
  for (const ImGuiInputEvent& e : queue()) {
    if (e.Type == ImGuiInputEventType_MouseButton) seen.push_back({e.MouseButton.Button, e.MouseButton.Down});
  }
  const std::vector<Seen> expected = {{ImGuiMouseButton_Right, true},
                                      {ImGuiMouseButton_Left, true},
                                      {ImGuiMouseButton_Right, false},
                                      {ImGuiMouseButton_Left, false}};
  ASSERT_EQ(seen.size(), expected.size());
  for (size_t i = 0; i < seen.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(seen[i].button, expected[i].button);
    EXPECT_EQ(seen[i].down, expected[i].down);
  }
}

// ---------------------------------------------------------------------------
// Typed text
// ---------------------------------------------------------------------------
struct TextCase {
  const char* name;
  std::vector<unsigned> characters;
};

const TextCase kTexts[] = {
    {"ascii", {'h', 'i', '!'}},
    {"accented", {0xE9, 0xFC}},
    {"japanese", {0x65E5, 0x672C}},
    {"space and digits", {' ', '4', '2'}},
};

TEST_F(BackendInput, TypedCharactersReachImGuiWhileItWantsTheKeyboard) {
  ImGuiIO& io = ImGui::GetIO();
  for (const TextCase& c : kTexts) {
    SCOPED_TRACE(c.name);
    ImGui_ImplRaylib_InputSnapshot input;
    input.characters = c.characters;
    io.WantCaptureKeyboard = true;  // as the last frame left it for a focused field
    ImGui_ImplRaylib_AddInputEvents(io, input, sent_);
    ImGui::NewFrame();
    std::vector<unsigned> received(io.InputQueueCharacters.begin(), io.InputQueueCharacters.end());
    EXPECT_EQ(received, c.characters);
    ImGui::EndFrame();
  }
}

TEST_F(BackendInput, TypedCharactersAreDroppedWhenNothingWantsTheKeyboard) {
  ImGuiIO& io = ImGui::GetIO();
  ImGui_ImplRaylib_InputSnapshot input;
  input.characters = {'q'};
  io.WantCaptureKeyboard = false;
  ImGui_ImplRaylib_AddInputEvents(io, input, sent_);
  for (const ImGuiInputEvent& e : queue()) EXPECT_NE(e.Type, ImGuiInputEventType_Text);
}

// ---------------------------------------------------------------------------
// Gamepad: the launcher's supplements (the backend has none), dead zones
// ---------------------------------------------------------------------------
struct StickCase {
  const char* name;
  float leftX, leftY;
  ImGuiKey key;   // the stick side looked at
  bool down;
  float analog;   // what ImGui holds for that side
};

// past the dead zone
const StickCase kStickPressed[] = {
    {"just past, right", 0.26f, 0.0f, ImGuiKey_GamepadLStickRight, true, 0.26f},
    {"halfway, left", -0.5f, 0.0f, ImGuiKey_GamepadLStickLeft, true, 0.5f},
    {"full, up", 0.0f, -1.0f, ImGuiKey_GamepadLStickUp, true, 1.0f},
    {"diagonal, down", 0.6f, 0.6f, ImGuiKey_GamepadLStickDown, true, 0.6f},
};

// inside the dead zone, or the other side
const StickCase kStickReleased[] = {
    {"resting", 0.0f, 0.0f, ImGuiKey_GamepadLStickRight, false, 0.0f},
    {"drift, right", 0.2f, 0.0f, ImGuiKey_GamepadLStickRight, false, 0.0f},
    {"exactly the dead zone, left", -0.25f, 0.0f, ImGuiKey_GamepadLStickLeft, false, 0.0f},
    {"drift, down", 0.0f, 0.24f, ImGuiKey_GamepadLStickDown, false, 0.0f},
    {"far right is not left", 1.0f, 0.0f, ImGuiKey_GamepadLStickLeft, false, 0.0f},
};

// One frame of the supplements with the left stick at (leftX, leftY).
void expectStick(const StickCase& c) {
  SCOPED_TRACE(c.name);
  LauncherState state;
  InputSnapshot input;
  input.pad.available = true;
  input.pad.leftX = c.leftX;
  input.pad.leftY = c.leftY;
  applyInputSupplements(state, input);
  ImGui::NewFrame();
  const ImGuiKeyData* key = ImGui::GetKeyData(c.key);
  EXPECT_EQ(key->Down, c.down) << ImGui::GetKeyName(c.key);
  EXPECT_FLOAT_EQ(key->AnalogValue, c.analog) << ImGui::GetKeyName(c.key);
  EXPECT_TRUE(state.gamepadPresent);
  ImGui::EndFrame();
}

TEST_F(BackendInput, LeftStickPressesPastTheDeadZone) {
  for (const StickCase& c : kStickPressed) expectStick(c);
}

TEST_F(BackendInput, LeftStickInsideTheDeadZoneStaysUp) {
  for (const StickCase& c : kStickReleased) expectStick(c);
}

struct ScrollCase {
  const char* name;
  float rightY;
  float scroll;
};

const ScrollCase kScrolls[] = {
    {"resting", 0.0f, 0.0f},
    {"drift down", 0.2f, 0.0f},
    {"exactly the dead zone up", -0.25f, 0.0f},
    {"just past, down", 0.26f, 0.26f},
    {"full up", -1.0f, -1.0f},
};

TEST_F(BackendInput, RightStickScrollsPastTheDeadZoneOnly) {
  for (const ScrollCase& c : kScrolls) {
    SCOPED_TRACE(c.name);
    LauncherState state;
    InputSnapshot input;
    input.pad.available = true;
    input.pad.rightY = c.rightY;
    applyInputSupplements(state, input);
    EXPECT_FLOAT_EQ(state.stickScroll, c.scroll);
  }
}

TEST_F(BackendInput, WithoutAGamepadNothingIsSentWhateverTheSticksSay) {
  LauncherState state;
  state.stickScroll = 0.7f;  // from the last frame with a pad
  InputSnapshot input;
  input.pad.available = false;
  input.pad.leftX = 1.0f;
  input.pad.rightY = 1.0f;
  applyInputSupplements(state, input);
  EXPECT_EQ(queue().Size, 0);
  EXPECT_FALSE(state.gamepadPresent);
  EXPECT_EQ(state.stickScroll, 0.0f);
}

}  // namespace
