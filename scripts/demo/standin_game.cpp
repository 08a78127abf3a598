// A stand-in for the rebuilt game ps2EntryRunner, for the demo launcher folder:
// it prints its arguments, its working directory and the ZEPH_* variables it
// was started with, then ends. To try the launcher's failure handling it can
// end otherwise:
//   QUILLON_STANDIN_EXIT=<n>        exit with status n
//   QUILLON_STANDIN_EXIT=signal:<n> die by signal n (signal:11 is a crash)
//   QUILLON_STANDIN_SECONDS=<s>     keep running for s seconds first (default 3)
// The same can be given on the command line after the game executable:
//   --exit <n>, --signal <n>, --seconds <s>.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

struct Ending {
  int exitCode = 0;
  int signal = 0;
  double seconds = 3.0;
};

void parseExit(const std::string& value, Ending& ending) {
  if (value.rfind("signal:", 0) == 0) ending.signal = std::atoi(value.c_str() + 7);
  else ending.exitCode = std::atoi(value.c_str());
}

Ending readEnding(int argc, char** argv) {
  Ending ending;
  if (const char* e = std::getenv("QUILLON_STANDIN_EXIT")) parseExit(e, ending);
  if (const char* s = std::getenv("QUILLON_STANDIN_SECONDS")) ending.seconds = std::atof(s);
  for (int i = 2; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--exit") ending.exitCode = std::atoi(argv[i + 1]);
    else if (option == "--signal") ending.signal = std::atoi(argv[i + 1]);
    else if (option == "--seconds") ending.seconds = std::atof(argv[i + 1]);
  }
  return ending;
}

}  // namespace

int main(int argc, char** argv) {
  std::printf("ps2EntryRunner (Quillon demo stand-in)\n");
  for (int i = 0; i < argc; ++i) std::printf("argv[%d] = %s\n", i, argv[i]);
  std::vector<char> cwd(4096);
  std::printf("working directory = %s\n", getcwd(cwd.data(), cwd.size()) ? cwd.data() : "(unknown)");
  for (char** e = environ; *e; ++e) {
    if (std::strncmp(*e, "ZEPH_", 5) == 0 || std::strncmp(*e, "LD_LIBRARY_PATH=", 16) == 0) {
      std::printf("%s\n", *e);
    }
  }
  if (argc < 2) std::fprintf(stderr, "no game executable was given\n");
  std::fflush(stdout);

  const Ending ending = readEnding(argc, argv);
  std::this_thread::sleep_for(std::chrono::duration<double>(ending.seconds));
  if (ending.signal > 0) {
    std::fprintf(stderr, "stand-in: ending by signal %d\n", ending.signal);
    signal(ending.signal, SIG_DFL);
    raise(ending.signal);
  }
  std::printf("stand-in: exiting with status %d\n", ending.exitCode);
  return ending.exitCode;
}
