// The Advanced page: the game executable in use (Browse, Find automatically),
// the build or update button, the community link, the troubleshooting folders,
// the desktop's applications menu and Steam, the experimental 60 FPS patch and
// "Restore default settings". Browse works in
// every layout (our own browser where there is no desktop dialog); the
// folder buttons and the Desktop section need a desktop and are left out in
// Game Mode.
#include <string>

#include "base/translate.h"
#include "build_update/update_info.h"
#include "core/home_logic.h"
#include "imgui.h"
#include "misc/cpp/imgui_stdlib.h"
#include "base/translate.h"
#include "page_logic/advanced_options.h"
#include "page_logic/language_options.h"
#include "page_logic/version_options.h"
#include "pages/app_menu_row.h"
#include "pages/disc_setup_pick.h"
#include "pages/page_records.h"
#include "pages/pages.h"
#include "pages/saves_section.h"
#include "play/disc_setup.h"
#include "play/game_executable.h"
#include "process/desktop.h"
#include "settings/install_layout.h"
#include "settings/settings.h"
#include "settings/settings_guard.h"
#include "state/launcher_state.h"
#include "widgets/icons.h"
#include "widgets/page_rows.h"
#include "widgets/text.h"
#include "widgets/ui.h"

namespace launcher {

namespace {

constexpr const char* kNotElf =
    N_("That is not the game executable: choose SLES_246.80 from the extracted disc, not the disc image.");

// ---------------------------------------------------------------------------
// Game files

// A file picked with Browse: only an ELF file becomes the game executable.
void useChosenFile(LauncherState& state, const std::filesystem::path& chosen) {
  if (chosen.empty()) return;  // cancelled
  if (!isElfFile(chosen)) {
    state.statusText = tr(kNotElf);
    state.statusIsError = true;
    return;
  }
  state.gameExecutable = chosen;
  state.settings.elf = chosen.string();
  state.statusText.clear();
  state.statusIsError = false;
}

// The desktop's dialog in the desktop layout, our browser otherwise; it opens
// beside the executable in use, or in the launcher folder.
void browseForExecutable(LauncherState& state, FilePick& pick) {
  FilePickRequest request;
  request.title = tr("Choose the game executable (SLES_246.80) from the extracted disc");
  request.hint = tr("Only a file named like SLES_246.80 can be chosen.");
  request.rule = [](const std::filesystem::path& path, bool isFolder) {
    return !isFolder && isGameExecutableName(path.filename().string());
  };
  if (!state.gameExecutable.empty()) request.startFolder = state.gameExecutable.parent_path();
  request.onChosen = useChosenFile;
  pick.start(state, std::move(request));
}

// The search again, always offered: a file found clears the status that asked for it.
void findAutomatically(LauncherState& state) {
  state.settings.elf.clear();
  state.gameExecutable = findGameExecutable();
  if (state.gameExecutable.empty()) return;
  state.statusText.clear();
  state.statusIsError = false;
}

// The path in a read-only field, where it can be selected and copied; shown
// whole however long it is.
void executableField(const LauncherState& state, float width) {
  std::string shown = state.gameExecutable.empty() ? tr("(not found)") : state.gameExecutable.string();
  ImGui::SetNextItemWidth(width);
  ImGui::InputText("##elf", &shown, ImGuiInputTextFlags_ReadOnly);
}

void drawExecutableRow(LauncherState& state, FilePick& pick) {
  const float fs = ImGui::GetFontSize();
  ui::settingRow(tr("Game executable"));
  const float available = ImGui::GetContentRegionAvail().x;
  const float width = available - 6 * fs < 22 * fs ? available - 6 * fs : 22 * fs;
  executableField(state, width > fs ? width : fs);
  ImGui::SameLine();
  ImGui::BeginDisabled(pick.isOpen());  // one dialog at a time
  if (ImGui::Button(tr("Browse..."))) browseForExecutable(state, pick);
  ImGui::EndDisabled();
  if (state.gameMode) {
    ui::helpText(tr("SLES_246.80 from the extracted game disc, found next to the launcher. Browse to pick another "
                    "copy."));
  } else {
    ui::helpText(tr("SLES_246.80 from the extracted game disc. Found automatically when the disc is extracted next "
                    "to the launcher."));
  }
  ImGui::SetCursorPosX(ui::valueColumn());
  if (ImGui::SmallButton(tr("Find automatically"))) findAutomatically(state);
}

// While no game executable is known (or a setup runs): the disc setup, with
// its bar and Cancel while it runs, and qln_setup's messages in full while
// the status is still the one its failure left.
void drawDiscSetupRow(LauncherState& state, FilePick& pick) {
  const DiscSetupRun& setup = state.discSetup;
  const bool running = discSetupRunning(state);
  if (!running && !state.gameExecutable.empty()) return;
  ImGui::Spacing();
  ui::settingRow(tr("Disc"));
  if (running) {
    const float fs = ImGui::GetFontSize();
    const float width = ImGui::GetContentRegionAvail().x - 6 * fs;
    ImGui::PushStyleColor(ImGuiCol_PlotHistogram, ui::kAccent);
    const float progress = setup.run.progress;
    ImGui::ProgressBar(progress, ImVec2(width > fs ? width : fs, 0), percentText(progress).c_str());
    ImGui::PopStyleColor();
    ImGui::SameLine();
    ImGui::BeginDisabled(setup.cancelRequested);
    if (ImGui::Button((std::string(tr("Cancel")) + "##disc").c_str())) cancelDiscSetup(state);
    ImGui::EndDisabled();
    ui::helpText(discSetupLine(state).c_str());
    return;
  }
  const bool tool = setupToolPresent(state);
  ImGui::BeginDisabled(pick.isOpen() || !discSetupOffered(state, tool));
  if (ImGui::Button(ui::iconLabel(kIconCompactDisc, tr(kSetUpFromDisc)).c_str())) pickDiscForSetup(state, pick);
  ImGui::EndDisabled();
  if (!setup.failureStatus.empty() && state.statusText == setup.failureStatus) {
    ImGui::SetCursorPosX(ui::valueColumn());
    ui::colouredTextWrapped(ui::kAmber, setup.failure);
  }
  if (tool) {
    ui::helpText(tr("Copies the game files from your disc, a disc image or an extracted copy into the folder "
                    "\"extracted\" beside the launcher. Then build the game."));
  } else {
    ui::helpText(tr("qln_setup is missing from the launcher folder: reinstall Quillon to set up from a disc."));
  }
}

// ---------------------------------------------------------------------------
// Game build

void drawGameBuildSection(LauncherState& state, UpdateInfo& info) {
  if (!buildScriptPresent()) return;
  const UpdateState update = info.load();
  // The version text is written before the state that makes us read it.
  const GameBuildButton button = gameBuildButton(update, update == UpdateState::Available ? info.latestVersion : "",
                                                 gameIsBuilt(), gameNeedsRebuild());
  ui::sectionHeader(tr("Game build"));
  ui::settingRow(tr("Game"));
  ImGui::BeginDisabled(state.build.run.running() || discSetupRunning(state) || info.busy());
  if (ImGui::Button(button.label.c_str())) {
    if (button.opensUpdate) info.updateDialogRequest = true;
    else state.buildDialogRequest = true;
  }
  ImGui::EndDisabled();
  ui::helpText(button.help);
}

// The version in use and, when an earlier one is kept, the way back to it
// (asked first, in the home screen's dialog).
void drawVersionSection(LauncherState& state) {
  const VersionRow row = currentVersionRow(launcherFolder());  // looked up each frame: an install may change it
  if (!row.shown) return;
  ui::sectionHeader("Quillon");
  ui::settingRow(tr("Version"));
  ImGui::TextUnformatted(row.version.c_str());
  if (!row.goBackLabel.empty()) {
    ImGui::SetCursorPosX(ui::valueColumn());
    if (ImGui::Button(ui::iconLabel(kIconRotateLeft, row.goBackLabel).c_str())) state.goBackDialogRequest = true;
  }
  ui::helpText(row.help.c_str());
}

// The launcher's language: a change shows from the next frame on.
void drawLanguageSection(LauncherSettings& s) {
  ui::sectionHeader(tr("Language"));
  ui::settingRow(tr("Language"));
  ImGui::PushID("language");
  const std::vector<LanguageChoice> choices = languageChoices(desktopLanguage());
  const int current = languageChoiceIndex(choices, s.language);
  if (ImGui::BeginCombo("##v", choices[current].label.c_str())) {
    for (int i = 0; i < static_cast<int>(choices.size()); ++i) {
      if (ImGui::Selectable(choices[i].label.c_str(), i == current)) chooseLanguage(s, choices[i].code);
      if (i == current) ImGui::SetItemDefaultFocus();
    }
    ImGui::EndCombo();
  }
  ImGui::PopID();
}

// ---------------------------------------------------------------------------
// Community, troubleshooting, experimental

void drawCommunitySection() {
  ui::sectionHeader(tr("Community"));
  ui::settingRow("Discord");
  if (ImGui::Button(ui::iconLabel(kIconComments, tr("Join the Quillon Discord")).c_str())) {
    openWithDesktop(kCommunityUrl);
  }
  ui::helpText(tr("News, help, and co-op partners."));
}

void drawFolderButtons(const LauncherState& state) {
  ui::settingRow(tr("Folders"));
  ImGui::PushID("Folders");
  const bool haveGame = !state.gameExecutable.empty();
  if (ImGui::Button(ui::iconLabel(kIconFileLines, "run_log.txt").c_str()) && haveGame) {
    openWithDesktop(gameLogOf(state.gameExecutable).string());
  }
  const std::string memoryCard = ui::iconLabel(kIconFolderOpen, tr("Memory card"));
  ui::sameLineOrWrap(memoryCard.c_str(), ui::valueColumn());
  if (ImGui::Button(memoryCard.c_str()) && haveGame) {
    openWithDesktop(memoryCardFolderOf(state.gameExecutable).string());
  }
  const std::string launcherFolderLabel = ui::iconLabel(kIconFolderOpen, tr("Launcher folder"));
  ui::sameLineOrWrap(launcherFolderLabel.c_str(), ui::valueColumn());
  if (ImGui::Button(launcherFolderLabel.c_str())) {
    openWithDesktop(launcherFolder().string());
  }
  ImGui::PopID();
  ImGui::Spacing();
}

void drawTroubleshootingSection(LauncherState& state) {
  if (state.gameMode) return;
  ui::sectionHeader(tr("Troubleshooting"));
  checkboxRow(tr("Console"), tr("Show the game's console window"), state.settings.show_console,
              tr("Its output is always saved to run_log.txt."));
  drawFolderButtons(state);
}

// Where the desktop finds the launcher: its applications menu and Steam.
void drawDesktopSection(LauncherState& state, SteamRowLine& steamRow) {
  if (state.gameMode) return;
  ui::sectionHeader(tr("Desktop"));
  drawAppMenuRow(state);
  drawAddToSteamRow(steamRow);
}

void drawExperimentalSection(LauncherSettings& s) {
  ui::sectionHeader(ui::iconLabel(kIconFlask, tr("Experimental")).c_str());
  checkboxRow(tr("60 FPS patch"), tr("Run the game at 60 FPS where your PC keeps up"), s.fps60,
              tr("Drops to 30 in heavy scenes instead of slowing down. Not playable yet: some animations run at "
                 "double speed at 60. Use frame generation for smooth play."));
  ImGui::Spacing();
}

}  // namespace

void drawAdvancedPage(LauncherState& state, PageRecords& records) {
  ui::sectionHeader(tr("Game files"));
  drawExecutableRow(state, records.filePick);
  drawDiscSetupRow(state, records.filePick);
  drawGameBuildSection(state, *records.update);
  drawVersionSection(state);
  drawLanguageSection(state.settings);
  drawCommunitySection();
  drawTroubleshootingSection(state);
  drawDesktopSection(state, records.steamRow);
  drawExperimentalSection(state.settings);
  ImGui::SetCursorPosX(ui::valueColumn());
  // Nothing is written here: launcher.ini gets the defaults at the next launch
  // or exit, also when it could not be read and was kept until now.
  if (ImGui::Button(tr("Restore default settings"))) {
    restoreDefaultSettings(state.settings);
    setLanguage(state.settings.language);  // the desktop's again
    releaseKeptSettings(state);
  }
  drawSavesSection(state, records.saves);  // last, so that the settings' rows keep their places
}

}  // namespace launcher
