// Stands in for the launcher program in the disc-setup tests: it is the
// copy's supervisor (the launcher's own helper mode), and a launcher that
// starts a copy and then waits to be killed:
//   start <launcher folder> <disc>   startDiscSetup, print "started", wait
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "build_update/build_supervisor.h"
#include "play/disc_setup.h"
#include "state/launcher_state.h"

using namespace launcher;

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == kSuperviseBuildArgument) {
    return runBuildSupervisor(std::vector<std::string>(argv + 2, argv + argc));
  }
  if (argc != 4 || std::string(argv[1]) != "start") return 2;
  LauncherState state;
  state.discSetup.folder = argv[2];
  state.discSetup.supervisor = std::filesystem::read_symlink("/proc/self/exe");  // as the launcher does
  startDiscSetup(state, argv[3]);
  if (!state.discSetup.run.running()) {
    std::printf("failed: %s\n", state.statusText.c_str());
    return 1;
  }
  std::printf("started\n");
  std::fflush(stdout);
  for (;;) ::pause();
}
