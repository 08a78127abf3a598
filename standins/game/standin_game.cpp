// A stand-in for the rebuilt game ps2EntryRunner, in two parts.
//
// As the game (the demo launcher folder, the end-to-end tests, the launcher's
// benchmark): it prints its arguments, its working directory and the ZEPH_*
// variables it was started with (the value of one named like a secret, the
// join code among them, as "(hidden)"), waits a little, then ends. To try the
// launcher's failure handling it can end otherwise:
//   QUILLON_STANDIN_EXIT=<n>        exit with status n
//   QUILLON_STANDIN_EXIT=signal:<n> die by signal n (signal:11 is a crash)
//   QUILLON_STANDIN_SECONDS=<s>     keep running for s seconds first (default 3)
//   QUILLON_STANDIN_HELPER=<s>      leave a helper behind (as a crash reporter
//                                   would) that holds the game's output open
//                                   for s seconds, then writes
//                                   "stand-in helper: done" and ends
// The same can be given on the command line after the game executable:
//   --exit <n>, --signal <n>, --seconds <s>.
//
// As any child the launcher starts (the process tests, the output pump's
// benchmark): when one argument is an action below, every argument is one,
// done in order; an argument "@FILE" reads further actions from FILE, one per
// line, so a start with a single argument can still run a whole script. Other
// arguments (such as the game executable path) are ignored, and nothing else is
// printed.
//   out:TEXT / err:TEXT   write TEXT plus "\n" to stdout / stderr (unbuffered)
//   rawout:TEXT           write TEXT to stdout without a line break
//   lines:N               write "line 1" to "line N", odd ones to stdout, even
//                         ones to stderr
//   record:FILE           write argv, working directory, session, stdin, open
//                         descriptors and the environment into FILE (whole:
//                         written aside, then renamed)
//   sleep:MS              sleep MS milliseconds
//   background:MS         fork a grandchild that keeps stdout, sleeps MS, then
//                         writes "grandchild done" and exits
//   spam:BYTES            write BYTES bytes of 'x' to stdout in 64 KiB blocks
//   exit:N                exit with status N
//   signal:N              die by signal N
//
// It is built without the sanitizers, so that a signal it raises on purpose
// ends it as it would end a game.
#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

// ---------------------------------------------------------------------------
// The game of the demo folder
// ---------------------------------------------------------------------------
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

// A variable whose name says it holds a secret: its value never reaches the log.
bool namedLikeASecret(const char* entry) {
  const char* eq = std::strchr(entry, '=');
  std::string name(entry, eq ? static_cast<size_t>(eq - entry) : std::strlen(entry));
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const char* word : {"CODE", "SECRET", "TOKEN", "PASS", "KEY", "AUTH", "CREDENTIAL"}) {
    if (name.find(word) != std::string::npos) return true;
  }
  return false;
}

int playTheGame(int argc, char** argv) {
  std::printf("ps2EntryRunner (Quillon demo stand-in)\n");
  for (int i = 0; i < argc; ++i) std::printf("argv[%d] = %s\n", i, argv[i]);
  std::vector<char> cwd(4096);
  std::printf("working directory = %s\n", getcwd(cwd.data(), cwd.size()) ? cwd.data() : "(unknown)");
  for (char** e = environ; *e; ++e) {
    if (std::strncmp(*e, "ZEPH_", 5) == 0 && namedLikeASecret(*e)) {
      std::printf("%.*s=(hidden)\n", static_cast<int>(std::strcspn(*e, "=")), *e);
    } else if (std::strncmp(*e, "ZEPH_", 5) == 0 || std::strncmp(*e, "LD_LIBRARY_PATH=", 16) == 0) {
      std::printf("%s\n", *e);
    }
  }
  if (argc < 2) std::fprintf(stderr, "no game executable was given\n");
  std::fflush(stdout);

  const Ending ending = readEnding(argc, argv);
  if (const char* helper = std::getenv("QUILLON_STANDIN_HELPER"); helper && std::atof(helper) > 0) {
    if (::fork() == 0) {
      std::this_thread::sleep_for(std::chrono::duration<double>(std::atof(helper)));
      std::printf("stand-in helper: done\n");
      std::fflush(stdout);
      std::_Exit(0);
    }
  }
  std::this_thread::sleep_for(std::chrono::duration<double>(ending.seconds));
  if (ending.signal > 0) {
    std::fprintf(stderr, "stand-in: ending by signal %d\n", ending.signal);
    signal(ending.signal, SIG_DFL);
    raise(ending.signal);
  }
  std::printf("stand-in: exiting with status %d\n", ending.exitCode);
  return ending.exitCode;
}

// ---------------------------------------------------------------------------
// Actions for the tests
// ---------------------------------------------------------------------------
void sleepMs(long ms) {
  struct timespec t {ms / 1000, (ms % 1000) * 1000000L};
  while (::nanosleep(&t, &t) != 0 && errno == EINTR) {
  }
}

