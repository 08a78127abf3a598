// The record shared by the update threads and the frame loop.
//
// Synchronisation: `state` is the publication point. A worker writes the strings
// it owns (latestVersion, downloadUrl, downloadSize, downloadDigest, downloadError) before it
// stores the state with an atomic exchange; the frame loop reads the state
// atomically and only then the strings. The frame loop writes downloadTarget and
// downloadError only before it starts the download worker. The two request
// flags are the frame loop's alone.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>

#include "base/frame_wake.h"

enum class UpdateState : int32_t {
  Idle = 0,
  Checking = 1,
  UpToDate = 2,
  Available = 3,
  Downloading = 4,
  Downloaded = 5,
  CheckFailed = 6,
};

struct UpdateInfo {
  std::atomic<int32_t> state{static_cast<int32_t>(UpdateState::Idle)};
  std::string installedVersion;
  std::string latestVersion;
  std::string downloadUrl;
  uint64_t downloadSize = 0;
  std::string downloadDigest;  // the setup's "sha256:<hex>" when the release gives one
  std::filesystem::path downloadTarget;
  std::string downloadError;
  bool updateDialogRequest = false;
  bool quitRequested = false;

  UpdateState load() const { return static_cast<UpdateState>(state.load()); }
  // A new state is news for a frame loop asleep in its wait.
  void publish(UpdateState s) {
    state.exchange(static_cast<int32_t>(s));
    wakeFrameLoop();
  }
  // Downloading or Downloaded: the update owns the main button.
  bool busy() const {
    const UpdateState s = load();
    return s == UpdateState::Downloading || s == UpdateState::Downloaded;
  }
};

// The one record of the process.
UpdateInfo& updateInfo();
