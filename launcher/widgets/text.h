// Text every screen draws the same way: one line or a wrapped paragraph in a
// colour of the theme. The text is never a format string, so names, codes,
// paths and statuses from outside can go straight in.
#pragma once

#include <string_view>

#include "imgui.h"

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

}  // namespace ui
