// A stand-in for the launcher program in the game-executable tests: copied into
// a temporary tree and run there, it prints what the automatic search finds
// from its own folder.
#include "play/game_executable.h"

#include <cstdio>

using namespace launcher;

int main() {
  std::printf("found=%s\n", findGameExecutable().c_str());
  return 0;
}
