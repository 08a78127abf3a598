// What of a drawn frame asks for another (see ui_activity.h).
#include "core/ui_activity.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "imgui.h"
#include "imgui_internal.h"  // the text field's blink timer
#include "raylib.h"

namespace launcher {

namespace {

// FNV-1a over 64-bit words, the tail byte by byte; fast enough for the few
// hundred kilobytes of a frame and sensitive to any changed byte.
struct Digest {
  uint64_t hash = 14695981039346656037ull;
  void add(const void* data, size_t bytes) {
    const auto* p = static_cast<const unsigned char*>(data);
    size_t i = 0;
    for (; i + 8 <= bytes; i += 8) {
      uint64_t word = 0;
      std::memcpy(&word, p + i, 8);
      mix(word);
    }
    for (; i < bytes; ++i) mix(p[i]);
  }
  void mix(uint64_t value) { hash = (hash ^ value) * 1099511628211ull; }
};

constexpr float kStickDeadZone = 0.25f;  // as the launcher's own gamepad mapping

}  // namespace

uint64_t drawDataDigest(const ImDrawData* drawData) {
  Digest d;
  if (!drawData || !drawData->Valid) return d.hash;
  d.add(&drawData->DisplaySize, sizeof drawData->DisplaySize);
  for (const ImDrawList* list : drawData->CmdLists) {
    d.add(list->VtxBuffer.Data, static_cast<size_t>(list->VtxBuffer.Size) * sizeof(ImDrawVert));
    d.add(list->IdxBuffer.Data, static_cast<size_t>(list->IdxBuffer.Size) * sizeof(ImDrawIdx));
    for (const ImDrawCmd& cmd : list->CmdBuffer) {
      d.add(&cmd.ClipRect, sizeof cmd.ClipRect);
      // The texture by its record (not yet uploaded before the frame is
      // rendered) and by the renderer's name for it once it is.
      d.mix(reinterpret_cast<uintptr_t>(cmd.TexRef._TexData));
      d.mix(static_cast<uint64_t>(cmd.TexRef.GetTexID()));
      d.mix(cmd.ElemCount);
      d.mix(cmd.IdxOffset);
    }
  }
  // A texture still to be uploaded or destroyed is work for one more frame.
  if (drawData->Textures) {
    for (const ImTextureData* tex : *drawData->Textures) d.mix(static_cast<uint64_t>(tex->Status));
  }
  return d.hash;
}

bool texturesPending(const ImDrawData* drawData) {
  if (!drawData || !drawData->Textures) return false;
  for (const ImTextureData* tex : *drawData->Textures) {
    if (tex->Status != ImTextureStatus_OK && tex->Status != ImTextureStatus_Destroyed) return true;
  }
  return false;
}

bool textCursorTimer(float& cursorAnim) {
  const ImGuiContext* g = ImGui::GetCurrentContext();
  if (!g || g->ActiveId == 0 || g->InputTextState.ID != g->ActiveId) return false;
  if (!g->IO.ConfigInputTextCursorBlink) return false;
  cursorAnim = g->InputTextState.CursorAnim;
  return true;
}

bool gamepadNews(bool& wasAvailable) {
  // Every pad counts: the launcher reads the one that gave input last (ui_input.h).
  constexpr int kMaxPads = 4;  // raylib's MAX_GAMEPADS
  bool available = false;
  for (int pad = 0; pad < kMaxPads; ++pad) available = available || IsGamepadAvailable(pad);
  if (available != wasAvailable) {
    wasAvailable = available;
    return true;
  }
  if (!available) return false;
  const int axes[] = {GAMEPAD_AXIS_LEFT_X, GAMEPAD_AXIS_LEFT_Y, GAMEPAD_AXIS_RIGHT_Y};
  for (int pad = 0; pad < kMaxPads; ++pad) {
    if (!IsGamepadAvailable(pad)) continue;
    for (int b = GAMEPAD_BUTTON_LEFT_FACE_UP; b <= GAMEPAD_BUTTON_RIGHT_THUMB; ++b) {
      if (IsGamepadButtonDown(pad, b) || IsGamepadButtonReleased(pad, b)) return true;
    }
    for (const int axis : axes) {
      if (std::fabs(GetGamepadAxisMovement(pad, axis)) > kStickDeadZone) return true;
    }
  }
  return false;
}

}  // namespace launcher
