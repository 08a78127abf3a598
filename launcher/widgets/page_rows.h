// Rows shared by the settings pages, on top of ui::settingRow: a combo over an
// option table and a checkbox, each bound to a settings field, each row in its
// own ID scope so that two rows may both use "##v".
#pragma once

#include <cstdint>

namespace launcher {

struct OptionTable;

// Label, "##v" combo over the table's labels, optional help text (null: none).
void optionRow(const char* label, const OptionTable& table, int32_t& index, const char* help);

// Label, checkbox with its own text, optional help text (null: none).
void checkboxRow(const char* label, const char* text, bool& value, const char* help);

}  // namespace launcher
