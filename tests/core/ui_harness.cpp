// In-process UI harness.
#include "ui_harness.h"

#include "imgui_internal.h"
#include "pages/home_screen.h"
#include "widgets/ui.h"

using namespace launcher;

// The new context is made current before the theme and fonts are applied, so they land in this
// harness's context and not in another live one.
UiHarness::UiHarness(float uiScale, ImVec2 displaySize) {
  context_ = ImGui::CreateContext();
  ImGui::SetCurrentContext(context_);
  state.uiScale = uiScale;
  ui::applyTheme(uiScale);
  // The program's fonts through the program's function, at the DPI of a plain X server.
  records.fonts = ui::loadFonts(1.0f, false);

  // No backend without a window: we declare what the launcher's backend declares
  // for the gamepad and textures, and markTextures plays its texture part.
  ImGuiIO& io = ImGui::GetIO();
  io.BackendFlags |= ImGuiBackendFlags_HasGamepad | ImGuiBackendFlags_RendererHasTextures;
  io.DisplaySize = displaySize;
  // A fixed 1/60 s per frame makes time a count of frames: 30 frames of hover are 0.5 s for
  // tooltip delays.
  io.DeltaTime = 1.0f / 60.0f;
  // With these facts set, drawHomeScreen sees a built game with its build script present.
  facts.gameBuilt = true;
  facts.buildScriptPresent = true;
  recorder_ = std::make_unique<ui_hooks::Recorder>(context_);
}

UiHarness::~UiHarness() {
  // The recorder is dropped before the context it was given.
  recorder_.reset();
  ImGui::DestroyContext(context_);
}

// Answers texture requests as a renderer would. New textures get ID 1 and status OK, updates
// become OK, and textures to destroy lose their ID and are marked destroyed.
void UiHarness::markTextures() {
  for (ImTextureData* tex : ImGui::GetPlatformIO().Textures) {
    if (tex->Status == ImTextureStatus_WantCreate) {
      tex->SetTexID(static_cast<ImTextureID>(1));
      tex->SetStatus(ImTextureStatus_OK);
    } else if (tex->Status == ImTextureStatus_WantUpdates) {
      tex->SetStatus(ImTextureStatus_OK);
    } else if (tex->Status == ImTextureStatus_WantDestroy) {
      tex->SetTexID(ImTextureID_Invalid);
      tex->SetStatus(ImTextureStatus_Destroyed);
    }
  }
}

void UiHarness::frame(const std::function<void()>& draw) {
  ImGui::SetCurrentContext(context_);
  // applyInputSupplements reads the pad edges and taps set by pressPad, pressStart or
  // pressShoulder before they are cleared below, so each press counts for exactly one frame.
  applyInputSupplements(state, input);
  input.taps.clear();
  GamepadSnapshot& pad = input.pad;
  for (int b = 0; b < kPadButtonCount; ++b) pad.pressed[b] = pad.released[b] = false;
  pad.lbPressed = pad.rbPressed = pad.startPressed = false;

  ImGui::NewFrame();
  // A null draw falls back to the home screen, which is how pressPad and the other calls without a
  // draw function render.
  if (draw) draw();
  else drawHomeScreen(state, records, facts);
  ImGui::Render();
  // Runs after Render, so the textures requested this frame are settled before the next NewFrame.
  markTextures();
}

const ui_hooks::Item* UiHarness::find(const std::string& label) const {
  for (const ui_hooks::Item& item : ui_hooks::lastFrameItems()) {
    if (item.label == label) return &item;
  }
  return nullptr;
}

const ui_hooks::Item* UiHarness::findContaining(const std::string& part) const {
  for (const ui_hooks::Item& item : ui_hooks::lastFrameItems()) {
    if (item.label.find(part) != std::string::npos) return &item;
  }
  return nullptr;
}

bool UiHarness::click(const std::string& label) { return click(label, nullptr); }

bool UiHarness::click(const std::string& label, const std::function<void()>& draw) {
  const ui_hooks::Item* item = find(label);
  // find() can return an item without a rectangle; such an item cannot be clicked.
  if (!item || !item->hasRect) return false;
  const ImVec2 centre((item->min.x + item->max.x) / 2, (item->min.y + item->max.y) / 2);
  ImGuiIO& io = ImGui::GetIO();
  io.AddMousePosEvent(centre.x, centre.y);
  frame(draw);
  io.AddMouseButtonEvent(0, true);
  frame(draw);
  io.AddMouseButtonEvent(0, false);
  frame(draw);
  return true;
}

void UiHarness::pressPad(PadButton button) {
  input.pad.available = true;
  input.pad.pressed[button] = true;
  frame();
  // Set after the first frame has cleared pressed, so the release lands in the second frame on its
  // own.
  input.pad.released[button] = true;
  frame();
}

void UiHarness::pressStart() {
  input.pad.available = true;
  input.pad.startPressed = true;
  frame();
}

void UiHarness::pressShoulder(bool right) {
  input.pad.available = true;
  (right ? input.pad.rbPressed : input.pad.lbPressed) = true;
  frame();
}

ImGuiID UiHarness::navId() const { return context_->NavId; }

bool UiHarness::navCursorVisible() const { return context_->NavCursorVisible; }

float UiHarness::windowScrollY(const char* window) const {
  ImGuiWindow* w = ImGui::FindWindowByName(window);
  // -1 when no window of that name has been created.
  return w ? w->Scroll.y : -1.0f;
}

bool UiHarness::popupOpen(const char* name) const {
  // A modal popup's window carries the popup's name.
  for (const ImGuiPopupData& popup : context_->OpenPopupStack) {
    // Popups whose window is not yet made are skipped; only the window's name is compared.
    if (popup.Window && std::string(popup.Window->Name) == name) return true;
  }
  return false;
}
