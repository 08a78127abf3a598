// The Mods page: the "Load mods" switch, the mods folder and its README, and
// one table row per mod with its on/off box and priority, both written into
// the mod's own mod.ini on the frame they change (a change that cannot be
// saved shows why in its row, and the row shows what the file says). Only
// the rows on screen are drawn, so a folder of thousands of mods costs a
// frame no more than a few. Everything a mod folder or
// mod.ini says is outside text: drawn unformatted, never as a format string.
#include <algorithm>
#include <string>
#include <vector>

#include "base/translate.h"
#include "imgui.h"
#include "imgui_internal.h"  // Required for: the focused item's note (NavIdIsAlive)
#include "mods/mod_catalogue.h"
#include "mods/mod_conflicts.h"
#include "mods/mod_ini.h"
#include "mods/mod_install.h"
#include "mods/mod_scan.h"
#include "mods/mods_folder.h"
#include "page_logic/file_browser_model.h"
#include "pages/page_records.h"
#include "pages/pages.h"
#include "process/desktop.h"
#include "process/trash.h"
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
  ImGui::Checkbox(tr("Load mods"), &state.settings.mods);
  ImGui::SameLine();
  ui::mutedText(state.settings.mods ? tr("Enabled mods below are loaded when the game starts.")
                                    : tr("The game starts without any mods."));
  ImGui::Spacing();
}

void installChosen(LauncherState& state, const std::filesystem::path& archive) {
  state.modInstall.earlier.clear();
  startModInstall(state.modInstall, archive, modsFolder());
}

std::string installButtonLabel() { return ui::iconLabel(kIconDownload, tr("Install mod...")); }

void drawInstallButton(LauncherState& state, PageRecords& records) {
  ImGui::BeginDisabled(state.modInstall.work != nullptr);
  if (ImGui::Button(installButtonLabel().c_str())) {
    FilePickRequest request;
    request.title = tr("Install a mod from an archive");
    request.hint = tr("Choose a .zip, .7z, .rar or .tar archive holding a mod");
    request.rule = modArchiveChoice();
    request.startFolder = modArchiveStartFolder(homeFolder());
    request.onChosen = installChosen;
    records.filePick.start(state, std::move(request));
  }
  ImGui::EndDisabled();
}

// While an install runs: its bar and Cancel once it takes more than a
// moment, or the question about mods already there; afterwards its outcome.
void drawInstallState(LauncherState& state) {
  const ModInstallView view = modInstallView(state.modInstall);
  if (view.phase == ModInstallPhase::AskExisting) {
    std::string names;
    for (const std::string& n : view.existing) names += (names.empty() ? "" : ", ") + n;
    // TRANSLATORS: %s names the mods already in the mods folder ("Bigger Maps, HD Fonts").
    ui::colouredTextWrapped(ui::kAmber, trf("Already installed: %s. Replace it (its on/off and priority are "
                                            "kept), keep both, or cancel?",
                                            names.c_str()));
    if (ImGui::Button(tr("Replace"))) answerExistingMods(state.modInstall, ExistingModChoice::Replace);
    ImGui::SameLine();
    if (ImGui::Button(tr("Keep both"))) answerExistingMods(state.modInstall, ExistingModChoice::KeepBoth);
    ImGui::SameLine();
    if (ImGui::Button((std::string(tr("Cancel")) + "##ask").c_str())) cancelModInstall(state.modInstall);
    ImGui::Spacing();
    return;
  }
  if (view.phase != ModInstallPhase::Idle) {
    if (!view.slow) return;
    ImGui::ProgressBar(view.fraction, ImVec2(-8.0f * ImGui::GetFontSize(), 0), view.archiveName.c_str());
    ImGui::SameLine();
    if (ImGui::Button((std::string(tr("Cancel")) + "##install").c_str())) cancelModInstall(state.modInstall);
    if (view.current.empty()) {
      ui::mutedText(tr("Reading the archive..."));
    } else {
      // TRANSLATORS: %s is the file being unpacked from the archive.
      ui::mutedText(trf("Unpacking %s", view.current.c_str()));
    }
    if (!state.modInstall.queue.empty()) {
      const unsigned long waiting = state.modInstall.queue.size();
      // TRANSLATORS: archives waiting to be installed; the English says the same for one and for more.
      ui::mutedText(trn("%lu more to install after this one", "%lu more to install after this one", waiting, waiting));
    }
    ImGui::Spacing();
    return;
  }
  const ModInstallOutcome& outcome = state.modInstall.outcome;
  if (outcome.message.empty()) return;
  for (const std::string& line : state.modInstall.earlier) ImGui::TextWrapped("%s", line.c_str());
  if (outcome.ok) ImGui::TextWrapped("%s", outcome.message.c_str());
  else ui::colouredTextWrapped(ui::kAmber, ui::iconLabel(kIconWarning, outcome.message));
  for (const std::string& note : outcome.notes) ui::mutedTextWrapped(note);
  ImGui::Spacing();
}

