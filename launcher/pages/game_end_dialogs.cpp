// Drawing of the crash, support-file and backup-failure dialogs.
#include "pages/game_end_dialogs.h"

#include <algorithm>
#include <string>

#include "base/translate.h"
#include "core/crash_view.h"
#include "imgui.h"
#include "play/save_steps.h"
#include "process/desktop.h"
#include "state/launcher_state.h"
#include "support_file/support_file_run.h"
#include "widgets/icons.h"
#include "widgets/ui.h"

namespace launcher {

namespace {

// The dialogs' titles, translated where they open. No language change can
// happen while one is open (the choice is on a page behind it), so the title
// may serve as the popup's ID.
constexpr const char* kCrashDialog = N_("The game crashed");
constexpr const char* kSupportDialog = N_("Support file");
constexpr const char* kBackupDialog = N_("Saves not backed up");

// B, the gamepad's right face button, closes whichever dialog is drawn; with repeat on, a held B
// counts too.
bool backPressed() { return ImGui::IsKeyPressed(ImGuiKey_GamepadFaceRight, true); }

// Calls OpenPopup only on the frame the request flag is set, clearing it. Returns true only while
// the popup is open, and then the caller must finish with endDialog.
bool beginWideDialog(const char* englishName, bool& request, float widthInFonts) {
  const char* name = tr(englishName);
  if (request) {
    ImGui::OpenPopup(name);
    request = false;
  }
  const float fs = ImGui::GetFontSize();
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  // Width is capped at the viewport less two font sizes: 46 font sizes at 18 pixels is 828, but an
  // 800-pixel viewport gives 800 - 36 = 764. Height 0 with auto-resize follows the contents.
  const float width = std::min(widthInFonts * fs, viewport->Size.x - 2 * fs);
  ImGui::SetNextWindowSize(ImVec2(width, 0));
  ImGui::SetNextWindowPos(viewport->GetCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
  if (!ImGui::BeginPopupModal(name, nullptr, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoMove)) {
    return false;
  }
  // Wrapping one font size inside the width keeps text clear of the window padding; endDialog pops
  // it.
  ImGui::PushTextWrapPos(width - fs);
  return true;
}

// Undoes a successful beginWideDialog in reverse order: the wrap position, then the popup.
void endDialog() {
  ImGui::PopTextWrapPos();
  ImGui::EndPopup();
}

// The log's last lines in a framed box: as many as fit in about half the window.
void drawLogTail(const GameCrash& crash) {
  // Log lines sit close together, as in a terminal.
  const float gap = 0.15f * ImGui::GetFontSize();
  const float line = ImGui::GetTextLineHeight() + gap;
  const float room = ImGui::GetMainViewport()->Size.y * 0.5f;
  // At least three lines even in a small window: with an 18-pixel font the line is 18 + 2.7 =
  // 20.7, so a 720-pixel viewport gives 360 / 20.7, cut to 17.
  const size_t fit = static_cast<size_t>(std::max(3.0f, room / line));
  const size_t shown = std::min(fit, crash.logTail.size());
  // Nothing to show: an empty log path means no log was kept, otherwise the log held no lines.
  if (shown == 0) {
    ImGui::TextColored(ui::kMutedGrey, "%s", crash.log.empty() ? tr("No log was kept.") : tr("The log is empty."));
    return;
  }
  ImGui::TextColored(ui::kMutedGrey, "%s", tr("The last lines of run_log.txt:"));
  ImGui::BeginChild("##log", ImVec2(0, static_cast<float>(shown) * line + ImGui::GetStyle().WindowPadding.y * 2),
                    ImGuiChildFlags_Borders, ImGuiWindowFlags_HorizontalScrollbar);
  ImGui::PushTextWrapPos(0.0f);  // log lines stay whole; the box scrolls sideways
  // The vertical spacing equals the gap, so each line takes the same height the box was sized by.
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, gap));
  // Starts at size - shown to show the last lines; shown never exceeds the size, so this cannot
  // wrap below zero.
  for (size_t i = crash.logTail.size() - shown; i < crash.logTail.size(); ++i) {
    ImGui::TextUnformatted(crash.logTail[i].c_str());
  }
  ImGui::PopStyleVar();
  ImGui::PopTextWrapPos();
  ImGui::EndChild();
}

void drawCrashDialog(LauncherState& state) {
  if (!beginWideDialog(kCrashDialog, state.crash.dialogRequest, 46)) return;
  ImGui::TextColored(ui::kAmber, "%s", ui::iconLabel(kIconWarning, state.crash.headline.c_str()).c_str());
  ImGui::Spacing();
  drawLogTail(state.crash);
  ImGui::Spacing();
  const CrashButtons buttons = crashButtons(state);
  if (buttons.openLog) {
    if (ImGui::Button(ui::iconLabel(kIconFileLines, tr("Open log")).c_str())) openWithDesktop(state.crash.log.string());
    ImGui::SameLine();
  }
  if (ImGui::Button(ui::iconLabel(kIconDownload, tr("Save a support file")).c_str())) {
    ImGui::CloseCurrentPopup();
    askForSupportFile(state);
  }
  ImGui::SameLine();
  if (ImGui::Button(tr("Close")) || backPressed()) ImGui::CloseCurrentPopup();
  // The cursor starts on Close when the dialog appears.
  ImGui::SetItemDefaultFocus();
  endDialog();
}

void drawSupportItems() {
  ImGui::TextUnformatted(tr("A support file helps others find out what went wrong. It holds:"));
  for (const SupportItem& item : supportFileItems()) {
    ImGui::Bullet();
    ImGui::TextUnformatted(item.name);
    ImGui::SameLine();
    ImGui::TextColored(ui::kMutedGrey, "- %s", tr(item.what));
  }
  ImGui::Spacing();
  ImGui::TextColored(ui::kMutedGrey, "%s",
                     tr("eos.ini never goes in. Your join code, co-op name and home folder are masked."));
}

void drawSupportDialog(LauncherState& state) {
  if (!beginWideDialog(kSupportDialog, state.support.dialogRequest, 40)) return;
  // Polled only while the dialog is open, before the outcome is read, so a run that just ended
  // shows its result this frame.
  pollSupportFile(state);
  SupportFileRun& run = state.support;
  const std::string outcome = supportFileOutcome(run);
  // Three states: saving, not yet asked (no outcome) with the list and Save, and finished with the
  // outcome.
  if (supportFileRunning(run)) {
    ImGui::TextUnformatted(tr("Saving the support file..."));
    ImGui::Spacing();
    // Closing here only closes the popup; nothing on this path stops the run.
    if (ImGui::Button(tr("Close")) || backPressed()) ImGui::CloseCurrentPopup();
  } else if (outcome.empty()) {
    drawSupportItems();
    ImGui::Spacing();
    if (ImGui::Button(ui::iconLabel(kIconDownload, tr("Save")).c_str())) saveSupportFile(state);
    ImGui::SetItemDefaultFocus();
    ImGui::SameLine();
    if (ImGui::Button(tr("Cancel")) || backPressed()) ImGui::CloseCurrentPopup();
  } else {
    ImGui::TextColored(run.error.empty() ? ui::kAccent : ui::kAmber, "%s", outcome.c_str());
    ImGui::Spacing();
    // Success outside Game Mode offers the folder, failure offers Try again, and success in Game
    // Mode offers only Close.
    if (run.error.empty() && !state.gameMode) {
      if (ImGui::Button(ui::iconLabel(kIconFolderOpen, tr("Show in folder")).c_str())) {
        openWithDesktop(run.saved.parent_path().string());
      }
      ImGui::SameLine();
    } else if (!run.error.empty()) {
      if (ImGui::Button(tr("Try again"))) saveSupportFile(state);
      ImGui::SameLine();
    }
    if (ImGui::Button(tr("Close")) || backPressed()) ImGui::CloseCurrentPopup();
    ImGui::SetItemDefaultFocus();
  }
  endDialog();
}

void drawBackupFailureDialog(LauncherState& state) {
  if (!beginWideDialog(kBackupDialog, state.saves.failureDialogRequest, 30)) return;
  ImGui::TextUnformatted(state.saves.failure.c_str());
  ImGui::Spacing();
  ImGui::TextUnformatted(tr("Your memory cards are as they were. Start the game without a new backup?"));
  ImGui::Spacing();
  if (ImGui::Button(ui::iconLabel(kIconPlay, tr("Play anyway")).c_str())) {
    ImGui::CloseCurrentPopup();
    startWithoutBackup(state);
  }
  ImGui::SameLine();
  if (ImGui::Button(tr("Back")) || backPressed()) {
    ImGui::CloseCurrentPopup();
    keepBackupFailure(state);
  }
  endDialog();
}

}  // namespace

// Called every frame; each dialog returns at once unless its popup is open or was just requested.
void drawGameEndDialogs(LauncherState& state) {
  drawCrashDialog(state);
  drawSupportDialog(state);
  drawBackupFailureDialog(state);
}

}  // namespace launcher
