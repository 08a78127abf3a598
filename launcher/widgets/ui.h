// The UI layer every screen shares: the dark green-accented theme, the fonts
// and the row helpers of the settings pages (text helpers: widgets/text.h).
#pragma once

#include "imgui.h"

namespace launcher {

namespace ui {

// Named colours used directly by the screens.
inline constexpr ImVec4 kAccent{0.33f, 0.78f, 0.36f, 1.0f};
inline constexpr ImVec4 kAccentHovered{0.40f, 0.86f, 0.42f, 1.0f};
inline constexpr ImVec4 kAccentActive{0.26f, 0.66f, 0.29f, 1.0f};
inline constexpr ImVec4 kAmber{0.98f, 0.72f, 0.30f, 1.0f};
inline constexpr ImVec4 kMutedGrey{0.62f, 0.66f, 0.70f, 1.0f};  // also the theme's TextDisabled
inline constexpr ImVec4 kTextOnAccent{0.04f, 0.10f, 0.05f, 1.0f};
inline constexpr unsigned char kClearColour[3] = {22, 25, 29};

inline constexpr float kBaseFontSize = 17.0f;
// The icons' size beside the body font's kBaseFontSize, at every scale.
inline constexpr float kIconFontSize = 11.0f;

// Dark preset with our sizes and colours, every size scaled by uiScale and the
// fonts by the same factor; keyboard and gamepad navigation on; no ini file.
// Called again between frames with a new scale, it replaces the old one; the
// font atlas stays as it is (Dear ImGui bakes the new sizes as they are drawn).
void applyTheme(float uiScale);

struct Fonts {
  ImFont* heading = nullptr;  // Roboto Medium
  ImFont* body = nullptr;     // Open Sans with the icons merged in; the default font
};
// Loads every font into the current context's atlas from the embedded data (the
// atlas does not own it): ImGui's built-in font, the two text fonts, the icons.
// dpiScale (the window's DPI factor) and highDpiMode (raylib's high-DPI flag)
// size the built-in font; the text fonts keep kBaseFontSize and the icons
// kIconFontSize, and follow the UI scale through applyTheme.
// The caller keeps the fonts (the program in its page records).
Fonts loadFonts(float dpiScale, bool highDpiMode);

// Two-column rows of the settings pages.
void sectionHeader(const char* text);
void settingRow(const char* label);
void helpText(const char* text);
float valueColumn();  // x of the value column: 11 font sizes

// Between two buttons of a row: the next button (its label given) goes on the
// same line when it fits in the room left there, else on a new line that
// starts at `lineStartX` (a cursor x, like valueColumn()), so a row of long
// labels wraps instead of running out of its window.
void sameLineOrWrap(const char* nextLabel, float lineStartX);

}  // namespace ui

}  // namespace launcher
