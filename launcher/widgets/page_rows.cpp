// Rows shared by the settings pages.
#include "widgets/page_rows.h"

#include "base/translate.h"
#include "imgui.h"
#include "state/launcher_settings.h"
#include "widgets/ui.h"

namespace launcher {

namespace {

// A combo over the table's labels, each in the player's language. An index outside the table (a record edited
// by hand) shows an empty preview rather than reading past the table.
void optionCombo(const OptionTable& table, int32_t& index) {
  const bool valid = index >= 0 && index < table.size();
  if (!ImGui::BeginCombo("##v", valid ? tr(table.labels[index]) : "")) return;
  for (int i = 0; i < table.size(); ++i) {
    const bool selected = i == index;
    if (ImGui::Selectable(tr(table.labels[i]), selected)) index = i;
    if (selected) ImGui::SetItemDefaultFocus();
  }
  ImGui::EndCombo();
}

}  // namespace

void optionRow(const char* label, const OptionTable& table, int32_t& index, const char* help) {
  ui::settingRow(label);
  ImGui::PushID(label);
  optionCombo(table, index);
  ImGui::PopID();
  if (help) ui::helpText(help);
}

void checkboxRow(const char* label, const char* text, bool& value, const char* help) {
  ui::settingRow(label);
  ImGui::PushID(label);
  ImGui::Checkbox(text, &value);
  ImGui::PopID();
  if (help) ui::helpText(help);
}

}  // namespace launcher
