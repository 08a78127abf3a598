// Drawing of the Saves section.
#include "pages/saves_section.h"

#include <string>

#include "base/translate.h"
#include "core/crash_view.h"
#include "imgui.h"
#include "page_logic/saves_options.h"
#include "play/save_steps.h"
#include "process/desktop.h"
#include "saves/save_jobs.h"
#include "settings/install_layout.h"
#include "state/launcher_state.h"
#include "widgets/icons.h"
#include "widgets/ui.h"

namespace launcher {

namespace {

// The backups, newest first, one selectable line each (the gamepad moves
// through them like any row); a few lines high, scrolling beyond.
void drawBackupList(SavesList& list) {
  const float fs = ImGui::GetFontSize();
  if (list.entries.empty()) {
    ImGui::TextColored(ui::kMutedGrey, "%s", tr("No backups yet: one is made before the game starts."));
    return;
  }
  const float line = ImGui::GetTextLineHeightWithSpacing();
  const float rows = static_cast<float>(std::min<size_t>(list.entries.size(), 6));
  ImGui::BeginChild("##backups", ImVec2(0, rows * line + ImGui::GetStyle().WindowPadding.y * 2),
                    ImGuiChildFlags_Borders | ImGuiChildFlags_NavFlattened);
  for (size_t i = 0; i < list.entries.size(); ++i) {
    const BackupRow row = backupRow(list.entries[i]);
    ImGui::PushID(static_cast<int>(i));
    if (ImGui::Selectable(row.when.c_str(), list.chosen == static_cast<int>(i))) list.chosen = static_cast<int>(i);
    ImGui::SameLine(11 * fs);
    ImGui::TextUnformatted(row.size.c_str());
    ImGui::SameLine(16 * fs);
    ImGui::TextColored(ui::kMutedGrey, "%s", row.changed.c_str());
    ImGui::PopID();
  }
  ImGui::EndChild();
}

void drawSaveButtons(LauncherState& state, SavesList& list) {
  std::string why;
  const bool allowed = restoreAllowed(state, list, why);
  const float rowStart = ImGui::GetCursorPosX();
  ImGui::BeginDisabled(!allowed);
  if (ImGui::Button(ui::iconLabel(kIconRotate, tr("Restore")).c_str())) restoreChosen(state, list);
  ImGui::EndDisabled();
  const std::string backUp = ui::iconLabel(kIconCopy, tr("Back up now"));
  ui::sameLineOrWrap(backUp.c_str(), rowStart);
  ImGui::BeginDisabled(saveJobRunning(state.saves) || state.gameExecutable.empty());
  if (ImGui::Button(backUp.c_str())) backUpByHand(state);
  ImGui::EndDisabled();
  if (!state.gameMode) {
    const std::string openFolder = ui::iconLabel(kIconFolderOpen, tr("Open backups folder"));
    ui::sameLineOrWrap(openFolder.c_str(), rowStart);
    if (ImGui::Button(openFolder.c_str())) {
      openWithDesktop(backupsFolder().string());
    }
  }
  const SaveBackupRun& run = state.saves;
  if (!run.lastMessage.empty()) {
    ImGui::TextColored(run.lastMessageIsError ? ui::kAmber : ui::kMutedGrey, "%s", run.lastMessage.c_str());
  } else if (!allowed && list.chosen >= 0) {
    ImGui::TextColored(ui::kMutedGrey, "%s", why.c_str());
  }
}

}  // namespace

void drawSavesSection(LauncherState& state, SavesList& list) {
  // The support file's button stands on the line the page left the cursor on,
  // or under its last button where a long language leaves no room beside it.
  const std::string supportFile = ui::iconLabel(kIconDownload, tr("Save a support file"));
  ui::sameLineOrWrap(supportFile.c_str(), ui::valueColumn());
  if (ImGui::Button(supportFile.c_str())) askForSupportFile(state);
  refreshSavesList(state, list);
  // No cards to find and nothing backed up yet: nothing to list.
  if (state.gameExecutable.empty() && list.entries.empty()) return;
  ImGui::Spacing();
  ui::sectionHeader(tr("Saves"));
  ui::settingRow(tr("Backups"));
  ImGui::PushID("Saves");
  ImGui::BeginGroup();
  drawBackupList(list);
  drawSaveButtons(state, list);
  ImGui::EndGroup();
  ui::helpText(tr("Your memory cards are backed up before the game starts when they changed. Restore backs up "
                  "the cards as they are first, then puts the chosen ones in place whole."));
  ImGui::PopID();
  ImGui::Spacing();
}

}  // namespace launcher
