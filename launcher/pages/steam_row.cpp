// "Add to Steam": the launcher as a non-Steam game for every Steam user of this
// player, so a handheld player finds it where everything else starts. The work
// is in launcher/steam; the row keeps only the last outcome's line (in the
// page records), drawn on the main thread alone.
#include "pages/steam_row.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "base/translate.h"
#include "build_update/installed_folder.h"
#include "imgui.h"
#include "settings/install_layout.h"
#include "steam/steam_shortcut.h"
#include "widgets/steam_pictures.h"
#include "widgets/ui.h"

namespace launcher {

namespace {

fs::path homeFolder() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] != '\0') return home;
  const passwd* entry = ::getpwuid(::getuid());
  return entry != nullptr && entry->pw_dir != nullptr ? fs::path(entry->pw_dir) : fs::path();
}

void addLauncherToSteam(SteamRowLine& line) {
  SteamShortcut shortcut;
  // In an installed folder: the folder's own link, which outlives the version running now.
  shortcut.program = stableProgramPath(launcherFolder() / "QuillonLauncher");
  shortcut.startFolder = shortcut.program.parent_path();
  const SteamPictures pictures = makeSteamPictures();
  shortcut.iconPng = pictures.icon;
  shortcut.portraitPng = pictures.portrait;
  shortcut.widePng = pictures.wide;
  const fs::path home = homeFolder();
  const AddToSteamResult result =
      addToSteam(home.empty() ? std::vector<fs::path>{} : steamFoldersIn(home), shortcut);
  line.message = result.message;
  line.isError = !result.ok;
}

}  // namespace

void drawAddToSteamRow(SteamRowLine& state) {
  ui::settingRow("Steam");
  if (ImGui::Button(tr("Add to Steam"))) addLauncherToSteam(state);
  if (state.message.empty()) {
    ui::helpText(tr("Adds Quillon to your Steam library as a non-Steam game. Close Steam first."));
  } else if (state.isError) {
    ImGui::SetCursorPosX(ui::valueColumn());
    ImGui::PushStyleColor(ImGuiCol_Text, ui::kAmber);
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(state.message.c_str());
    ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
    ImGui::Spacing();
  } else {
    ui::helpText(state.message.c_str());
  }
}

}  // namespace launcher
