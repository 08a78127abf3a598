// The Audio & Input page: sound and volume, the button icons the game shows,
// rumble and Steam Input.
#include "base/translate.h"
#include "imgui.h"
#include "pages/pages.h"
#include "state/launcher_state.h"
#include "widgets/page_rows.h"
#include "widgets/ui.h"

namespace launcher {

namespace {

// The slider clamps typed values too (AlwaysClamp): 150 typed stores 100.
void drawAudioRows(LauncherSettings& s) {
  ui::sectionHeader(tr("Audio"));
  checkboxRow(tr("Sound"), tr("Play sound"), s.audio, nullptr);
  ui::settingRow(tr("Volume"));
  ImGui::BeginDisabled(!s.audio);
  ImGui::SliderInt("##volume", &s.volume, 0, 100, "%d%%", ImGuiSliderFlags_AlwaysClamp);
  ImGui::EndDisabled();
  // xgettext:no-c-format
  ui::helpText(tr("The game mixes very loud, like a real PS2; 50% is a comfortable start."));
}

void drawControlRows(LauncherSettings& s) {
  ui::sectionHeader(tr("Controls"));
  optionRow(tr("Button icons"), kGlyphsOptions, s.glyphs, tr("Which buttons the game shows in its hints."));
  checkboxRow(tr("Vibration"), tr("Controller rumble"), s.rumble, nullptr);
  checkboxRow(tr("Steam Input"), tr("Use Steam's virtual controller"), s.steam_input,
              tr("Leave off unless you set up a Steam Input layout; off reads your controller directly."));
}

}  // namespace

void drawAudioInputPage(LauncherState& state, PageRecords&) {
  drawAudioRows(state.settings);
  drawControlRows(state.settings);
}

}  // namespace launcher
