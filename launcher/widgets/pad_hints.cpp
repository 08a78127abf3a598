// Pad hints: sizes and drawing. Every length is a fraction of the font size,
// so the hints grow with the UI scale.
#include "widgets/pad_hints.h"

#include <algorithm>
#include <cmath>

#include "widgets/ui.h"

namespace launcher::ui {

namespace {

constexpr const char* kHintGap = "     ";  // between two hints in words
constexpr float kGlyphGap = 0.35f;        // between a picture and its words, in font sizes
constexpr float kHintSpace = 1.3f;        // between two hints, in font sizes
constexpr float kPillPadding = 0.35f;     // inside a pill, each side, in font sizes

// The pad makers' own colours of the face symbols, a little softened for the dark theme.
constexpr ImU32 kXboxColour[4] = {IM_COL32(110, 200, 90, 255), IM_COL32(235, 90, 80, 255),
                                  IM_COL32(90, 150, 240, 255), IM_COL32(240, 200, 70, 255)};
constexpr ImU32 kPlayStationSymbol[4] = {IM_COL32(130, 175, 240, 255), IM_COL32(240, 110, 110, 255),
                                         IM_COL32(230, 140, 205, 255), IM_COL32(90, 205, 165, 255)};
constexpr ImU32 kButtonFill = IM_COL32(58, 66, 76, 255);
constexpr ImU32 kButtonLetter = IM_COL32(225, 230, 235, 255);
constexpr ImU32 kDarkLetter = IM_COL32(18, 22, 26, 255);

bool isFace(PadControl control) { return control <= PadControl::Fourth; }

float glyphHeight() { return std::round(ImGui::GetFontSize() * 1.15f); }

// The words inside the pills of a shoulders or Start hint: "LB", "RB"; "+".
std::vector<std::string> pillWords(PadKind kind, PadControl control) {
  const std::string name = padControlName(kind, control);
  std::vector<std::string> words;
  size_t start = 0;
  while (start <= name.size()) {
    const size_t end = std::min(name.find(" / ", start), name.size());
    words.push_back(name.substr(start, end - start));
    start = end + 3;
  }
  return words;
}

float pillWidth(const std::string& word) {
  const float fs = ImGui::GetFontSize();
  return std::max(ImGui::CalcTextSize(word.c_str()).x + 2 * kPillPadding * fs, glyphHeight());
}

float glyphWidth(PadKind kind, PadControl control) {
  if (isFace(control)) return glyphHeight();
  float width = 0;
  for (const std::string& word : pillWords(kind, control)) {
    width += (width > 0 ? 0.2f * ImGui::GetFontSize() : 0.0f) + pillWidth(word);
  }
  return width;
}

void centredText(ImDrawList* draw, ImVec2 centre, const char* text, ImU32 colour) {
  const ImVec2 size = ImGui::CalcTextSize(text);
  draw->AddText(ImVec2(std::round(centre.x - size.x / 2), std::round(centre.y - size.y / 2)), colour, text);
}

// The PlayStation's symbols as shapes, since no font we ship has them.
void drawSymbol(ImDrawList* draw, ImVec2 c, float r, PadControl control) {
  const ImU32 colour = kPlayStationSymbol[static_cast<int>(control)];
  const float t = std::max(1.0f, 0.16f * r);
  const float s = 0.45f * r;
  switch (control) {
    case PadControl::Confirm:  // cross
      draw->AddLine(ImVec2(c.x - s, c.y - s), ImVec2(c.x + s, c.y + s), colour, t);
      draw->AddLine(ImVec2(c.x - s, c.y + s), ImVec2(c.x + s, c.y - s), colour, t);
      break;
    case PadControl::Back: draw->AddCircle(c, 0.5f * r, colour, 0, t); break;
    case PadControl::Third: draw->AddRect(ImVec2(c.x - s, c.y - s), ImVec2(c.x + s, c.y + s), colour, 0, 0, t); break;
    default: {  // triangle, point up, its centre a little low so it looks centred
      const float k = 0.58f * r;
      draw->AddTriangle(ImVec2(c.x, c.y - k), ImVec2(c.x + 0.866f * k, c.y + 0.5f * k + 0.1f * r),
                        ImVec2(c.x - 0.866f * k, c.y + 0.5f * k + 0.1f * r), colour, t);
      break;
    }
  }
}

// One control's picture with its top left at `pos`; returns its width.
float drawGlyph(ImDrawList* draw, ImVec2 pos, PadKind kind, PadControl control) {
  const float h = glyphHeight();
  if (isFace(control)) {
    const float r = h / 2;
    const ImVec2 c(pos.x + r, pos.y + r);
    // Xbox-style: the letter dark on a disc of its colour, which reads at any
    // size; the others: the letter or symbol on a grey disc.
    const bool xbox = kind == PadKind::Xbox;
    draw->AddCircleFilled(c, r, xbox ? kXboxColour[static_cast<int>(control)] : kButtonFill);
    if (kind == PadKind::PlayStation) drawSymbol(draw, c, r, control);
    else centredText(draw, c, padControlName(kind, control), xbox ? kDarkLetter : kButtonLetter);
    return h;
  }
  float x = pos.x;
  for (const std::string& word : pillWords(kind, control)) {
    if (x > pos.x) x += 0.2f * ImGui::GetFontSize();
    const float w = pillWidth(word);
    draw->AddRectFilled(ImVec2(x, pos.y), ImVec2(x + w, pos.y + h), kButtonFill, h * 0.3f);
    centredText(draw, ImVec2(x + w / 2, pos.y + h / 2), word.c_str(), kButtonLetter);
    x += w;
  }
  return x - pos.x;
}

}  // namespace

std::string padHintsText(PadKind kind, const PadHints& hints) {
  std::string text;
  for (const PadHint& hint : hints) {
    if (!text.empty()) text += kHintGap;
    text += padControlName(kind, hint.control);
    text += "  ";
    text += hint.text;
  }
  return text;
}

ImVec2 padHintsSize(PadKind kind, const PadHints& hints) {
  const float fs = ImGui::GetFontSize();
  float width = 0;
  for (const PadHint& hint : hints) {
    if (width > 0) width += kHintSpace * fs;
    width += glyphWidth(kind, hint.control) + kGlyphGap * fs + ImGui::CalcTextSize(hint.text).x;
  }
  return ImVec2(width, std::max(glyphHeight(), ImGui::GetTextLineHeight()));
}

void drawPadHints(ImDrawList* draw, ImVec2 pos, PadKind kind, const PadHints& hints, ImU32 textColour) {
  const float fs = ImGui::GetFontSize();
  const float h = std::max(glyphHeight(), ImGui::GetTextLineHeight());
  float x = pos.x;
  for (const PadHint& hint : hints) {
    if (x > pos.x) x += kHintSpace * fs;
    x += drawGlyph(draw, ImVec2(x, pos.y + (h - glyphHeight()) / 2), kind, hint.control) + kGlyphGap * fs;
    draw->AddText(ImVec2(x, pos.y + (h - ImGui::GetTextLineHeight()) / 2), textColour, hint.text);
    x += ImGui::CalcTextSize(hint.text).x;
  }
  ImGui::LogText("%s", (padHintsText(kind, hints) + "\n").c_str());
}

void padHintLine(PadKind kind, const PadHints& hints, float right) {
  const ImVec2 size = padHintsSize(kind, hints);
  ImVec2 pos = ImGui::GetCursorScreenPos();
  if (right > 0 && right - size.x > pos.x) pos.x = right - size.x;
  ImGui::SetCursorScreenPos(pos);
  drawPadHints(ImGui::GetWindowDrawList(), pos, kind, hints, ImGui::GetColorU32(kMutedGrey));
  ImGui::Dummy(size);
}

}  // namespace launcher::ui