// Remove asks first: the mod goes to the trash only after a yes.
void drawRemoveQuestion(LauncherState& state, PageRecords& records) {
  if (!records.modRemoveAsk.empty()) {
    const ModInfo* mod = nullptr;
    for (const ModInfo& m : state.modList) {
      if (m.folderName == records.modRemoveAsk) mod = &m;
    }
    if (!mod) {
      records.modRemoveAsk.clear();
      return;
    }
    // TRANSLATORS: %1$s is the mod's name, %2$s its folder inside the mods folder.
    ui::colouredTextWrapped(ui::kAmber,
                            trf("Move %s (mods/%s) to the trash?", mod->name.c_str(), mod->folderName.c_str()));
    if (ImGui::Button(ui::iconLabel(kIconTrashCan, tr("Move to trash")).c_str())) {
      records.modsNoticeIsError = !removeModToTrash(*mod, xdgDataHome(), records.modsNotice);
      records.modRemoveAsk.clear();
      startModScan(state.modScan, modsFolder());
    }
    ImGui::SameLine();
    if (ImGui::Button(tr("Keep it"))) records.modRemoveAsk.clear();
    ImGui::Spacing();
    return;
  }
  if (records.modsNotice.empty()) return;
  if (records.modsNoticeIsError) ui::colouredTextWrapped(ui::kAmber, records.modsNotice);
  else ui::mutedTextWrapped(records.modsNotice);
  ImGui::Spacing();
}

void drawSwitchAllButtons(LauncherState& state) {
  if (state.modList.empty()) return;
  if (ImGui::Button(tr("Enable all"))) {
    changeAllModsEnabled(state.modList, true);
    noteModEdit(state.modScan);
  }
  ui::sameLineOrWrap(tr("Disable all"), ImGui::GetCursorStartPos().x);
  if (ImGui::Button(tr("Disable all"))) {
    changeAllModsEnabled(state.modList, false);
    noteModEdit(state.modScan);
  }
  ImGui::Spacing();
}

