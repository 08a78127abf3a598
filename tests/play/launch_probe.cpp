// Stands in for the launcher program in the game-launch tests: copied into a
// temporary launcher folder, it loads launcher.ini there, presses Play once
// (launchGame) for the game executable given as its argument, prints what the
// launch left behind, and waits for the game when one was started. With a
// second argument "play-anyway" or "back" it answers the question asked when
// the settings could not be saved.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "play/game_launch.h"
#include "process/child_process.h"
#include "settings/settings.h"
#include "state/launcher_state.h"

using namespace launcher;

int main(int argc, char** argv) {
  LauncherState state;
  state.settings = loadSettings();
  if (argc > 1) state.gameExecutable = argv[1];
  static bool hidden = false;
  state.hideWindow = [] { hidden = true; };
  launchGame(state);
  std::printf("settings_dialog=%d\nquestion=%s\n", state.settingsDialogRequest,
              state.settingsDialogRequest ? unsavedSettingsQuestion(state).c_str() : "");
  if (state.settingsDialogRequest && argc > 2) {
    state.settingsDialogRequest = false;
    if (std::string(argv[2]) == "play-anyway") playWithUnsavedSettings(state);
    else keepUnsavedSettings(state);
  }
  std::printf("status=%s\nerror=%d\nbuild_dialog=%d\nstarted=%d\nhidden=%d\n", state.statusText.c_str(),
              state.statusIsError, state.buildDialogRequest, static_cast<bool>(state.game), hidden);
  if (state.game) {
    int32_t code = 0;
    while (state.game.poll(code)) usleep(5000);
    state.game.close();
    std::printf("exit=%d\n", code);
  }
  return 0;
}
