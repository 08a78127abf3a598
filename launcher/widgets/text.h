// Text every screen draws the same way: one line or a wrapped paragraph in a
// colour of the theme, or a text fitted into a box of a few lines that keeps
// the whole in a tooltip. The text is never a format string, so names, codes,
// paths and statuses from outside can go straight in.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "imgui.h"

namespace launcher {

namespace ui {

// One line in `colour`, not wrapped.
void colouredText(const ImVec4& colour, std::string_view text);
// A paragraph in `colour`, wrapped at window-local x `wrapAt`; 0 wraps at the
// right edge of the window (or of the table column).
void colouredTextWrapped(const ImVec4& colour, std::string_view text, float wrapAt = 0.0f);

// The same in the muted grey of remarks: a hint beside a value, a version, a
// status line, an empty list.
void mutedText(std::string_view text);
void mutedTextWrapped(std::string_view text);

// A text laid out in at most maxLines lines of at most `width`: words wrap, a
// word longer than a line is broken, and when the text does not fit the last
// line ends in "..." (shortened). Line breaks and tabs count as spaces.
struct FittedText {
  std::vector<std::string> lines;
  bool shortened = false;
};
using MeasureText = std::function<float(std::string_view)>;
FittedText fitText(std::string_view text, float width, int maxLines, const MeasureText& measure);
// The same, measured in the current font.
FittedText fitText(std::string_view text, float width, int maxLines);

// Draws the fitted lines in `colour`. When they were shortened they become one
// item named `id` that the mouse and keyboard or gamepad navigation can reach,
// and while it is hovered or has the navigation focus a tooltip shows the
// whole text.
void fittedText(const ImVec4& colour, std::string_view whole, const FittedText& fit, const char* id);

// The game's input delay slider, 1 to 10 frames, its value written in the
// player's language with the plural form the number takes.
bool inputDelaySlider(const char* id, int32_t& frames);

}  // namespace ui

}  // namespace launcher
