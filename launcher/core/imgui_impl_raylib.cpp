// Dear ImGui backend on raylib: platform (input, cursor, clipboard, display) and
// renderer (textures and draw lists through rlgl) in one file.
//
// Supported: keyboard with modifiers, typed text, mouse buttons (every press
// and release, also two within one frame) and wheel, mouse
// cursor shapes, clipboard, textures created, updated and destroyed by ImGui
// (RendererHasTextures), scissored draw commands, user callbacks.
// Not supported: gamepad input (the launcher feeds the gamepad itself), multiple
// viewports, vertex offsets (16-bit indices only), partial texture updates.

#include "core/imgui_impl_raylib.h"

#include "assets/assets.h"

#include <cfloat>
#include <cmath>
#include <vector>

#include "imgui.h"
#include "raylib.h"
#include "rlgl.h"

// raylib's window is a GLFW window; we listen to its mouse buttons as well.
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

// ---------------------------------------------------------------------------
// Module state
// ---------------------------------------------------------------------------
namespace {

constexpr int kKeyCount = 349;  // raylib key codes 0..348

struct BackendData {
  ImGuiContext* context = nullptr;
  bool lastFocused = false;
  bool lastCtrl = false, lastShift = false, lastAlt = false, lastSuper = false;
  ImGuiMouseCursor lastCursor = ImGuiMouseCursor_COUNT;  // no real cursor has this value
  int cursorMap[ImGuiMouseCursor_COUNT] = {};
};

BackendData gData;

// Mouse button changes in the order GLFW reported them since the last frame.
// raylib keeps only the state at the end of the frame, so a click whose press
// and release both arrive within one (slow) frame would be lost; ImGui spreads
// queued events over frames by itself. Filled and drained on the main thread.
struct MouseButtonEvent {
  int button;
  bool down;
};
std::vector<MouseButtonEvent> gMouseEvents;
GLFWmousebuttonfun gRaylibMouseButton = nullptr;

void onMouseButton(GLFWwindow* window, int button, int action, int mods) {
  if (gRaylibMouseButton) gRaylibMouseButton(window, button, action, mods);
  gMouseEvents.push_back({button, action == GLFW_PRESS});
}

// GLFW's button number to ImGui's: left, right, middle, forward, back as raylib names them.
int imguiMouseButton(int glfwButton) {
  switch (glfwButton) {
    case MOUSE_BUTTON_LEFT: return 0;
    case MOUSE_BUTTON_RIGHT: return 1;
    case MOUSE_BUTTON_MIDDLE: return 2;
    case MOUSE_BUTTON_FORWARD: return 3;
    case MOUSE_BUTTON_BACK: return 4;
    default: return -1;
  }
}
ImGuiKey gKeyMap[kKeyCount];
bool gKeyMapBuilt = false;

// Raylib's DPI factor matters only outside its high-DPI mode, where the fonts are
// rasterised at the scaled pixel size instead of through a framebuffer scale.
bool highDpi() { return IsWindowState(FLAG_WINDOW_HIGHDPI); }
float dpiY() { return GetWindowScaleDPI().y; }

void buildKeyMap() {
  if (gKeyMapBuilt) return;
  for (ImGuiKey& k : gKeyMap) k = ImGuiKey_None;
  struct Pair { int raylib; ImGuiKey imgui; };
  static const Pair pairs[] = {
      {KEY_SPACE, ImGuiKey_Space}, {KEY_APOSTROPHE, ImGuiKey_Apostrophe},
      {KEY_COMMA, ImGuiKey_Comma}, {KEY_MINUS, ImGuiKey_Minus}, {KEY_PERIOD, ImGuiKey_Period},
      {KEY_SLASH, ImGuiKey_Slash}, {KEY_SEMICOLON, ImGuiKey_Semicolon}, {KEY_EQUAL, ImGuiKey_Equal},
      {KEY_LEFT_BRACKET, ImGuiKey_LeftBracket}, {KEY_BACKSLASH, ImGuiKey_Backslash},
      {KEY_RIGHT_BRACKET, ImGuiKey_RightBracket}, {KEY_GRAVE, ImGuiKey_GraveAccent},
      {KEY_ESCAPE, ImGuiKey_Escape}, {KEY_ENTER, ImGuiKey_Enter}, {KEY_TAB, ImGuiKey_Tab},
      {KEY_BACKSPACE, ImGuiKey_Backspace}, {KEY_INSERT, ImGuiKey_Insert}, {KEY_DELETE, ImGuiKey_Delete},
      {KEY_RIGHT, ImGuiKey_RightArrow}, {KEY_LEFT, ImGuiKey_LeftArrow}, {KEY_DOWN, ImGuiKey_DownArrow},
      {KEY_UP, ImGuiKey_UpArrow}, {KEY_PAGE_UP, ImGuiKey_PageUp}, {KEY_PAGE_DOWN, ImGuiKey_PageDown},
      {KEY_HOME, ImGuiKey_Home}, {KEY_END, ImGuiKey_End}, {KEY_CAPS_LOCK, ImGuiKey_CapsLock},
      {KEY_SCROLL_LOCK, ImGuiKey_ScrollLock}, {KEY_NUM_LOCK, ImGuiKey_NumLock},
      {KEY_PRINT_SCREEN, ImGuiKey_PrintScreen}, {KEY_PAUSE, ImGuiKey_Pause},
      {KEY_KP_DECIMAL, ImGuiKey_KeypadDecimal}, {KEY_KP_DIVIDE, ImGuiKey_KeypadDivide},
      {KEY_KP_MULTIPLY, ImGuiKey_KeypadMultiply}, {KEY_KP_SUBTRACT, ImGuiKey_KeypadSubtract},
      {KEY_KP_ADD, ImGuiKey_KeypadAdd}, {KEY_KP_ENTER, ImGuiKey_KeypadEnter},
      {KEY_KP_EQUAL, ImGuiKey_KeypadEqual}, {KEY_LEFT_SHIFT, ImGuiKey_LeftShift},
      {KEY_LEFT_CONTROL, ImGuiKey_LeftCtrl}, {KEY_LEFT_ALT, ImGuiKey_LeftAlt},
      {KEY_LEFT_SUPER, ImGuiKey_LeftSuper}, {KEY_RIGHT_SHIFT, ImGuiKey_RightShift},
      {KEY_RIGHT_CONTROL, ImGuiKey_RightCtrl}, {KEY_RIGHT_ALT, ImGuiKey_RightAlt},
      {KEY_RIGHT_SUPER, ImGuiKey_RightSuper}, {KEY_KB_MENU, ImGuiKey_Menu},
  };
  for (const Pair& p : pairs) gKeyMap[p.raylib] = p.imgui;
  for (int i = 0; i <= 9; ++i) {
    gKeyMap[KEY_ZERO + i] = static_cast<ImGuiKey>(ImGuiKey_0 + i);
    gKeyMap[KEY_KP_0 + i] = static_cast<ImGuiKey>(ImGuiKey_Keypad0 + i);
  }
  for (int i = 0; i < 26; ++i) gKeyMap[KEY_A + i] = static_cast<ImGuiKey>(ImGuiKey_A + i);
  for (int i = 0; i < 12; ++i) gKeyMap[KEY_F1 + i] = static_cast<ImGuiKey>(ImGuiKey_F1 + i);
  gKeyMapBuilt = true;
}

void buildCursorMap() {
  int* m = gData.cursorMap;
  m[ImGuiMouseCursor_Arrow] = MOUSE_CURSOR_ARROW;
  m[ImGuiMouseCursor_TextInput] = MOUSE_CURSOR_IBEAM;
  m[ImGuiMouseCursor_ResizeAll] = MOUSE_CURSOR_RESIZE_ALL;
  m[ImGuiMouseCursor_ResizeNS] = MOUSE_CURSOR_RESIZE_NS;
  m[ImGuiMouseCursor_ResizeEW] = MOUSE_CURSOR_RESIZE_EW;
  m[ImGuiMouseCursor_ResizeNESW] = MOUSE_CURSOR_RESIZE_NESW;
  m[ImGuiMouseCursor_ResizeNWSE] = MOUSE_CURSOR_RESIZE_NWSE;
  m[ImGuiMouseCursor_Hand] = MOUSE_CURSOR_POINTING_HAND;
  m[ImGuiMouseCursor_Wait] = MOUSE_CURSOR_DEFAULT;
  m[ImGuiMouseCursor_Progress] = MOUSE_CURSOR_DEFAULT;
  m[ImGuiMouseCursor_NotAllowed] = MOUSE_CURSOR_NOT_ALLOWED;
}

const char* getClipboard(ImGuiContext*) { return GetClipboardText(); }
void setClipboard(ImGuiContext*, const char* text) { SetClipboardText(text); }

void updateMouseCursor() {
  ImGuiIO& io = ImGui::GetIO();
  if (!(io.BackendFlags & ImGuiBackendFlags_HasMouseCursors)) return;
  if (io.ConfigFlags & ImGuiConfigFlags_NoMouseCursorChange) return;
  const ImGuiMouseCursor wanted = ImGui::GetMouseCursor();
  if (wanted != gData.lastCursor) {
    gData.lastCursor = wanted;
    if (io.MouseDrawCursor || wanted == ImGuiMouseCursor_None) {
      HideCursor();
    } else {
      ShowCursor();
      const bool mapped = wanted >= 0 && wanted < ImGuiMouseCursor_COUNT;
      SetMouseCursor(mapped ? gData.cursorMap[wanted] : MOUSE_CURSOR_DEFAULT);
    }
  } else if (io.MouseDrawCursor) {
    HideCursor();
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Initialisation and shutdown
// ---------------------------------------------------------------------------
void ImGui_ImplRaylib_AddDefaultFont(float dpiScale, bool highDpiMode) {
  ImFontConfig config;
  config.SizePixels = highDpiMode ? 13.0f : std::ceil(13.0f * dpiScale);
  config.PixelSnapH = true;
  config.RasterizerMultiply = dpiScale;
  ImGui::GetIO().Fonts->AddFontDefault(&config);
}

void ImGui_ImplRaylib_MergeIconFont(float dpiScale, bool highDpiMode) {
  static const ImWchar iconRanges[] = {0xE005, 0xF8FF, 0};
  ImFontConfig icons;
  icons.MergeMode = true;
  icons.FontDataOwnedByAtlas = false;
  icons.PixelSnapH = true;
  icons.OversampleH = 2;
  icons.OversampleV = 1;
  icons.GlyphMaxAdvanceX = FLT_MAX;
  icons.RasterizerMultiply = dpiScale;
  icons.GlyphRanges = iconRanges;
  const float size = highDpiMode ? 11.0f : 11.0f * dpiScale;
  ImGui::GetIO().Fonts->AddFontFromMemoryTTF(const_cast<unsigned char*>(qln_font_icons),
                                             static_cast<int>(qln_font_icons_size), size, &icons, iconRanges);
}

void ImGui_ImplRaylib_BeginInit() {
  if (!gData.context) gData.context = ImGui::CreateContext();
  ImGui::SetCurrentContext(gData.context);
  gData.lastFocused = IsWindowFocused();
  gData.lastCtrl = gData.lastShift = gData.lastAlt = gData.lastSuper = false;
  buildKeyMap();

  ImGui_ImplRaylib_AddDefaultFont(dpiY(), highDpi());
}

void ImGui_ImplRaylib_EndInit() {
  ImGui::SetCurrentContext(gData.context);
  ImGuiIO& io = ImGui::GetIO();

  ImGui_ImplRaylib_MergeIconFont(dpiY(), highDpi());
  buildCursorMap();
  io.BackendFlags |= ImGuiBackendFlags_HasGamepad | ImGuiBackendFlags_HasMouseCursors |
                     ImGuiBackendFlags_HasSetMousePos | ImGuiBackendFlags_RendererHasTextures;
  io.BackendPlatformName = "imgui_impl_raylib";
  io.BackendRendererName = "imgui_impl_raylib";

  ImGuiPlatformIO& platform = ImGui::GetPlatformIO();
  platform.Platform_GetClipboardTextFn = getClipboard;
  platform.Platform_SetClipboardTextFn = setClipboard;
  platform.Platform_ClipboardUserData = nullptr;

  // The window whose GL context raylib made current (GetWindowHandle gives the X11 window).
  if (GLFWwindow* window = glfwGetCurrentContext()) {
    gRaylibMouseButton = glfwSetMouseButtonCallback(window, onMouseButton);
  }
}

namespace {

void destroyTexture(ImTextureData* tex) {
  if (auto* texture = static_cast<Texture2D*>(tex->BackendUserData)) {
    UnloadTexture(*texture);
    delete texture;
  }
  tex->BackendUserData = nullptr;
  tex->SetTexID(ImTextureID_Invalid);
  tex->SetStatus(ImTextureStatus_Destroyed);
}

}  // namespace

void ImGui_ImplRaylib_Shutdown() {
  if (!gData.context) return;
  ImGui::SetCurrentContext(gData.context);
  for (ImTextureData* tex : ImGui::GetPlatformIO().Textures) {
    if (tex->RefCount == 1) destroyTexture(tex);
  }
  ImGuiIO& io = ImGui::GetIO();
  io.BackendPlatformName = nullptr;
  io.BackendRendererName = nullptr;
  io.BackendFlags = ImGuiBackendFlags_None;
  if (GLFWwindow* window = glfwGetCurrentContext()) glfwSetMouseButtonCallback(window, gRaylibMouseButton);
  gRaylibMouseButton = nullptr;
  gMouseEvents.clear();
  ImGui::DestroyContext(gData.context);
  gData = BackendData{};
}

// ---------------------------------------------------------------------------
// Per frame
// ---------------------------------------------------------------------------
void ImGui_ImplRaylib_NewFrame(float frameTime) {
  ImGuiIO& io = ImGui::GetIO();
  if (IsWindowFullscreen()) {
    const int monitor = GetCurrentMonitor();
    io.DisplaySize = ImVec2(static_cast<float>(GetMonitorWidth(monitor)),
                            static_cast<float>(GetMonitorHeight(monitor)));
  } else {
    io.DisplaySize = ImVec2(static_cast<float>(GetScreenWidth()), static_cast<float>(GetScreenHeight()));
  }
  if (highDpi()) {
    const Vector2 dpi = GetWindowScaleDPI();
    io.DisplayFramebufferScale = ImVec2(dpi.x, dpi.y);
  } else {
    io.DisplayFramebufferScale = ImVec2(1.0f, 1.0f);
  }
  io.DeltaTime = frameTime > 0.0f ? frameTime : 0.001f;
  updateMouseCursor();
}

void ImGui_ImplRaylib_ProcessInput() {
  ImGuiIO& io = ImGui::GetIO();

  const bool focused = IsWindowFocused();
  if (focused != gData.lastFocused) {
    io.AddFocusEvent(focused);
    gData.lastFocused = focused;
  }

  struct Modifier { int left, right; ImGuiKey key; bool* last; };
  const Modifier modifiers[] = {
      {KEY_LEFT_CONTROL, KEY_RIGHT_CONTROL, ImGuiMod_Ctrl, &gData.lastCtrl},
      {KEY_LEFT_SHIFT, KEY_RIGHT_SHIFT, ImGuiMod_Shift, &gData.lastShift},
      {KEY_LEFT_ALT, KEY_RIGHT_ALT, ImGuiMod_Alt, &gData.lastAlt},
      {KEY_LEFT_SUPER, KEY_RIGHT_SUPER, ImGuiMod_Super, &gData.lastSuper},
  };
  for (const Modifier& m : modifiers) {
    const bool down = IsKeyDown(m.right) || IsKeyDown(m.left);
    if (down != *m.last) {
      io.AddKeyEvent(m.key, down);
      *m.last = down;
    }
  }

  for (int code = 0; code < kKeyCount; ++code) {
    const ImGuiKey key = gKeyMap[code];
    if (key == ImGuiKey_None) continue;
    if (IsKeyReleased(code)) io.AddKeyEvent(key, false);
    else if (IsKeyPressed(code)) io.AddKeyEvent(key, true);
  }

  if (io.WantCaptureKeyboard) {
    while (const int c = GetCharPressed()) io.AddInputCharacter(static_cast<unsigned>(c));
  }

  if (!io.WantSetMousePos) io.AddMousePosEvent(static_cast<float>(GetMouseX()), static_cast<float>(GetMouseY()));
  for (const MouseButtonEvent& event : gMouseEvents) {
    const int button = imguiMouseButton(event.button);
    if (button >= 0) io.AddMouseButtonEvent(button, event.down);
  }
  gMouseEvents.clear();
  const Vector2 wheel = GetMouseWheelMoveV();
  io.AddMouseWheelEvent(wheel.x, wheel.y);
  // The gamepad is fed by the launcher's own mapping, never here.
}

void ImGui_ImplRaylib_EndFrame() {
  ImGui::SetCurrentContext(gData.context);
  ImGui::Render();
  ImGui_ImplRaylib_RenderDrawData(ImGui::GetDrawData());
}

// ---------------------------------------------------------------------------
// Rendering
// ---------------------------------------------------------------------------
namespace {

void updateTexture(ImTextureData* tex) {
  if (tex->Status == ImTextureStatus_WantCreate) {
    Image image{};
    image.data = tex->GetPixels();
    image.width = tex->Width;
    image.height = tex->Height;
    image.mipmaps = 1;
    image.format = tex->Format == ImTextureFormat_Alpha8 ? PIXELFORMAT_UNCOMPRESSED_GRAYSCALE
                                                        : PIXELFORMAT_UNCOMPRESSED_R8G8B8A8;
    auto* texture = new Texture2D(LoadTextureFromImage(image));
    tex->BackendUserData = texture;
    tex->SetTexID(static_cast<ImTextureID>(texture->id));
    tex->SetStatus(ImTextureStatus_OK);
  } else if (tex->Status == ImTextureStatus_WantUpdates) {
    if (auto* texture = static_cast<Texture2D*>(tex->BackendUserData)) UpdateTexture(*texture, tex->GetPixels());
    tex->SetStatus(ImTextureStatus_OK);
  } else if (tex->Status == ImTextureStatus_WantDestroy && tex->UnusedFrames > 0) {
    destroyTexture(tex);
  }
}

void drawTriangles(const ImDrawList* list, const ImDrawCmd& cmd) {
  const ImDrawVert* vertices = list->VtxBuffer.Data;
  const ImDrawIdx* indices = list->IdxBuffer.Data + cmd.IdxOffset;
  rlBegin(RL_TRIANGLES);
  rlSetTexture(static_cast<unsigned int>(cmd.GetTexID()));
  for (unsigned i = 0; i + 2 < cmd.ElemCount; i += 3) {
    for (unsigned k = 0; k < 3; ++k) {
      const ImDrawVert& v = vertices[indices[i + k]];
      const ImU32 c = v.col;
      rlColor4ub(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF, (c >> 24) & 0xFF);
      rlTexCoord2f(v.uv.x, v.uv.y);
      rlVertex2f(v.pos.x, v.pos.y);
    }
  }
  rlEnd();
  rlDrawRenderBatchActive();
}

}  // namespace

void ImGui_ImplRaylib_RenderDrawData(ImDrawData* drawData) {
  if (drawData->Textures) {
    for (ImTextureData* tex : *drawData->Textures) {
      if (tex->Status != ImTextureStatus_OK) updateTexture(tex);
    }
  }
  rlDrawRenderBatchActive();
  rlDisableBackfaceCulling();

  const ImVec2 scale = highDpi() ? drawData->FramebufferScale : ImVec2(1.0f, 1.0f);
  const float displayHeight = drawData->DisplaySize.y;
  for (const ImDrawList* list : drawData->CmdLists) {
    for (const ImDrawCmd& cmd : list->CmdBuffer) {
      const float x = cmd.ClipRect.x - drawData->DisplayPos.x;
      const float y = cmd.ClipRect.y - drawData->DisplayPos.y;
      const float width = cmd.ClipRect.z - x;
      const float height = cmd.ClipRect.w - y;
      rlEnableScissorTest();
      rlScissor(static_cast<int>(x * scale.x),
                static_cast<int>((displayHeight - static_cast<int>(y + height)) * scale.y),
                static_cast<int>(width * scale.x), static_cast<int>(height * scale.y));
      if (cmd.UserCallback) {
        if (cmd.UserCallback != ImDrawCallback_ResetRenderState) cmd.UserCallback(list, &cmd);
        continue;
      }
      if (cmd.ElemCount >= 3) drawTriangles(list, cmd);
    }
  }
  rlSetTexture(0);
  rlDisableScissorTest();
  rlEnableBackfaceCulling();
}
