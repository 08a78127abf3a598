// Coloured and muted text, one line or wrapped.
#include "widgets/text.h"

#include "widgets/ui.h"

namespace ui {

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

}  // namespace ui
