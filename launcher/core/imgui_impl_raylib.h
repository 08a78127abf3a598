// Dear ImGui platform and renderer backend on raylib ("imgui_impl_raylib").
// Called by the frame loop only, in this order: BeginInit, (theme and fonts),
// EndInit, then per frame NewFrame, ProcessInput, ImGui::NewFrame, ..., EndFrame,
// and Shutdown at exit.
#pragma once

// Creates the ImGui context, the key map and the built-in default font.
void ImGui_ImplRaylib_BeginInit();
// Merges the icon font into the last font added, declares the backend's
// capabilities and installs the clipboard callbacks.
void ImGui_ImplRaylib_EndInit();
// Display size, framebuffer scale, time step and mouse cursor for the frame.
void ImGui_ImplRaylib_NewFrame(float frameTime);
// Focus, modifiers, keys, typed text and mouse into ImGui's input queue.
void ImGui_ImplRaylib_ProcessInput();
// Finishes the ImGui frame and renders its draw data.
void ImGui_ImplRaylib_EndFrame();
// Destroys the textures, the backend data and the ImGui context.
void ImGui_ImplRaylib_Shutdown();

// The font steps of initialisation with the DPI values given, so the UI tests
// build the same fonts without a window.
void ImGui_ImplRaylib_AddDefaultFont(float dpiScale, bool highDpiMode);
void ImGui_ImplRaylib_MergeIconFont(float dpiScale, bool highDpiMode);

struct ImDrawData;
// Handles texture requests and draws the lists through rlgl (part of EndFrame).
void ImGui_ImplRaylib_RenderDrawData(ImDrawData* drawData);
