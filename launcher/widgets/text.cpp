// Coloured and muted text, one line, wrapped, or fitted into a few lines.
#include "widgets/text.h"

#include <algorithm>

#include "base/translate.h"
#include "widgets/ui.h"

namespace launcher {

namespace ui {
namespace {

constexpr std::string_view kEllipsis = "...";

// Offsets at which a UTF-8 text may be cut: after each whole code point.
std::vector<size_t> cutPoints(std::string_view text) {
  std::vector<size_t> cuts;
  for (size_t i = 1; i <= text.size(); ++i) {
    if (i == text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) cuts.push_back(i);
  }
  return cuts;
}

// The longest prefix of text that, followed by suffix, is at most width wide
// (measured widths grow with the prefix): its length, 0 when none fits.
size_t longestFitting(std::string_view text, std::string_view suffix, float width, const MeasureText& measure) {
  const std::vector<size_t> cuts = cutPoints(text);
  size_t lo = 0, hi = cuts.size();  // cuts[0..lo) fit, cuts[hi..) do not
  while (lo < hi) {
    const size_t mid = (lo + hi) / 2;
    std::string candidate(text.substr(0, cuts[mid]));
    candidate += suffix;
    if (measure(candidate) <= width) lo = mid + 1;
    else hi = mid;
  }
  return lo == 0 ? 0 : cuts[lo - 1];
}

std::string_view trimSpaces(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

}  // namespace

void colouredText(const ImVec4& colour, std::string_view text) {
  ImGui::PushStyleColor(ImGuiCol_Text, colour);
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  ImGui::PopStyleColor();
}

void colouredTextWrapped(const ImVec4& colour, std::string_view text, float wrapAt) {
  ImGui::PushStyleColor(ImGuiCol_Text, colour);
  ImGui::PushTextWrapPos(wrapAt);
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  ImGui::PopTextWrapPos();
  ImGui::PopStyleColor();
}

void mutedText(std::string_view text) { colouredText(kMutedGrey, text); }

void mutedTextWrapped(std::string_view text) { colouredTextWrapped(kMutedGrey, text); }

FittedText fitText(std::string_view text, float width, int maxLines, const MeasureText& measure) {
  std::string flat(text);
  std::replace_if(flat.begin(), flat.end(), [](char c) { return c == '\n' || c == '\r' || c == '\t'; }, ' ');
  std::string_view rest = trimSpaces(flat);
  FittedText fit;
  for (int line = 1; line <= std::max(maxLines, 1) && !rest.empty(); ++line) {
    if (measure(rest) <= width) {
      fit.lines.emplace_back(rest);
      return fit;
    }
    if (line >= maxLines) {
      const std::string_view kept = trimSpaces(rest.substr(0, longestFitting(rest, kEllipsis, width, measure)));
      fit.lines.push_back(std::string(kept) + std::string(kEllipsis));
      fit.shortened = true;
      return fit;
    }
    // Wrap after the last blank that fits; a word wider than the line is cut.
    size_t end = longestFitting(rest, "", width, measure);
    if (end < rest.size() && rest[end] != ' ') {
      const size_t blank = rest.substr(0, end).rfind(' ');
      if (blank != std::string_view::npos && blank > 0) end = blank;
    }
    if (end == 0) end = cutPoints(rest).front();  // not even one character fits: take one anyway
    fit.lines.emplace_back(trimSpaces(rest.substr(0, end)));
    rest = trimSpaces(rest.substr(end));
  }
  return fit;
}

FittedText fitText(std::string_view text, float width, int maxLines) {
  return fitText(text, width, maxLines, [](std::string_view t) {
    return ImGui::CalcTextSize(t.data(), t.data() + t.size()).x;
  });
}

void fittedText(const ImVec4& colour, std::string_view whole, const FittedText& fit, const char* id) {
  std::string joined;
  for (const std::string& line : fit.lines) joined += (joined.empty() ? "" : "\n") + line;
  const ImVec2 start = ImGui::GetCursorScreenPos();
  colouredText(colour, joined);
  if (!fit.shortened) return;
  // An invisible button over the text: the mouse hovers it and navigation
  // stops on it, so a player with a gamepad alone can read the whole text.
  // The text stands lower than the cursor when a framed widget came before it
  // on the line (a row's checkbox): the button goes over the text itself, and
  // the layout goes on from where the text left it.
  const ImVec2 textMin = ImGui::GetItemRectMin();
  const ImVec2 size = ImGui::GetItemRectSize();
  const ImVec2 afterText = ImGui::GetCursorScreenPos();
  ImGui::SetCursorScreenPos(textMin);
  ImGui::InvisibleButton(id, size, ImGuiButtonFlags_EnableNav);
  if (textMin.y != start.y) ImGui::SetCursorScreenPos(afterText);
  const bool navFocus = ImGui::IsItemFocused() && ImGui::GetIO().NavVisible;
  if (!ImGui::IsItemHovered() && !navFocus) return;
  const float fs = ImGui::GetFontSize();
  const float wrap = std::min(29 * fs, ImGui::GetMainViewport()->Size.x - 4 * fs);
  ImGui::BeginTooltip();
  ImGui::PushTextWrapPos(std::max(wrap, 4 * fs));
  ImGui::TextUnformatted(whole.data(), whole.data() + whole.size());
  ImGui::PopTextWrapPos();
  ImGui::EndTooltip();
}

bool inputDelaySlider(const char* id, int32_t& frames) {
  // TRANSLATORS: a game's input delay in frames; the English says "frames" for every count.
  const std::string shown = trn("%d frames", "%d frames", static_cast<unsigned long>(frames), frames);
  // The slider's format is the finished text, its percent signs kept as they are.
  std::string format;
  for (const char c : shown) format += c == '%' ? std::string("%%") : std::string(1, c);
  // Typing a number into it would need the format's own number: the slider is
  // dragged or stepped, never typed into.
  return ImGui::SliderInt(id, &frames, 1, 10, format.c_str(), ImGuiSliderFlags_AlwaysClamp | ImGuiSliderFlags_NoInput);
}

}  // namespace ui

}  // namespace launcher
