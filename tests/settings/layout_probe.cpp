// A stand-in for the launcher program in the install-layout tests: copied or
// linked into a temporary folder and run there, it prints what the layout
// functions answer for its own location as key=value lines. With the arguments
// "save-volume N" it first loads launcher.ini, sets the volume and saves it.
#include "settings/install_layout.h"
#include "settings/settings.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace launcher;

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "save-volume") == 0) {
    LauncherSettings settings = loadSettings();
    settings.volume = std::atoi(argv[2]);
    saveSettings(settings);
  }
  std::printf("launcher_folder=%s\n", launcherFolder().c_str());
  std::printf("settings_file=%s\n", settingsFile().c_str());
  std::printf("rebuilt_game=%s\n", rebuiltGameFile().c_str());
  std::printf("mods_folder=%s\n", modsFolder().c_str());
  std::printf("game_built=%d\n", gameIsBuilt() ? 1 : 0);
  std::printf("build_script_present=%d\n", buildScriptPresent() ? 1 : 0);
  std::printf("needs_rebuild=%d\n", gameNeedsRebuild() ? 1 : 0);
  std::printf("volume=%d\n", static_cast<int>(loadSettings().volume));
  return 0;
}
