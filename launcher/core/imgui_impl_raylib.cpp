// Dear ImGui backend on raylib: platform (input, cursor, clipboard, display) and
// renderer (textures and draw lists through rlgl) in one file. The program
// creates the ImGui context and loads the fonts; we upload the atlas like any texture.
//
// Supported: keyboard with modifiers, typed text, mouse buttons (every press
// and release, also two within one frame, as the program's window glue hands
// them to ImGui_ImplRaylib_OnMouseButton) and wheel, mouse
// cursor shapes, clipboard, textures created, updated and destroyed by ImGui
// (RendererHasTextures), scissored draw commands, user callbacks.
// Not supported: gamepad input (the launcher feeds the gamepad itself, so we
// only declare HasGamepad for it), multiple viewports, multiple ImGui contexts,
// moving the mouse for ImGui (HasSetMousePos is declared, but on
// io.WantSetMousePos we only hold back the position), vertex offsets (16-bit
// indices only), partial texture updates.

#include "core/imgui_impl_raylib.h"

#include <utility>

#include "imgui.h"
#include "raylib.h"
#include "rlgl.h"

namespace launcher {

// ---------------------------------------------------------------------------
// Backend data
// ---------------------------------------------------------------------------
namespace {

constexpr int kKeyCount = 349;  // raylib key codes 0..348

// What Init declares and Shutdown takes back.
constexpr ImGuiBackendFlags kBackendFlags = ImGuiBackendFlags_HasGamepad | ImGuiBackendFlags_HasMouseCursors |
                                            ImGuiBackendFlags_HasSetMousePos |
                                            ImGuiBackendFlags_RendererHasTextures;

}  // namespace

// Everything the backend keeps between calls. Init hangs it off the context's
// io (as platform and renderer data: we are both) and Shutdown frees it.
struct ImGui_ImplRaylib_Data {
  // Mouse button changes in the order GLFW reported them since the last frame.
  // raylib keeps only the state at the end of the frame, so a click whose press
  // and release both arrive within one (slow) frame would be lost; ImGui spreads
  // queued events over frames by itself. Filled by OnMouseButton and drained
  // by ProcessInput, both on the main thread.
  std::vector<ImGui_ImplRaylib_MouseButtonEvent> mouseButtons;

  ImGui_ImplRaylib_FocusAndModifiers sent;               // what ImGui was told last
  ImGuiMouseCursor lastCursor = ImGuiMouseCursor_COUNT;  // no real cursor has this value