void drawFolderButtons(LauncherState& state, PageRecords& records) {
  const std::filesystem::path folder = modsFolder();
  // The row wraps where its buttons' labels run longer than the page is wide.
  const float rowStart = ImGui::GetCursorPosX();
  const std::string refresh = ui::iconLabel(kIconRotate, tr("Refresh"));
  if (!state.gameMode) {
    if (ImGui::Button(ui::iconLabel(kIconFolderOpen, tr("Open mods folder")).c_str())) {
      prepareModsFolder(folder);
      openWithDesktop(folder.string());
    }
    ui::sameLineOrWrap(refresh.c_str(), rowStart);
  }
  if (ImGui::Button(refresh.c_str())) startModScan(state.modScan, folder);
  ui::sameLineOrWrap(installButtonLabel().c_str(), rowStart);
  drawInstallButton(state, records);
  const std::string howTo = ui::iconLabel(kIconFileLines, tr("How to make a mod"));
  if (state.gameMode) ImGui::SameLine();
  else ui::sameLineOrWrap(howTo.c_str(), rowStart);
  if (state.gameMode) {
    ImGui::AlignTextToFramePadding();
    // Wrapped: the folder's path can be longer than the room beside the button.
    // TRANSLATORS: %s is the mods folder.
    ui::colouredTextWrapped(ui::kMutedGrey, trf("Or add mod folders from Desktop Mode, in %s", folder.string().c_str()));
  } else if (ImGui::Button(howTo.c_str())) {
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
  ImGui::TextUnformatted(tr("No mods installed yet."));
  ImGui::PopTextWrapPos();
  ui::mutedTextWrapped(
      tr("Put each mod in its own folder inside the mods folder, then press Refresh. A mod folder holds files/ (disc "
         "files to replace), textures/ and an optional mod.ini."));
  ImGui::EndChild();
}

// The name line: the name, then its version and author in grey; when the three
// are too long for the column, one line cut short with the whole in a tooltip.
void drawModTitle(const ModInfo& mod, float width) {
  // TRANSLATORS: a mod's version ("v1.2").
  const std::string version = mod.version.empty() ? "" : trf("v%s", mod.version.c_str());
  // TRANSLATORS: a mod's author.
  const std::string author = mod.author.empty() ? "" : trf("by %s", mod.author.c_str());
  const float gap = ImGui::GetStyle().ItemSpacing.x;
  float needed = ImGui::CalcTextSize(mod.name.c_str()).x;
  for (const std::string* part : {&version, &author}) {
    if (!part->empty()) needed += gap + ImGui::CalcTextSize(part->c_str()).x;
  }
  if (needed > width) {
    std::string whole = mod.name;
    for (const std::string* part : {&version, &author}) {
      if (!part->empty()) whole += "  " + *part;
    }
    ui::fittedText(ImGui::GetStyleColorVec4(ImGuiCol_Text), whole, ui::fitText(whole, width, 1), "##title");
    return;
  }
  ImGui::TextUnformatted(mod.name.data(), mod.name.data() + mod.name.size());
  for (const std::string* part : {&version, &author}) {
    if (part->empty()) continue;
    ImGui::SameLine();
    ui::mutedText(*part);
  }
}

// Every row is three lines high (the name line, the description or why the
// last change was not saved, the summary), so that the list clipper can lay
// out the rows off screen without drawing them; a mod without a description
// has its summary right under its name and the row's last line empty. A line
// too long for its column is cut and shown whole in a tooltip.
void drawModCell(const ModInfo& mod, const std::vector<ModInfo>& mods, const std::vector<ModConflict>& conflicts) {
  const float width = ImGui::GetContentRegionAvail().x;
  drawModTitle(mod, width);
  if (!mod.editError.empty()) {
    ui::fittedText(ui::kAmber, mod.editError, ui::fitText(mod.editError, width, 1), "##error");
  } else if (!mod.description.empty()) {
    ui::fittedText(ui::kMutedGrey, mod.description, ui::fitText(mod.description, width, 1), "##about");
  }
  const std::string conflict = conflictLine(mods, conflicts);
  const std::string summary = conflict.empty() ? modSummaryLine(mod) : conflict + "  -  " + modSummaryLine(mod);
  ui::fittedText(conflict.empty() ? ui::kMutedGrey : ui::kAmber, summary, ui::fitText(summary, width, 1), "##summary");
  if (!conflict.empty() && (ImGui::IsItemHovered(ImGuiHoveredFlags_ForTooltip) || ImGui::IsItemFocused())) {
    ImGui::SetTooltip("%s", conflictTooltip(mods, conflicts).c_str());
  }
  if (mod.editError.empty() && mod.description.empty()) ImGui::TextUnformatted("");
}

// In Game Mode the priority is stepped, never typed: a pad has no keys to type
// a number with. The two buttons repeat while held, like InputInt's own.
bool priorityStepper(int& priority) {
  ImGui::PushID("##pri");
  const float button = ImGui::GetFrameHeight();
  const float spacing = ImGui::GetStyle().ItemInnerSpacing.x;
  const float number = std::max(0.0f, ImGui::GetContentRegionAvail().x - 2 * (button + spacing));
  bool changed = false;
  ImGui::PushItemFlag(ImGuiItemFlags_ButtonRepeat, true);
  if (ImGui::Button("-", ImVec2(button, button))) {
    --priority;
    changed = true;
  }
  ImGui::SameLine(0, spacing);
  const float numberStart = ImGui::GetCursorPosX();
  const std::string shown = std::to_string(priority);
  const float textWidth = ImGui::CalcTextSize(shown.c_str()).x;
  ImGui::SetCursorPosX(numberStart + std::max(0.0f, (number - textWidth) / 2));
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted(shown.c_str());
  ImGui::SameLine(0, 0);
  ImGui::SetCursorPosX(std::max(ImGui::GetCursorPosX(), numberStart + number) + spacing);
  if (ImGui::Button("+", ImVec2(button, button))) {
    ++priority;
    changed = true;
  }
  ImGui::PopItemFlag();
  ImGui::PopID();
  return changed;
}

void drawModRow(ModInfo& mod, const std::vector<ModInfo>& mods, const std::vector<ModConflict>& conflicts,
                ModScanner& scanner, bool gameMode, std::string& removeAsk) {
  ImGui::PushID(mod.folderName.data(), mod.folderName.data() + mod.folderName.size());
  ImGui::TableNextRow();
  ImGui::TableNextColumn();
  if (ImGui::Checkbox("##on", &mod.enabled)) {
    changeModEnabled(mod, mod.enabled);
    noteModEdit(scanner);
  }
  ImGui::TableNextColumn();
  drawModCell(mod, mods, conflicts);
  ImGui::TableNextColumn();
  ImGui::SetNextItemWidth(-FLT_MIN);
  int priority = mod.priority;
  if (gameMode ? priorityStepper(priority) : ImGui::InputInt("##pri", &priority, 1, 10)) {
    changeModPriority(mod, priority);
    noteModEdit(scanner);
  }
  if (ImGui::IsItemHovered(ImGuiHoveredFlags_ForTooltip)) {
    ImGui::SetTooltip("%s", tr("Higher loads later and wins when two mods replace the same file."));
  }
  ImGui::TableNextColumn();
  if (!gameMode) {
    if (ImGui::Button(kIconFolderOpen)) openWithDesktop(mod.path.string());
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_ForTooltip)) ImGui::SetTooltip("%s", tr("Open this mod's folder"));
    ImGui::SameLine();
  }
  if (ImGui::Button(kIconTrashCan)) removeAsk = mod.folderName;
  if (ImGui::IsItemHovered(ImGuiHoveredFlags_ForTooltip)) {
    ImGui::SetTooltip("%s", tr("Remove: move this mod to the trash"));
  }
  ImGui::PopID();
}

