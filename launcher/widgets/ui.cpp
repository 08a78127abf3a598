// Theme, fonts and row helpers.
#include "widgets/ui.h"

#include <cfloat>
#include <cmath>

#include "assets/assets.h"
#include "widgets/text.h"

namespace launcher {

namespace ui {

void applyTheme(float uiScale) {
  // From ImGui's own defaults each time, so that a new scale (the window went to
  // a monitor with another one) replaces the old instead of multiplying it.
  ImGuiStyle& style = ImGui::GetStyle();
  style = ImGuiStyle();
  ImGui::StyleColorsDark();
  style.WindowPadding = ImVec2(20, 16);
  style.WindowRounding = 0;
  style.ChildRounding = 8;
  style.PopupRounding = 6;
  style.FramePadding = ImVec2(10, 6);
  style.FrameRounding = 6;
  style.ItemSpacing = ImVec2(10, 8);
  style.ScrollbarSize = 12;
  style.GrabRounding = 6;
  style.TabRounding = 6;

  ImVec4* c = style.Colors;
  c[ImGuiCol_TextDisabled] = kMutedGrey;
  c[ImGuiCol_WindowBg] = ImVec4(0.086f, 0.098f, 0.114f, 1);
  c[ImGuiCol_ChildBg] = ImVec4(0.118f, 0.133f, 0.153f, 1);
  c[ImGuiCol_PopupBg] = ImVec4(0.118f, 0.133f, 0.153f, 0.98f);
  c[ImGuiCol_Border] = ImVec4(1, 1, 1, 0.07f);
  c[ImGuiCol_FrameBg] = ImVec4(0.17f, 0.19f, 0.22f, 1);
  c[ImGuiCol_FrameBgHovered] = ImVec4(0.22f, 0.25f, 0.29f, 1);
  c[ImGuiCol_FrameBgActive] = ImVec4(0.25f, 0.29f, 0.33f, 1);
  c[ImGuiCol_CheckMark] = kAccent;
  c[ImGuiCol_SliderGrab] = kAccent;
  c[ImGuiCol_SliderGrabActive] = kAccentHovered;
  c[ImGuiCol_Button] = ImVec4(0.19f, 0.22f, 0.25f, 1);
  c[ImGuiCol_ButtonHovered] = ImVec4(0.25f, 0.29f, 0.33f, 1);
  c[ImGuiCol_ButtonActive] = ImVec4(0.29f, 0.33f, 0.38f, 1);
  c[ImGuiCol_Header] = ImVec4(0.20f, 0.36f, 0.22f, 1);
  c[ImGuiCol_HeaderHovered] = ImVec4(0.24f, 0.44f, 0.26f, 1);
  c[ImGuiCol_HeaderActive] = ImVec4(0.28f, 0.52f, 0.30f, 1);
  c[ImGuiCol_Separator] = ImVec4(1, 1, 1, 0.08f);
  c[ImGuiCol_TabHovered] = ImVec4(0.24f, 0.44f, 0.26f, 1);
  c[ImGuiCol_Tab] = ImVec4(0.14f, 0.16f, 0.18f, 1);
  c[ImGuiCol_TabSelected] = ImVec4(0.20f, 0.38f, 0.22f, 1);
  c[ImGuiCol_TabSelectedOverline] = kAccent;
  c[ImGuiCol_TableHeaderBg] = ImVec4(0.14f, 0.16f, 0.18f, 1);
  c[ImGuiCol_TableRowBgAlt] = ImVec4(1, 1, 1, 0.025f);
  c[ImGuiCol_NavCursor] = kAccentHovered;

  style.ScaleAllSizes(uiScale);
  style.FontSizeBase = kBaseFontSize;
  style.FontScaleDpi = uiScale;

  ImGuiIO& io = ImGui::GetIO();
  io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard | ImGuiConfigFlags_NavEnableGamepad;
  io.IniFilename = nullptr;
}

namespace {

// Dear ImGui's built-in font has always come first in the atlas; we keep it
// there so that the atlas, and every picture drawn from it, stays as it was.
void addBuiltInFont(ImGuiIO& io, float dpiScale, bool highDpiMode) {
  ImFontConfig config;
  config.SizePixels = highDpiMode ? 13.0f : std::ceil(13.0f * dpiScale);
  config.PixelSnapH = true;
  config.RasterizerMultiply = dpiScale;
  io.Fonts->AddFontDefault(&config);
}

// Font Awesome's icons, merged into the last font added (the body font), so
// that a label mixes text and icons without a font change. Dear ImGui sizes a
// merged font by its size relative to the font it joins and then scales both
// with style.FontScaleDpi, so the icons get their 11 px at scale 1 only: sized
// by the DPI factor as well, they would grow twice as the scale does.
void mergeIconFont(ImGuiIO& io, float dpiScale) {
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
  io.Fonts->AddFontFromMemoryTTF(const_cast<unsigned char*>(qln_font_icons), static_cast<int>(qln_font_icons_size),
                                 kIconFontSize, &icons, iconRanges);
}

}  // namespace

Fonts loadFonts(float dpiScale, bool highDpiMode) {
  ImGuiIO& io = ImGui::GetIO();
  addBuiltInFont(io, dpiScale, highDpiMode);
  ImFontConfig config;
  config.FontDataOwnedByAtlas = false;
  Fonts fonts;
  fonts.heading = io.Fonts->AddFontFromMemoryTTF(const_cast<unsigned char*>(qln_font_heading),
                                                 static_cast<int>(qln_font_heading_size), kBaseFontSize, &config);
  fonts.body = io.Fonts->AddFontFromMemoryTTF(const_cast<unsigned char*>(qln_font_body),
                                              static_cast<int>(qln_font_body_size), kBaseFontSize, &config);
  io.FontDefault = fonts.body;
  mergeIconFont(io, dpiScale);
  return fonts;
}

float valueColumn() { return 11.0f * ImGui::GetFontSize(); }

void sectionHeader(const char* text) {
  ImGui::Spacing();
  colouredText(kAccent, text);
  ImGui::Separator();
  ImGui::Spacing();
}

void settingRow(const char* label) {
  ImGui::AlignTextToFramePadding();
  // A label longer than its column wraps inside it, beside the value.
  ImGui::PushTextWrapPos(valueColumn() - ImGui::GetStyle().ItemSpacing.x);
  ImGui::TextUnformatted(label);
  ImGui::PopTextWrapPos();
  ImGui::SameLine(valueColumn());
  const float available = ImGui::GetContentRegionAvail().x;
  const float widest = 22.0f * ImGui::GetFontSize();
  ImGui::SetNextItemWidth(available < widest ? available : widest);
}

void sameLineOrWrap(const char* nextLabel, float lineStartX) {
  const float width = ImGui::CalcTextSize(nextLabel, nullptr, true).x + 2 * ImGui::GetStyle().FramePadding.x;
  ImGui::SameLine();
  if (ImGui::GetContentRegionAvail().x >= width) return;
  ImGui::NewLine();
  ImGui::SetCursorPosX(lineStartX);
}

void helpText(const char* text) {
  ImGui::SetCursorPosX(valueColumn());
  mutedTextWrapped(text);
  ImGui::Spacing();
}

}  // namespace ui

}  // namespace launcher
