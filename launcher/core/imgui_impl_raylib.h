// Dear ImGui platform and renderer backend on raylib ("imgui_impl_raylib").
// The program owns the ImGui context and the fonts. Order of calls:
// ImGui::CreateContext, Init, (theme, fonts), then per frame NewFrame,
// ProcessInput, ImGui::NewFrame, ..., EndFrame; at exit Shutdown, then
// ImGui::DestroyContext.
#pragma once

#include <vector>

#include "imgui.h"

struct ImDrawData;

namespace launcher {

// Installs the backend on the current context: flags, clipboard.
void ImGui_ImplRaylib_Init();
// Removes exactly what Init installed and destroys the textures.
void ImGui_ImplRaylib_Shutdown();
// A mouse button as the window library reported it (GLFW's button number),
// queued for the next ProcessInput with the pointer's place at that moment
// (raylib's callbacks have followed the pointer up to this event); the
// program's window callback calls it after raylib's. Ignored without the backend.
void ImGui_ImplRaylib_OnMouseButton(int button, bool down);
// Display size, framebuffer scale, time step and mouse cursor for the frame.
void ImGui_ImplRaylib_NewFrame(float frameTime);
// Reads the frame's input from raylib and queues it in ImGui (AddInputEvents below).
void ImGui_ImplRaylib_ProcessInput();
// Finishes the ImGui frame and renders its draw data.
void ImGui_ImplRaylib_EndFrame();
// Handles texture requests and draws the lists through rlgl (part of EndFrame).
void ImGui_ImplRaylib_RenderDrawData(ImDrawData* drawData);

// ---------------------------------------------------------------------------
// Input translation without a window: ProcessInput is a snapshot read from
// raylib handed to AddInputEvents, which the tests call with their own.
// ---------------------------------------------------------------------------
struct ImGui_ImplRaylib_KeyChange {
  int key = 0;        // raylib key code
  bool down = false;  // pressed (true) or released this frame
};
struct ImGui_ImplRaylib_MouseButtonEvent {
  int button = 0;     // GLFW's button number, which raylib's MOUSE_BUTTON_* names
  bool down = false;
  bool hasPosition = false;  // where the pointer was when the button changed
  float x = 0.0f, y = 0.0f;
};
struct ImGui_ImplRaylib_FocusAndModifiers {
  bool focused = true;  // as ImGui starts
  bool ctrl = false, shift = false, alt = false, super = false;  // either side held
};
struct ImGui_ImplRaylib_InputSnapshot {
  ImGui_ImplRaylib_FocusAndModifiers held;
  std::vector<ImGui_ImplRaylib_KeyChange> keys;                 // by ascending key code
  std::vector<unsigned> characters;                             // typed text, in order
  float mouseX = 0.0f, mouseY = 0.0f;
  std::vector<ImGui_ImplRaylib_MouseButtonEvent> mouseButtons;  // in the order GLFW reported them
  float wheelX = 0.0f, wheelY = 0.0f;
};

// raylib key code to ImGuiKey; ImGuiKey_None for codes ImGui has no key for.
ImGuiKey ImGui_ImplRaylib_KeyToImGuiKey(int key);
// GLFW's mouse button number to ImGui's; -1 for buttons we do not pass on.
int ImGui_ImplRaylib_MouseButtonToImGui(int button);
// Queues the snapshot in io; focus and modifiers only where they differ from `sent`, which it updates.
void ImGui_ImplRaylib_AddInputEvents(ImGuiIO& io, const ImGui_ImplRaylib_InputSnapshot& input,
                                     ImGui_ImplRaylib_FocusAndModifiers& sent);

}  // namespace launcher