  // The clipboard handlers Init replaced, for Shutdown to put back.
  const char* (*previousGetClipboard)(ImGuiContext*) = nullptr;
  void (*previousSetClipboard)(ImGuiContext*, const char*) = nullptr;
  void* previousClipboardUserData = nullptr;
};

namespace {

// The one way to the backend data: the current context's io. Null before Init,
// after Shutdown and without a context.
ImGui_ImplRaylib_Data* ImGui_ImplRaylib_GetBackendData() {
  return ImGui::GetCurrentContext() ? static_cast<ImGui_ImplRaylib_Data*>(ImGui::GetIO().BackendPlatformUserData)
                                    : nullptr;
}

// raylib's high-DPI mode draws into a framebuffer larger than the window; out
// of it, one window pixel is one framebuffer pixel.
bool highDpi() { return IsWindowState(FLAG_WINDOW_HIGHDPI); }

const char* getClipboard(ImGuiContext*) { return GetClipboardText(); }
void setClipboard(ImGuiContext*, const char* text) { SetClipboardText(text); }

int raylibCursor(ImGuiMouseCursor cursor) {
  switch (cursor) {
    case ImGuiMouseCursor_Arrow: return MOUSE_CURSOR_ARROW;
    case ImGuiMouseCursor_TextInput: return MOUSE_CURSOR_IBEAM;
    case ImGuiMouseCursor_ResizeAll: return MOUSE_CURSOR_RESIZE_ALL;
    case ImGuiMouseCursor_ResizeNS: return MOUSE_CURSOR_RESIZE_NS;
    case ImGuiMouseCursor_ResizeEW: return MOUSE_CURSOR_RESIZE_EW;
    case ImGuiMouseCursor_ResizeNESW: return MOUSE_CURSOR_RESIZE_NESW;
    case ImGuiMouseCursor_ResizeNWSE: return MOUSE_CURSOR_RESIZE_NWSE;
    case ImGuiMouseCursor_Hand: return MOUSE_CURSOR_POINTING_HAND;
    case ImGuiMouseCursor_NotAllowed: return MOUSE_CURSOR_NOT_ALLOWED;
    default: return MOUSE_CURSOR_DEFAULT;  // raylib has no wait or progress cursor
  }
}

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

// ---------------------------------------------------------------------------
// Initialisation and shutdown
// ---------------------------------------------------------------------------
void ImGui_ImplRaylib_Init() {
  ImGuiIO& io = ImGui::GetIO();
  IM_ASSERT(io.BackendPlatformUserData == nullptr && "the raylib backend is already installed");
  auto* bd = IM_NEW(ImGui_ImplRaylib_Data)();
  io.BackendPlatformUserData = bd;
  io.BackendRendererUserData = bd;
  io.BackendPlatformName = "imgui_impl_raylib";
  io.BackendRendererName = "imgui_impl_raylib";
  io.BackendFlags |= kBackendFlags;
  // We tell ImGui of changes of focus only, counted from the window's focus now.
  bd->sent.focused = IsWindowFocused();

  ImGuiPlatformIO& platform = ImGui::GetPlatformIO();
  bd->previousGetClipboard = platform.Platform_GetClipboardTextFn;
  bd->previousSetClipboard = platform.Platform_SetClipboardTextFn;
  bd->previousClipboardUserData = platform.Platform_ClipboardUserData;
  platform.Platform_GetClipboardTextFn = getClipboard;
  platform.Platform_SetClipboardTextFn = setClipboard;
  platform.Platform_ClipboardUserData = nullptr;
}

void ImGui_ImplRaylib_Shutdown() {
  ImGui_ImplRaylib_Data* bd = ImGui_ImplRaylib_GetBackendData();
  IM_ASSERT(bd != nullptr && "the raylib backend is not installed, or already shut down");
  ImGuiIO& io = ImGui::GetIO();
  ImGuiPlatformIO& platform = ImGui::GetPlatformIO();

  // The font atlas outlives us (the program destroys the context), its GPU
  // copies do not: raylib's GL context goes with the window.
  for (ImTextureData* tex : platform.Textures) {
    if (tex->RefCount == 1) destroyTexture(tex);
  }
  platform.Platform_GetClipboardTextFn = bd->previousGetClipboard;
  platform.Platform_SetClipboardTextFn = bd->previousSetClipboard;
  platform.Platform_ClipboardUserData = bd->previousClipboardUserData;

  io.BackendFlags &= ~kBackendFlags;
  io.BackendPlatformName = nullptr;
  io.BackendRendererName = nullptr;
  io.BackendPlatformUserData = nullptr;
  io.BackendRendererUserData = nullptr;
  IM_DELETE(bd);
}

void ImGui_ImplRaylib_OnMouseButton(int button, bool down) {
  // Without the backend (before Init, after Shutdown) the button is raylib's alone.
  // The pointer may move on before the frame that reads the press: the press
  // belongs where it happened, not where the pointer is by then.
  if (ImGui_ImplRaylib_Data* bd = ImGui_ImplRaylib_GetBackendData()) {
    bd->mouseButtons.push_back(
        {button, down, true, static_cast<float>(GetMouseX()), static_cast<float>(GetMouseY())});
  }
}

// ---------------------------------------------------------------------------
// Per frame
// ---------------------------------------------------------------------------
namespace {

void updateMouseCursor(ImGui_ImplRaylib_Data* bd) {
  ImGuiIO& io = ImGui::GetIO();
  if (!(io.BackendFlags & ImGuiBackendFlags_HasMouseCursors)) return;
  if (io.ConfigFlags & ImGuiConfigFlags_NoMouseCursorChange) return;
  const ImGuiMouseCursor wanted = ImGui::GetMouseCursor();
  if (wanted != bd->lastCursor) {
    bd->lastCursor = wanted;
    if (io.MouseDrawCursor || wanted == ImGuiMouseCursor_None) {
      HideCursor();
    } else {
      ShowCursor();
      SetMouseCursor(raylibCursor(wanted));
    }
  } else if (io.MouseDrawCursor) {
    HideCursor();
  }
}

}  // namespace

void ImGui_ImplRaylib_NewFrame(float frameTime) {
  ImGui_ImplRaylib_Data* bd = ImGui_ImplRaylib_GetBackendData();
  IM_ASSERT(bd != nullptr && "call ImGui_ImplRaylib_Init first");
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
  updateMouseCursor(bd);
}

namespace {

// raylib's view of the frame. Reading has no side effect on raylib beyond
// draining its typed-text queue, which raylib empties every frame anyway.
ImGui_ImplRaylib_InputSnapshot readInput(ImGui_ImplRaylib_Data* bd) {
  ImGui_ImplRaylib_InputSnapshot input;
  ImGui_ImplRaylib_FocusAndModifiers& held = input.held;
  held.focused = IsWindowFocused();
  held.ctrl = IsKeyDown(KEY_RIGHT_CONTROL) || IsKeyDown(KEY_LEFT_CONTROL);
  held.shift = IsKeyDown(KEY_RIGHT_SHIFT) || IsKeyDown(KEY_LEFT_SHIFT);
  held.alt = IsKeyDown(KEY_RIGHT_ALT) || IsKeyDown(KEY_LEFT_ALT);
  held.super = IsKeyDown(KEY_RIGHT_SUPER) || IsKeyDown(KEY_LEFT_SUPER);
  for (int code = 0; code < kKeyCount; ++code) {
    if (ImGui_ImplRaylib_KeyToImGuiKey(code) == ImGuiKey_None) continue;
    if (IsKeyReleased(code)) input.keys.push_back({code, false});
    else if (IsKeyPressed(code)) input.keys.push_back({code, true});
  }
  while (const int c = GetCharPressed()) input.characters.push_back(static_cast<unsigned>(c));
  input.mouseX = static_cast<float>(GetMouseX());
  input.mouseY = static_cast<float>(GetMouseY());
  input.mouseButtons = std::exchange(bd->mouseButtons, {});
  const Vector2 wheel = GetMouseWheelMoveV();
  input.wheelX = wheel.x;
  input.wheelY = wheel.y;
  return input;
}

}  // namespace

void ImGui_ImplRaylib_ProcessInput() {
  ImGui_ImplRaylib_Data* bd = ImGui_ImplRaylib_GetBackendData();
  IM_ASSERT(bd != nullptr && "call ImGui_ImplRaylib_Init first");
  ImGui_ImplRaylib_AddInputEvents(ImGui::GetIO(), readInput(bd), bd->sent);
  // The gamepad is fed by the launcher's own mapping, never here.
}

void ImGui_ImplRaylib_EndFrame() {
  ImGui::Render();
  ImGui_ImplRaylib_RenderDrawData(ImGui::GetDrawData());
}

// ---------------------------------------------------------------------------
// Input translation (no window: the tests call these directly)
// ---------------------------------------------------------------------------
ImGuiKey ImGui_ImplRaylib_KeyToImGuiKey(int key) {
  struct Table {
    ImGuiKey keys[kKeyCount] = {};  // ImGuiKey_None is 0
    Table() {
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
      for (const Pair& p : pairs) keys[p.raylib] = p.imgui;
      for (int i = 0; i <= 9; ++i) {
        keys[KEY_ZERO + i] = static_cast<ImGuiKey>(ImGuiKey_0 + i);
        keys[KEY_KP_0 + i] = static_cast<ImGuiKey>(ImGuiKey_Keypad0 + i);
      }
      for (int i = 0; i < 26; ++i) keys[KEY_A + i] = static_cast<ImGuiKey>(ImGuiKey_A + i);
      for (int i = 0; i < 12; ++i) keys[KEY_F1 + i] = static_cast<ImGuiKey>(ImGuiKey_F1 + i);
    }
  };
  static const Table table;  // constant once built; C++ builds it once, thread-safely
  return key >= 0 && key < kKeyCount ? table.keys[key] : ImGuiKey_None;
}

// Left, right, middle, forward, back as raylib names GLFW's buttons.
int ImGui_ImplRaylib_MouseButtonToImGui(int button) {
  switch (button) {
    case MOUSE_BUTTON_LEFT: return 0;
    case MOUSE_BUTTON_RIGHT: return 1;
    case MOUSE_BUTTON_MIDDLE: return 2;
    case MOUSE_BUTTON_FORWARD: return 3;
    case MOUSE_BUTTON_BACK: return 4;
    default: return -1;
  }
}

void ImGui_ImplRaylib_AddInputEvents(ImGuiIO& io, const ImGui_ImplRaylib_InputSnapshot& input,
                                     ImGui_ImplRaylib_FocusAndModifiers& sent) {
  if (input.held.focused != sent.focused) {
    io.AddFocusEvent(input.held.focused);
    sent.focused = input.held.focused;
  }

  struct Modifier { bool held; bool* sent; ImGuiKey key; };
  const Modifier modifiers[] = {
      {input.held.ctrl, &sent.ctrl, ImGuiMod_Ctrl},
      {input.held.shift, &sent.shift, ImGuiMod_Shift},
      {input.held.alt, &sent.alt, ImGuiMod_Alt},
      {input.held.super, &sent.super, ImGuiMod_Super},
  };
  for (const Modifier& m : modifiers) {
    if (m.held == *m.sent) continue;
    io.AddKeyEvent(m.key, m.held);
    *m.sent = m.held;
  }

  for (const ImGui_ImplRaylib_KeyChange& change : input.keys) {
    const ImGuiKey key = ImGui_ImplRaylib_KeyToImGuiKey(change.key);
    if (key != ImGuiKey_None) io.AddKeyEvent(key, change.down);
  }

  // Text goes only where ImGui wants the keyboard (a focused field, as of the
  // last frame); otherwise the characters are dropped, as raylib would drop them.
  if (io.WantCaptureKeyboard) {
    for (const unsigned c : input.characters) io.AddInputCharacter(c);
  }

  // Each button at the place it changed, then the pointer where it is now:
  // ImGui handles a move that follows a button change in the next frame, so a
  // press and a quick move away within one frame still press what was under it.
  for (const ImGui_ImplRaylib_MouseButtonEvent& event : input.mouseButtons) {
    const int button = ImGui_ImplRaylib_MouseButtonToImGui(event.button);
    if (button < 0) continue;
    if (event.hasPosition && !io.WantSetMousePos) io.AddMousePosEvent(event.x, event.y);
    io.AddMouseButtonEvent(button, event.down);
  }
  if (!io.WantSetMousePos) io.AddMousePosEvent(input.mouseX, input.mouseY);
  io.AddMouseWheelEvent(input.wheelX, input.wheelY);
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

}  // namespace launcher
