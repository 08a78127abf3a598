// Draws the applications-menu row; what it shows and what the button does
// live in app_menu_options. A handheld in Game Mode has no applications menu,
// so the row is left out there.
#include "pages/app_menu_row.h"

#include <string>

#include "assets/assets.h"
#include "base/translate.h"
#include "imgui.h"
#include "page_logic/app_menu_options.h"
#include "widgets/ui.h"

namespace launcher {

void drawAppMenuRow(LauncherState& state) {
  if (state.gameMode) return;
  const AppMenuRow row = currentAppMenuRow();  // looked up each frame: the files may change under us
  ui::settingRow(tr("Applications menu"));
  if (ImGui::Button(row.button.c_str())) {
    toggleAppMenu(state, std::string(reinterpret_cast<const char*>(qln_window_icon), qln_window_icon_size));
  }
  ui::helpText(row.help.c_str());
}

}  // namespace launcher
