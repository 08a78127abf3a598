// The Display page: internal resolution, window size or fullscreen, aspect
// ratio, scaling filter and interlace merge. In Game Mode the window rows give
// way to a note, since the game always fills the screen there.
#include <string>

#include "base/translate.h"
#include "imgui.h"
#include "page_logic/display_options.h"
#include "pages/pages.h"
#include "state/launcher_state.h"
#include "widgets/page_rows.h"
#include "widgets/ui.h"

namespace launcher {

namespace {

// ---------------------------------------------------------------------------
// Resolution

// One of the five scale buttons; the current scale wears the accent colours
// (its pressed colour stays the theme's).
void scaleButton(LauncherState& state, int scale, float width, bool highlight) {
  // Scale 0 is labelled Auto and any other scale gets an x, so 2 reads "2x".
  const std::string label = scale == 0 ? "Auto" : std::to_string(scale) + "x";
  if (highlight) {
    ImGui::PushStyleColor(ImGuiCol_Button, ui::kAccent);
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, ui::kAccentHovered);
    ImGui::PushStyleColor(ImGuiCol_Text, ui::kTextOnAccent);
  }
  // The highlight was chosen before this click, so it moves to the new button only on the next
  // frame.
  if (ImGui::Button(label.c_str(), ImVec2(width, 0))) state.settings.scale = scale;
  // Pops exactly the three colours pushed above; the count must match or the style stack is left
  // unbalanced.
  if (highlight) ImGui::PopStyleColor(3);
}

void drawResolutionRow(LauncherState& state) {
  LauncherSettings& s = state.settings;
  // Under the CPU renderer the whole row is disabled and, through the check in the loop, no button
  // is highlighted.
  const bool cpu = s.renderer == kRendererCpu;
  ui::settingRow(tr("Internal resolution"));
  ImGui::PushID("Internal resolution");
  const float fs = ImGui::GetFontSize();
  const float available = ImGui::GetContentRegionAvail().x;
  // Each of the five buttons takes a fifth of the narrower of the free width and 22 font sizes,
  // less 2 for the 2-pixel gap pushed next: with a 16-pixel font and 500 free, 352 / 5 - 2 = 68.4.
  const float width = (available < 22 * fs ? available : 22 * fs) / 5 - 2;
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(2, 0));
  ImGui::BeginDisabled(cpu);
  for (int scale = 0; scale <= 4; ++scale) {
    if (scale > 0) ImGui::SameLine();
    scaleButton(state, scale, width, !cpu && s.scale == scale);
  }
  ImGui::EndDisabled();
  ImGui::PopStyleVar();
  ImGui::PopID();
  ui::helpText(resolutionHelp(s.renderer, s.scale).c_str());
}

// ---------------------------------------------------------------------------
// Window

void drawWindowSizeCombo(LauncherState& state) {
  LauncherSettings& s = state.settings;
  // BeginCombo is false while the list is closed, and then EndCombo must not be called, hence the
  // early return.
  if (!ImGui::BeginCombo("##window", windowSizePreview(s).c_str())) return;
  if (ImGui::Selectable(kFitToScreen, s.window_auto)) s.window_auto = true;
  // Only sizes that fit the monitor are listed, so a stored size that no longer fits shows no
  // entry as selected.
  for (const WindowSize& size : windowSizesFitting(state.monitorWidth, state.monitorHeight)) {
    const bool selected = !s.window_auto && s.window_width == size.width && s.window_height == size.height;
    if (ImGui::Selectable(windowSizeLabel(size).c_str(), selected)) {
      s.window_auto = false;
      s.window_width = size.width;
      s.window_height = size.height;
    }
    if (selected) ImGui::SetItemDefaultFocus();
  }
  ImGui::EndCombo();
}

void drawWindowRows(LauncherState& state) {
  // In Game Mode the note replaces both rows, so the window size and fullscreen settings are
  // neither shown nor changed here.
  if (state.gameMode) {
    ui::settingRow("Screen");
    ImGui::TextUnformatted("Fullscreen");
    ui::helpText("In Steam Deck Game Mode the game always fills the screen.");
    return;
  }
  ui::settingRow("Window size");
  // The size is only disabled under fullscreen, not cleared, so it is back in force when
  // fullscreen is turned off.
  ImGui::BeginDisabled(state.settings.fullscreen);
  drawWindowSizeCombo(state);
  ImGui::EndDisabled();
  ui::helpText(screenSizeHelp(state.monitorWidth, state.monitorHeight).c_str());

  checkboxRow("Fullscreen", tr("Start in borderless fullscreen"), state.settings.fullscreen,
              "F11 switches between window and fullscreen at any time.");
}

// ---------------------------------------------------------------------------
// Picture

void drawPictureRows(LauncherSettings& s) {
  optionRow("Aspect ratio", kAspectOptions, s.aspect,
            "4:3 is how the game was made. 16:9 is true widescreen: the game shows more to the sides instead of "
            "stretching. Stretch just pulls the 4:3 picture wider.");
  optionRow("Scaling filter", kFilterOptions, s.filter, "How the picture is scaled up to the window.");
  optionRow("Interlace merge", kInterlaceOptions, s.interlace,
            "Sharp keeps full detail; Soft blends lines like a CRT TV did (GPU renderer).");
}

}  // namespace

// The page keeps nothing between frames, so its records go unused.
void drawDisplayPage(LauncherState& state, PageRecords&) {
  ui::sectionHeader("Resolution");
  drawResolutionRow(state);
  drawWindowRows(state);
  ui::sectionHeader("Picture");
  drawPictureRows(state.settings);
}

}  // namespace launcher
