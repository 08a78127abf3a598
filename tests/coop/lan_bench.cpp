// The LAN worker's costs against the online-services stand-in:
//   - CPU use of the worker thread while idle after a search, while a search
//     waits for its answer, and while the sign-in waits (goal: under 0.5 % of
//     one core each);
//   - time from a stop request to the worker's end in each of those states
//     (goal: under 10 ms).
// The search is given this PC's network (192.168.1.23/24) so that it runs on
// any machine; everything else is the real worker.
//
// Usage: lan_bench [seconds per CPU figure] [stop runs per state]
#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "coop/lan_worker.h"

using namespace launcher;

namespace {

namespace fs = std::filesystem;

std::vector<PrivateNetwork> homeNetwork() { return {{0xC0A80117, 24}}; }

struct State {
  const char* name;
  const char* scenario;
  bool (*reached)(LanWorker&, const fs::path& log);
};

std::string readAll(const fs::path& file) {
  std::ifstream in(file);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool idle(LanWorker& w, const fs::path&) { return !isLanBusy(w) && lanStatusText(w) == "1 game on your network."; }
bool searchWaits(LanWorker&, const fs::path& log) {
  return readAll(log).find("EOS_LobbySearch_Find") != std::string::npos;
}
bool signInWaits(LanWorker&, const fs::path& log) {
  return readAll(log).find("EOS_Connect_CreateDeviceId") != std::string::npos;
}

constexpr const char* kLobby =
    "[lobby]\nowner = 0002ffeeddccbbaa0099887766554433\nattr.NAME = string:Brom\n"
    "attr.LAN = string:192.168.1.40/24\n";

const State kStates[] = {
    {"idle, signed in", kLobby, idle},
    {"search waiting for its answer", "find_delay = never\n", searchWaits},
    {"sign-in waiting for its answer", "device_id_delay = never\n", signInWaits},
};

double threadCpuSeconds(std::thread& thread) {
  clockid_t clock = 0;
  timespec ts{};
  if (pthread_getcpuclockid(thread.native_handle(), &clock) != 0 || clock_gettime(clock, &ts) != 0) return -1;
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// A worker in the state, or false when it did not get there within 20 s.
bool startIn(LanWorker& worker, const State& state, const fs::path& dir) {
  const fs::path log = dir / "calls.log";
  fs::remove(log);
  std::ofstream(dir / "scenario.txt") << "log = " << log.string() << "\n" << state.scenario;
  worker.ownNetworks = homeNetwork;
  startLanWorker(dir / "eos.ini", worker);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!state.reached(worker, log)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

void cpuFigure(const State& state, const fs::path& dir, double seconds) {
  LanWorker worker;
  if (!startIn(worker, state, dir)) {
    std::printf("%-32s did not get there\n", state.name);
    stopLanWorker(worker);
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // past the state change itself
  const double before = threadCpuSeconds(worker.thread);
  const auto start = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  const double after = threadCpuSeconds(worker.thread);
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  stopLanWorker(worker);
  std::printf("%-32s %6.3f %% of one core over %.1f s (goal: under 0.5 %%)\n", state.name,
              (after - before) / wall * 100, wall);
}

void stopFigure(const State& state, const fs::path& dir, int runs) {
  std::vector<double> ms;
  for (int i = 0; i < runs; ++i) {
    LanWorker worker;
    const bool there = startIn(worker, state, dir);
    // Land anywhere in the worker's 5 or 50 ms sleep.
    std::this_thread::sleep_for(std::chrono::microseconds(500 + (i * 2377) % 50000));
    const auto start = std::chrono::steady_clock::now();
    stopLanWorker(worker);
    if (there) ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  if (ms.empty()) {
    std::printf("%-32s did not get there\n", state.name);
    return;
  }
  std::sort(ms.begin(), ms.end());
  std::printf("%-32s median %.3f ms, max %.3f ms over %zu stops (goal: under 10 ms)\n", state.name,
              ms[ms.size() / 2], ms.back(), ms.size());
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 5.0;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 20;
  const char* base = std::getenv("TMPDIR");
  std::string templ = std::string(base && *base ? base : "/tmp") + "/qln-lan-bench-XXXXXX";
  if (::mkdtemp(templ.data()) == nullptr) return 1;
  const fs::path dir = templ;
  std::ofstream(dir / "eos.ini") << "ProductId = p\nSandboxId = s\nDeploymentId = d\nClientId = c\nClientSecret = x\n";
  ::setenv("QUILLON_EOS_SCENARIO", (dir / "scenario.txt").c_str(), 1);

  std::printf("LAN worker CPU use (worker thread's own CPU time)\n");
  for (const State& state : kStates) cpuFigure(state, dir, seconds);
  std::printf("\nFrom a stop request to the worker's end\n");
  for (const State& state : kStates) stopFigure(state, dir, runs);

  std::error_code ec;
  fs::remove_all(dir, ec);
  return 0;
}
