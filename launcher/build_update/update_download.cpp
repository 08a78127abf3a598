// Downloading and starting the new setup.
#include "build_update/update_download.h"

#include <sys/stat.h>

#include <cstdio>
#include <system_error>
#include <thread>

#include "base/files.h"
#include "base/text.h"
#include "build_update/http_fetch.h"
#include "build_update/sha256.h"
#include "build_update/update_info.h"
#include "process/child_process.h"
#include "state/launcher_state.h"

namespace fs = std::filesystem;

namespace {

bool isHex(const std::string& s) {
  for (char c : s) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
  }
  return true;
}

// The download is what the release announced: its size, and its digest when given.
// A digest we cannot check (another algorithm, a malformed value) fails the download.
bool downloadComplete(const fs::path& file, const UpdateInfo& info) {
  if (info.downloadSize != 0) {
    std::error_code ec;
    const uintmax_t size = fs::file_size(file, ec);
    if (ec || size != info.downloadSize) return false;
  }
  if (info.downloadDigest.empty()) return true;
  const std::string prefix = "sha256:";
  const std::string& digest = info.downloadDigest;
  if (digest.size() != prefix.size() + 64 || digest.compare(0, prefix.size(), prefix) != 0) return false;
  const std::string expected = digest.substr(prefix.size());
  return isHex(expected) && sha256OfFile(file) == lowerAscii(expected);
}

}  // namespace

std::string downloadFileName(const std::string& url) {
  const size_t slash = url.rfind('/');
  return slash == std::string::npos ? url : url.substr(slash + 1);
}

fs::path partialDownloadFile(const fs::path& target) { return target.string() + ".part"; }

bool prepareUpdateDownload(UpdateInfo& info) {
  const std::string name = downloadFileName(info.downloadUrl);
  const fs::path folder = name.empty() || name == "." || name == ".." ? fs::path() : makePrivateFolder("quillon-update-");
  if (folder.empty()) {
    info.downloadError = "Cannot download " + info.downloadUrl;
    info.publish(UpdateState::Available);
    return false;
  }
  info.downloadTarget = folder / name;
  info.downloadError.clear();
  info.publish(UpdateState::Downloading);
  return true;
}

void beginUpdateDownload(UpdateInfo& info) {
  if (prepareUpdateDownload(info)) startUpdateDownload();
}

void runUpdateDownload(UpdateInfo& info) {
  const fs::path partial = partialDownloadFile(info.downloadTarget);
  std::string error;
  if (fetchUrl(info.downloadUrl, nullptr, partial, error)) {
    if (downloadComplete(partial, info) && chmod(partial.c_str(), 0755) == 0 &&
        std::rename(partial.c_str(), info.downloadTarget.c_str()) == 0) {
      info.publish(UpdateState::Downloaded);
      return;
    }
    error = kIncompleteDownload;
  }
  std::remove(partial.c_str());
  info.downloadError = error;
  info.publish(UpdateState::Available);
}

void startUpdateDownload() {
  std::thread([] { runUpdateDownload(updateInfo()); }).detach();
}

void handOffUpdate(LauncherState& state, UpdateInfo& info) {
  if (info.load() != UpdateState::Downloaded) return;
  std::string error;
  if (startDetachedProcess(info.downloadTarget.string(), {}, error)) {
    info.quitRequested = true;
    return;
  }
  state.statusText = error;
  state.statusIsError = true;
  info.publish(UpdateState::Available);
}
