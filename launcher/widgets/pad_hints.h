// Button hints drawn for the pad in the player's hands: each control as a small
// picture of the button (a disc with its letter, the PlayStation's cross,
// circle, square and triangle drawn as shapes, a pill for the shoulders and
// Start) followed by what it does. The line is also written to Dear ImGui's
// text log in words ("A  select     B  back"), as the tests read a frame.
#pragma once

#include <string>
#include <vector>

#include "imgui.h"
#include "state/gamepad.h"

namespace launcher::ui {

struct PadHint {
  PadControl control;
  const char* text;  // what the control does, in the player's language
};
using PadHints = std::vector<PadHint>;

// The hints in words: "A  select     B  back", "Cross  select     Circle  back".
std::string padHintsText(PadKind kind, const PadHints& hints);

// The size the hints take at the current font.
ImVec2 padHintsSize(PadKind kind, const PadHints& hints);

// Draws the hints with their top left at `pos`, the words in `textColour`.
void drawPadHints(ImDrawList* draw, ImVec2 pos, PadKind kind, const PadHints& hints, ImU32 textColour);

// The hints as one item at the cursor, in the muted colour, ending at `right`
// (a screen x) when it is given and there is room.
void padHintLine(PadKind kind, const PadHints& hints, float right = 0.0f);

}  // namespace launcher::ui
