// The LAN worker's record: what the worker thread owns (the SDK context), what
// it shares with the UI thread (status line and lobby list), and its flags.
//
// Synchronisation:
//   - `lock` (the worker lock) guards statusText, statusIsError and lobbies.
//     The UI thread takes it briefly for each read; the worker for each write.
//     The worker's sleeps wait on `wake` under this lock, so a stop request
//     ends them at once instead of after the rest of a 50 ms tick.
//   - stop, refreshRequested, busy and signInFailed are atomics read and
//     written without it.
//   - eosIni is written by the UI thread before the thread starts, then only
//     read by the worker, like ownNetworks; `thread`, `started` and
//     `threadFailed` belong to the UI thread.
//   - `eos` belongs to the worker thread while it runs: the SDK calls its
//     completion callbacks inside EOS_Platform_Tick on that thread, so it
//     needs no lock. The UI thread touches it only after joining the thread
//     (stopLanWorker shuts the SDK down; a new run after a failed sign-in).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "coop/eos_sdk.h"
#include "coop/networks.h"
#include "base/translate.h"  // N_

namespace launcher {

// One listed game.
struct LobbyInfo {
  std::string ownerId;  // the host's product user id as text, at most 32 characters
  std::string code;     // attribute "CODE"
  std::string name;     // attribute "NAME"; "Player" when empty
  int delay = 3;        // attribute "DELAY", limited to 1..10
  int availableSlots = 0;
  bool isThisPc = false;  // the lobby of this PC's own signed-in user

  bool operator==(const LobbyInfo&) const = default;
};

// Written by the SDK's completion callbacks; `done` is cleared just before
// each request is issued.
struct EosCompletion {
  EOS_EResult resultCode = EOS_Success;
  int32_t done = 0;
  EOS_ContinuanceToken continuanceToken = nullptr;
  EOS_ProductUserId localUserId = nullptr;
};

struct EosContext {
  EOS_HPlatform platform = nullptr;
  EOS_HConnect connect = nullptr;
  EOS_HLobby lobby = nullptr;
  EOS_ProductUserId localUserId = nullptr;
  EosCompletion completion;
  bool sdkStarted = false;  // EOS_Initialize succeeded and EOS_Shutdown has not run yet
};

struct LanWorker {
  LanWorker() = default;
  // Stops and joins a worker still running (stopLanWorker does it at exit).
  ~LanWorker();
  LanWorker(const LanWorker&) = delete;
  LanWorker& operator=(const LanWorker&) = delete;

  std::mutex lock;
  std::condition_variable wake;
  std::string statusText = N_("Not connected.");  // translated where it is read
  bool statusIsError = false;
  std::vector<LobbyInfo> lobbies;

  std::atomic<bool> stop{false};
  std::atomic<bool> refreshRequested{false};
  std::atomic<bool> busy{false};
  // The last run ended on a failed sign-in; Refresh or Try again starts a new one.
  std::atomic<bool> signInFailed{false};

  std::filesystem::path eosIni;
  std::thread thread;
  bool started = false;
  bool threadFailed = false;  // the thread could not be created; Refresh tries again

  EosContext eos;
  // Where the search learns this PC's networks; tests give a list of their own.
  std::vector<PrivateNetwork> (*ownNetworks)() = listPrivateNetworks;
};

// The status line, each under the worker lock.
void setLanStatus(const std::string& text, bool isError, LanWorker& worker);
std::string lanStatusText(LanWorker& worker);
bool lanStatusIsError(LanWorker& worker);

}  // namespace launcher
