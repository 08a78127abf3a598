// Stands in for the launcher program in the tests of the backup before a game
// start: copied into a temporary launcher folder, it presses Play for the game
// executable given as its argument, follows the backup as the frame loop
// would, answers the question a failed backup asks with its second argument
// ("play-anyway" or "back"), and prints what it saw at each step.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "play/game_launch.h"
#include "play/save_steps.h"
#include "saves/save_jobs.h"
#include "settings/settings.h"
#include "state/launcher_state.h"

using namespace launcher;

namespace {

void follow(LauncherState& state) {
  for (int i = 0; i < 4000 && saveJobRunning(state.saves); ++i) {
    if (!pollSaveJobs(state)) usleep(5000);
  }
}

void pressPlay(LauncherState& state, const char* answer) {
  launchGame(state);
  std::printf("waiting=%d\nstatus_while=%s\n", state.saves.startWaits, state.statusText.c_str());
  follow(state);
  std::printf("failure_dialog=%d\nfailure=%s\n", state.saves.failureDialogRequest, state.saves.failure.c_str());
  if (state.saves.failureDialogRequest && answer) {
    state.saves.failureDialogRequest = false;
    if (std::string(answer) == "play-anyway") startWithoutBackup(state);
    else keepBackupFailure(state);
  }
  std::printf("status=%s\nstarted=%d\n", state.statusText.c_str(), static_cast<bool>(state.game));
  if (state.game) {
    int32_t code = 0;
    while (state.game.poll(code)) usleep(5000);
    state.game.close();
  }
}

}  // namespace

int main(int argc, char** argv) {
  LauncherState state;
  state.settings = loadSettings();
  if (argc > 1) state.gameExecutable = argv[1];
  const char* answer = argc > 2 ? argv[2] : nullptr;
  std::printf("-- first\n");
  pressPlay(state, answer);
  std::printf("-- second\n");
  pressPlay(state, answer);
  return 0;
}
