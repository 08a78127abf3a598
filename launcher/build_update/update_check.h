// The update check: once per start a worker thread fetches the description of
// the latest release, finds its setup program for 64-bit Linux, compares the
// versions and publishes the outcome in UpdateInfo.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "build_update/http_fetch.h"

namespace launcher {

struct UpdateInfo;

// The first line of version.txt, trimmed; empty when the file is missing, not a
// regular file (a named pipe must not hold the window at start-up) or cannot be
// read. Only the first kVersionFileMaxBytes bytes are looked at.
inline constexpr size_t kVersionFileMaxBytes = 4096;
std::string readInstalledVersion(const std::filesystem::path& versionFile);

// The release description's address: QUILLON_RELEASES_URL when set and not
// empty (for tests and mirrors), else the service's latest-release endpoint.
std::string releasesUrl();

// The string value of the first "key" at or after byte `from`; empty when the
// key is missing or its value is not a string. The key's position goes to
// *position when given and found.
std::string jsonStringValue(const std::string& text, const std::string& key, size_t from, size_t* position);

// "v1.10.2-rc" -> 1, 10, 2; stops at the first byte that does not continue the list.
std::vector<int64_t> parseVersion(const std::string& text);

// latest > installed, the shorter list padded with zeros.
bool isNewerVersion(const std::vector<int64_t>& latest, const std::vector<int64_t>& installed);

// What the launcher takes from a release description.
struct ReleaseDescription {
  std::string tag;          // tag_name
  std::string downloadUrl;  // the first asset URL ending in -linux-x86_64.run; empty when none
  uint64_t downloadSize = 0;
  std::string digest;       // that asset's "digest" ("sha256:..."), empty when it gives none
  std::string signatureUrl; // the asset URL that is downloadUrl plus ".minisig"; empty when none
};
ReleaseDescription readReleaseDescription(const std::string& document);

// The check itself, on the calling thread: fills info and publishes its state.
// A release is offered (Available) only when it is newer than the installed
// version and than info.skipVersion, and its setup comes with a signature.
void runUpdateCheck(UpdateInfo& info, const std::string& url, const FetchLimits& limits = {});

// Starts the check on a detached thread, which keeps the record alive until it
// ends. The caller has stored installedVersion and published Checking. When no
// thread can be made the check has failed: the state is CheckFailed at once.
void startUpdateCheck(const std::shared_ptr<UpdateInfo>& info);

}  // namespace launcher
