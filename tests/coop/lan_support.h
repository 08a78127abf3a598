// What the sign-in, LAN worker and LAN page tests share: a scenario for the
// online-services stand-in with its call log, an eos.ini beside it, and
// waiting (with a generous deadline, so that a hang fails instead of blocking).
#pragma once

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "support/temp_folder.h"

namespace lan_test {

namespace fs = std::filesystem;

inline constexpr const char* kFullEosIni =
    "; test IDs\n"
    "ProductId = prod-1\n"
    "SandboxId = sand-1\n"
    "DeploymentId = dep-1\n"
    "ClientId = client-1\n"
    "ClientSecret = \"s3cr3t-value\"\n";
inline constexpr const char* kSecret = "s3cr3t-value";

// This PC's user in the stand-in unless a scenario says otherwise.
inline constexpr const char* kLocalUser = "0002a1b2c3d4e5f60718293a4b5c6d7e";

inline constexpr const char* kOverrides[] = {"ZEPH_EOS_PRODUCT_ID", "ZEPH_EOS_SANDBOX_ID", "ZEPH_EOS_DEPLOYMENT_ID",
                                             "ZEPH_EOS_CLIENT_ID", "ZEPH_EOS_CLIENT_SECRET"};

// A scenario file named by QUILLON_EOS_SCENARIO for as long as the record
// lives, logging every SDK call, and an eos.ini in the same folder.
class Service {
 public:
  explicit Service(const std::string& scenario, const std::string& eosIniText = kFullEosIni) {
    for (const char* name : kOverrides) ::unsetenv(name);
    testing_support::writeFile(eosIni, eosIniText);
    write(scenario);
    ::setenv("QUILLON_EOS_SCENARIO", scenarioFile.c_str(), 1);
  }
  ~Service() { ::unsetenv("QUILLON_EOS_SCENARIO"); }
  Service(const Service&) = delete;
  Service& operator=(const Service&) = delete;

  // Replaces the scenario; the stand-in reads lobbies and search answers anew
  // at the next search.
  void write(const std::string& scenario) {
    testing_support::writeFile(scenarioFile, "log = " + logFile.string() + "\n" + scenario);
  }
  std::string calls() const { return testing_support::readFile(logFile); }
  int count(const std::string& call) const {
    const std::string log = calls();
    int n = 0;
    for (size_t at = log.find(call); at != std::string::npos; at = log.find(call, at + 1)) ++n;
    return n;
  }

  testing_support::TempFolder dir;
  fs::path scenarioFile = dir / "scenario.txt";
  fs::path logFile = dir / "eos_calls.log";
  fs::path eosIni = dir / "eos.ini";
};

// Polls until `done` or the deadline; false when the deadline passed.
inline bool waitFor(const std::function<bool()>& done, double seconds = 30) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace lan_test
