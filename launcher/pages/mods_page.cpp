// The Mods page: the "Load mods" switch, the mods folder and its README, and
// one table row per mod with its on/off box and priority, both written into
// the mod's own mod.ini on the frame they change (a change that cannot be
// saved shows why in its row, and the row shows what the file says). Only
// the rows on screen are drawn, so a folder of thousands of mods costs a
// frame no more than a few. Everything a mod folder or
// mod.ini says is outside text: drawn unformatted, never as a format string.
#include <string>

#include "imgui.h"
#include "imgui_internal.h"  // Required for: the focused item's note (NavIdIsAlive)
#include "mods/mod_catalogue.h"
#include "mods/mod_ini.h"
#include "mods/mod_scan.h"
#include "mods/mods_folder.h"
#include "pages/page_records.h"
#include "pages/pages.h"
#include "process/desktop.h"
#include "settings/install_layout.h"
#include "state/launcher_state.h"
#include "widgets/icons.h"
#include "widgets/text.h"
#include "widgets/ui.h"

namespace launcher {

namespace {

// ---------------------------------------------------------------------------
// Top rows

void drawLoadModsRow(LauncherState& state) {
  ImGui::Spacing();
  ImGui::Checkbox("Load mods", &state.settings.mods);
  ImGui::SameLine();
  ui::mutedText(state.settings.mods ? "Enabled mods below are loaded when the game starts."
                                    : "The game starts without any mods.");
  ImGui::Spacing();
}

void drawFolderButtons(LauncherState& state) {
  const std::filesystem::path folder = modsFolder();
  if (!state.gameMode) {
    if (ImGui::Button(ui::iconLabel(kIconFolderOpen, "Open mods folder").c_str())) {
      prepareModsFolder(folder);
      openWithDesktop(folder.string());
    }
    ImGui::SameLine();
  }
  if (ImGui::Button(ui::iconLabel(kIconRotate, "Refresh").c_str())) startModScan(state.modScan, folder);
  ImGui::SameLine();
  if (state.gameMode) {
    ImGui::AlignTextToFramePadding();
    ui::mutedText("Add mods from Desktop Mode, in " + folder.string());
  } else if (ImGui::Button(ui::iconLabel(kIconFileLines, "How to make a mod").c_str())) {
    prepareModsFolder(folder);
    openWithDesktop((folder / "README.txt").string());
  }
  ImGui::Spacing();
  if (!state.modScan.error.empty()) {
    ui::colouredTextWrapped(ui::kAmber, ui::iconLabel(kIconWarning, state.modScan.error));
    ImGui::Spacing();
  }
}

// ---------------------------------------------------------------------------
// The list

void drawEmptyNotice() {
  ImGui::BeginChild("empty", ImVec2(0, 6 * ImGui::GetFontSize()), ImGuiChildFlags_Borders);
  ImGui::Spacing();
  ImGui::PushTextWrapPos(0.0f);
  ImGui::TextUnformatted("No mods installed yet.");
  ImGui::PopTextWrapPos();
  ui::mutedTextWrapped(
      "Put each mod in its own folder inside the mods folder, then press Refresh. A mod folder holds files/ (disc "
      "files to replace), textures/ and an optional mod.ini.");
  ImGui::EndChild();
}

// Every row is three lines high (the name line, the description or why the
// last change was not saved, the summary), so that the list clipper can lay
// out the rows off screen without drawing them; a mod without a description
// has its summary right under its name and the row's last line empty. A line
// too long for its column is cut and shown whole in a tooltip.
void drawModCell(const ModInfo& mod) {
  ImGui::TextUnformatted(mod.name.data(), mod.name.data() + mod.name.size());
  if (!mod.version.empty()) {
    ImGui::SameLine();
    ui::mutedText("v" + mod.version);
  }
  if (!mod.author.empty()) {
    ImGui::SameLine();
    ui::mutedText("by " + mod.author);
  }
  const float width = ImGui::GetContentRegionAvail().x;
  if (!mod.editError.empty()) {
    ui::fittedText(ui::kAmber, mod.editError, ui::fitText(mod.editError, width, 1), "##error");
  } else if (!mod.description.empty()) {
    ui::fittedText(ui::kMutedGrey, mod.description, ui::fitText(mod.description, width, 1), "##about");
  }
  const std::string summary = modSummaryLine(mod);
  ui::fittedText(ui::kMutedGrey, summary, ui::fitText(summary, width, 1), "##summary");
  if (mod.editError.empty() && mod.description.empty()) ImGui::TextUnformatted("");
}

void drawModRow(ModInfo& mod, ModScanner& scanner, bool gameMode) {
  ImGui::PushID(mod.folderName.data(), mod.folderName.data() + mod.folderName.size());
  ImGui::TableNextRow();
  ImGui::TableNextColumn();
  if (ImGui::Checkbox("##on", &mod.enabled)) {
    changeModEnabled(mod, mod.enabled);
    noteModEdit(scanner);
  }
  ImGui::TableNextColumn();
  drawModCell(mod);
  ImGui::TableNextColumn();
  ImGui::SetNextItemWidth(-FLT_MIN);
  int priority = mod.priority;
  if (ImGui::InputInt("##pri", &priority, 1, 10)) {
    changeModPriority(mod, priority);
    noteModEdit(scanner);
  }
  if (ImGui::IsItemHovered(ImGuiHoveredFlags_ForTooltip)) {
    ImGui::SetTooltip("%s", "Higher loads later and wins when two mods replace the same file.");
  }
  if (!gameMode) {
    ImGui::TableNextColumn();
    if (ImGui::Button(kIconFolderOpen)) openWithDesktop(mod.path.string());
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_ForTooltip)) ImGui::SetTooltip("%s", "Open this mod's folder");
  }
  ImGui::PopID();
}