// The conflicts change only with the list, a switch or a priority, so they
// are worked out again only when one of those did.
void refreshConflicts(const std::vector<ModInfo>& mods, ModConflictCache& cache) {
  uint64_t key = 1469598103934665603ull ^ reinterpret_cast<uintptr_t>(mods.data()) ^ mods.size();
  for (const ModInfo& m : mods) {
    key = (key ^ static_cast<uint64_t>(m.enabled)) * 1099511628211ull;
    key = (key ^ static_cast<uint32_t>(m.priority)) * 1099511628211ull;
    key = (key ^ reinterpret_cast<uintptr_t>(m.sharing.get())) * 1099511628211ull;
  }
  if (cache.key == key && cache.conflicts.size() == mods.size()) return;
  cache.key = key;
  cache.conflicts = findModConflicts(mods);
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
  if (!ImGui::BeginTable("mods", 4, flags)) return;
  ImGui::TableSetupScrollFreeze(0, 1);
  // TRANSLATORS: the headers of the mod list: on or off, the mod, its priority.
  ImGui::TableSetupColumn(trc("a mod is on", "On"), ImGuiTableColumnFlags_WidthFixed, 2.2f * fs);
  ImGui::TableSetupColumn(tr("Mod"), ImGuiTableColumnFlags_WidthStretch);
  ImGui::TableSetupColumn(tr("Priority"), ImGuiTableColumnFlags_WidthFixed, 6.5f * fs);
  ImGui::TableSetupColumn("", ImGuiTableColumnFlags_WidthFixed, (state.gameMode ? 2.4f : 4.8f) * fs);
  ImGui::TableHeadersRow();

  const int count = static_cast<int>(state.modList.size());
  refreshConflicts(state.modList, records.modConflicts);
  int selectRow = -1;
  for (int i = 0; !state.modSelect.empty() && i < count && !modScanRunning(state.modScan); ++i) {
    if (state.modList[static_cast<size_t>(i)].folderName == state.modSelect) selectRow = i;
  }
  if (selectRow >= 0) {
    ImGui::SetScrollY(selectRow * ImGui::GetTextLineHeightWithSpacing() * 3.0f);
    state.modSelect.clear();
  }
  ImGuiListClipper clipper;
  clipper.Begin(count);
  if (records.modsFocusRow >= 0 && records.modsFocusRow < count) clipper.IncludeItemByIndex(records.modsFocusRow);
  int focusRow = -1;
  while (clipper.Step()) {
    for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
      const bool seenBefore = focusedItemDrawn();
      const size_t index = static_cast<size_t>(i);
      drawModRow(state.modList[index], state.modList, records.modConflicts.conflicts[index], state.modScan,
                 state.gameMode, records.modRemoveAsk);
      if (!seenBefore && focusedItemDrawn()) focusRow = i;
    }
  }
  records.modsFocusRow = focusRow;
  ImGui::EndTable();
}

}  // namespace

void drawModsPage(LauncherState& state, PageRecords& records) {
  drawLoadModsRow(state);
  drawFolderButtons(state, records);
  drawInstallState(state);
  drawRemoveQuestion(state, records);
  ImGui::BeginDisabled(!state.settings.mods);
  drawSwitchAllButtons(state);
  if (state.modList.empty()) drawEmptyNotice();
  else drawModTable(state, records);
  ImGui::EndDisabled();
}

}  // namespace launcher