// The signal's default action, unblocked first: a child may inherit it blocked.
[[noreturn]] void dieBy(int signal) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigaction(signal, &action, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  ::kill(::getpid(), signal);
  sleepMs(5000);
  std::_Exit(99);
}

constexpr const char* kVerbs[] = {"out", "err", "rawout", "lines", "record", "sleep", "background",
                                  "spam", "exit", "signal"};

std::string verbOf(const std::string& action) {
  const size_t colon = action.find(':');
  return colon == std::string::npos ? std::string() : action.substr(0, colon);
}

bool isAction(const std::string& argument) {
  if (!argument.empty() && argument[0] == '@') return true;
  const std::string verb = verbOf(argument);
  for (const char* known : kVerbs) {
    if (verb == known) return true;
  }
  return false;
}

void writeAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    data += n;
    size -= static_cast<size_t>(n);
  }
}

void writeText(int fd, const std::string& text) { writeAll(fd, text.data(), text.size()); }

std::string linkTarget(const std::string& link) {
  char buffer[PATH_MAX] = {};
  const ssize_t n = ::readlink(link.c_str(), buffer, sizeof buffer - 1);
  return n < 0 ? std::string("?") : std::string(buffer, static_cast<size_t>(n));
}

void record(const std::string& file, int argc, char** argv) {
  const std::string part = file + ".part";
  std::ofstream out(part, std::ios::binary | std::ios::trunc);
  for (int i = 0; i < argc; ++i) out << "arg=" << argv[i] << '\n';
  char cwd[PATH_MAX] = {};
  out << "cwd=" << (::getcwd(cwd, sizeof cwd) ? cwd : "?") << '\n';
  out << "pid=" << ::getpid() << '\n';
  out << "sid=" << ::getsid(0) << '\n';
  out << "stdin=" << linkTarget("/proc/self/fd/0") << '\n';
  // Descriptors past 2, by what they point at (the listing's own one left out).
  if (DIR* dir = ::opendir("/proc/self/fd")) {
    const int own = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
      const int fd = std::atoi(entry->d_name);
      if (entry->d_name[0] == '.' || fd <= 2 || fd == own) continue;
      out << "fd=" << linkTarget(std::string("/proc/self/fd/") + entry->d_name) << '\n';
    }
    ::closedir(dir);
  }
  for (char** e = environ; *e != nullptr; ++e) out << "env=" << *e << '\n';
  out.close();
  std::rename(part.c_str(), file.c_str());
}

void spam(long long bytes) {
  static char block[65536];
  std::memset(block, 'x', sizeof block);
  while (bytes > 0) {
    const size_t n = bytes < static_cast<long long>(sizeof block) ? static_cast<size_t>(bytes) : sizeof block;
    writeAll(STDOUT_FILENO, block, n);
    bytes -= static_cast<long long>(n);
  }
}

void run(const std::string& action, int argc, char** argv);

void runScript(const std::string& file, int argc, char** argv) {
  std::ifstream in(file, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) run(line, argc, argv);
}

void run(const std::string& action, int argc, char** argv) {
  const std::string verb = verbOf(action);
  const std::string arg = verb.empty() ? std::string() : action.substr(verb.size() + 1);
  if (!action.empty() && action[0] == '@') {
    runScript(action.substr(1), argc, argv);
  } else if (verb == "out") {
    writeText(STDOUT_FILENO, arg + "\n");
  } else if (verb == "err") {
    writeText(STDERR_FILENO, arg + "\n");
  } else if (verb == "lines") {
    const long count = std::atol(arg.c_str());
    for (long i = 1; i <= count; ++i) writeText(i % 2 ? STDOUT_FILENO : STDERR_FILENO, "line " + std::to_string(i) + "\n");
  } else if (verb == "rawout") {
    writeText(STDOUT_FILENO, arg);
  } else if (verb == "record") {
    record(arg, argc, argv);
  } else if (verb == "sleep") {
    sleepMs(std::atol(arg.c_str()));
  } else if (verb == "background") {
    if (::fork() == 0) {
      sleepMs(std::atol(arg.c_str()));
      writeText(STDOUT_FILENO, "grandchild done\n");
      std::_Exit(0);
    }
  } else if (verb == "spam") {
    spam(std::atoll(arg.c_str()));
  } else if (verb == "exit") {
    std::_Exit(std::atoi(arg.c_str()));
  } else if (verb == "signal") {
    dieBy(std::atoi(arg.c_str()));
  }
}

}  // namespace

int main(int argc, char** argv) {
  bool scripted = false;
  for (int i = 1; i < argc && !scripted; ++i) scripted = isAction(argv[i]);
  if (!scripted) return playTheGame(argc, argv);
  for (int i = 1; i < argc; ++i) run(argv[i], argc, argv);
  return 0;
}