// The item with the keyboard or gamepad focus has been drawn this frame. Dear
// ImGui notes it as the item is submitted; we compare before and after a row.
bool focusedItemDrawn() { return ImGui::GetCurrentContext()->NavIdIsAlive; }

// Only the rows on screen are drawn. The row that holds the focus is drawn
// wherever it is, so that an edit in progress and the gamepad's place survive
// scrolling; the clipper itself brings in the rows a navigation move reaches.
void drawModTable(LauncherState& state, PageRecords& records) {
  const float fs = ImGui::GetFontSize();
  const ImGuiTableFlags flags = ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerH | ImGuiTableFlags_PadOuterX |
                                ImGuiTableFlags_ScrollY;
  if (!ImGui::BeginTable("mods", state.gameMode ? 3 : 4, flags)) return;
  ImGui::TableSetupScrollFreeze(0, 1);
  ImGui::TableSetupColumn("On", ImGuiTableColumnFlags_WidthFixed, 2.2f * fs);
  ImGui::TableSetupColumn("Mod", ImGuiTableColumnFlags_WidthStretch);
  ImGui::TableSetupColumn("Priority", ImGuiTableColumnFlags_WidthFixed, 6.5f * fs);
  if (!state.gameMode) ImGui::TableSetupColumn("", ImGuiTableColumnFlags_WidthFixed, 2.4f * fs);
  ImGui::TableHeadersRow();

  const int count = static_cast<int>(state.modList.size());
  ImGuiListClipper clipper;
  clipper.Begin(count);
  if (records.modsFocusRow >= 0 && records.modsFocusRow < count) clipper.IncludeItemByIndex(records.modsFocusRow);
  int focusRow = -1;
  while (clipper.Step()) {
    for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
      const bool seenBefore = focusedItemDrawn();
      drawModRow(state.modList[static_cast<size_t>(i)], state.modScan, state.gameMode);
      if (!seenBefore && focusedItemDrawn()) focusRow = i;
    }
  }
  records.modsFocusRow = focusRow;
  ImGui::EndTable();
}

}  // namespace

void drawModsPage(LauncherState& state, PageRecords& records) {
  drawLoadModsRow(state);
  drawFolderButtons(state);
  ImGui::BeginDisabled(!state.settings.mods);
  if (state.modList.empty()) drawEmptyNotice();
  else drawModTable(state, records);
  ImGui::EndDisabled();
}

}  // namespace launcher
