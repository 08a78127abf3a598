// The record shared by the update threads and the frame loop. The program
// owns it through a shared pointer, and each worker thread holds a copy of that
// pointer: a detached worker may still publish while the program shuts down.
//
// Synchronisation: `state` is the publication point. A worker writes the fields
// it owns (latestVersion, downloadUrl, downloadSize, downloadDigest,
// signatureUrl and releaseOverHttps by the check; downloadError by the
// download) before it stores the state with an atomic exchange that releases
// them; the frame loop loads the state with acquire and only then reads them:
// the check's fields once it has seen Available (or a later state),
// downloadError only once it has seen Available again, since the download
// thread writes it while Downloading. The frame loop writes releaseKey and
// skipVersion before it starts the check (the download worker, started later,
// reads releaseKey), and downloadTarget and downloadError only before it
// starts the download worker. cancelRequested is the frame loop's word to the
// download worker: the loop only sets it (while Downloading); the worker reads
// it and, when it is set, removes its download and publishes Available without
// an error. The request flags are the frame loop's alone.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "build_update/release_signature.h"
#include "common/frame_wake.h"

namespace launcher {

enum class UpdateState : int32_t {
  Idle = 0,
  Checking = 1,
  UpToDate = 2,
  Available = 3,
  Downloading = 4,
  Downloaded = 5,
  CheckFailed = 6,
};

struct UpdateInfo;
// Shared by the program and the update's worker threads (see above).
using SharedUpdateInfo = std::shared_ptr<UpdateInfo>;

struct UpdateInfo {
  std::atomic<int32_t> state{static_cast<int32_t>(UpdateState::Idle)};
  std::string installedVersion;
  std::string skipVersion;  // a version not offered again (see .quillon/skip_version.txt)
  std::string latestVersion;
  std::string downloadUrl;
  uint64_t downloadSize = 0;
  std::string downloadDigest;  // the setup's "sha256:<hex>" when the release gives one
  std::string signatureUrl;    // the setup's minisign signature: its URL plus ".minisig"
  std::optional<ReleaseKey> releaseKey;  // a setup is started only when signed with it
  bool releaseOverHttps = false;  // the description came over https: so must the setup
  std::filesystem::path downloadTarget;
  std::string downloadError;
  std::atomic<bool> cancelRequested{false};  // Cancel beside the download bar
  bool updateDialogRequest = false;
  bool cancelFocusRequest = false;  // give the gamepad's focus to Cancel once it shows
  bool quitRequested = false;

  UpdateState load() const { return static_cast<UpdateState>(state.load(std::memory_order_acquire)); }
  // Both sides publish with an exchange: it releases what the caller wrote
  // before it, and acquires what the other side published before. A new state
  // is news for a frame loop asleep in its wait.
  void publish(UpdateState s) {
    state.exchange(static_cast<int32_t>(s), std::memory_order_acq_rel);
    wakeFrameLoop();
  }
  // Downloading or Downloaded: the update owns the main button.
  bool busy() const {
    const UpdateState s = load();
    return s == UpdateState::Downloading || s == UpdateState::Downloaded;
  }
};

}  // namespace launcher
