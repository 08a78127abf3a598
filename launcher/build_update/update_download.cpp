// Downloading and starting the new setup.
#include "build_update/update_download.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <system_error>
#include <thread>
#include <vector>

#include "common/files.h"
#include "common/frame_wake.h"
#include "base/text.h"
#include "build_update/http_fetch.h"
#include "build_update/file_digest.h"
#include "build_update/release_signature.h"
#include "build_update/update_info.h"
#include "process/child_process.h"
#include "saves/save_jobs.h"
#include "settings/install_layout.h"
#include "settings/install_layout.h"
#include "state/launcher_state.h"
#include "base/translate.h"

namespace launcher {

namespace fs = std::filesystem;

namespace {

bool isHex(const std::string& s) {
  for (char c : s) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
  }
  return true;
}

// The download is what the release announced: its size, and its digest when
// given. Empty when it is; otherwise the text that says why it is not. A
// digest we cannot check (another algorithm, a malformed value) fails it too.
const char* downloadMismatch(const fs::path& file, const UpdateInfo& info) {
  if (info.downloadSize != 0) {
    std::error_code ec;
    const uintmax_t size = fs::file_size(file, ec);
    if (ec || size != info.downloadSize) return kIncompleteDownload;
  }
  if (info.downloadDigest.empty()) return "";
  const std::string prefix = "sha256:";
  const std::string& digest = info.downloadDigest;
  if (digest.size() != prefix.size() + 64 || !digest.starts_with(prefix)) return kUncheckableDownload;
  const std::string expected = digest.substr(prefix.size());
  if (!isHex(expected)) return kUncheckableDownload;
  return sha256OfFile(file) == lowerAscii(expected) ? "" : kWrongDigestDownload;
}

// The setup carries a good signature by the release key: empty when it does,
// otherwise the text that says why it is not started. The signature is
// fetched under the setup's own rule: https when the release came over https.
std::string signatureRefusal(const fs::path& file, UpdateInfo& info, const FetchLimits& limits) {
  if (!info.releaseKey || info.signatureUrl.empty()) return tr(kUnsignedDownload);
  if (info.releaseOverHttps && !isHttpsUrl(info.signatureUrl)) return tr(kUnsignedDownload);
  std::string signature, error;
  if (!fetchUrl(info.signatureUrl, &signature, {}, error, limits, &info.cancelRequested, kSignatureMaxBytes)) {
    return trf(kSignatureNotFetched, info.signatureUrl.c_str());
  }
  return verifyReleaseFile(file, signature, *info.releaseKey) == SignatureVerdict::Good ? "" : tr(kUnsignedDownload);
}

// Folders inside a download folder: none of ours has any, so a deep tree is
// not one of ours and stays.
constexpr int kMaxFolderDepth = 8;

// The names in the folder open as dirFd, but "." and "..".
std::vector<std::string> folderNames(int dirFd) {
  std::vector<std::string> names;
  const int listFd = ::dup(dirFd);  // closedir closes the descriptor it was given
  if (listFd < 0) return names;
  DIR* dir = ::fdopendir(listFd);
  if (!dir) {
    ::close(listFd);
    return names;
  }
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);
  return names;
}

// Empties the folder open as dirFd without following a link: links and files
// are unlinked where they are, folders opened with O_NOFOLLOW and emptied
// first. False when something stays.
bool emptyFolder(int dirFd, int depth) {
  if (depth > kMaxFolderDepth) return false;
  bool ok = true;
  for (const std::string& name : folderNames(dirFd)) {
    struct stat st {};
    if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      ok = false;
    } else if (S_ISDIR(st.st_mode)) {
      const int child = ::openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (child < 0) {
        ok = false;
        continue;
      }
      ok = emptyFolder(child, depth + 1) && ok;
      ::close(child);
      ok = ::unlinkat(dirFd, name.c_str(), AT_REMOVEDIR) == 0 && ok;
    } else {
      ok = ::unlinkat(dirFd, name.c_str(), 0) == 0 && ok;
    }
  }
  return ok;
}

// A folder as makePrivateFolder leaves it for us: the prefix and six more
// characters, a folder itself (not a link), ours, private.
bool looksLikeOurFolder(const std::string& name, const std::string& prefix, const struct stat& st) {
  return name.size() == prefix.size() + 6 && name.starts_with(prefix) && S_ISDIR(st.st_mode) &&
         st.st_uid == ::geteuid() && (st.st_mode & 07777) == 0700;
}

// Removes the folders named prefix + six characters that are ours and older than maxAge.
int removeStaleFolders(const fs::path& tempFolder, const std::string& prefix, std::chrono::seconds maxAge) {
  const int tmpFd = ::open(tempFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (tmpFd < 0) return 0;
  const time_t now = ::time(nullptr);
  int removed = 0;
  for (const std::string& name : folderNames(tmpFd)) {
    struct stat st {};
    if (::fstatat(tmpFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !looksLikeOurFolder(name, prefix, st)) continue;
    if (now - st.st_mtime < maxAge.count()) continue;
    const int fd = ::openat(tmpFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    // Still the folder we looked at, not one put in its place since.
    struct stat opened {};
    if (::fstat(fd, &opened) == 0 && opened.st_dev == st.st_dev && opened.st_ino == st.st_ino &&
        emptyFolder(fd, 0) && ::unlinkat(tmpFd, name.c_str(), AT_REMOVEDIR) == 0) {
      ++removed;
    }
    ::close(fd);
  }
  ::close(tmpFd);
  return removed;
}

}  // namespace

int removeStaleUpdateFolders(const fs::path& tempFolder, std::chrono::seconds maxAge) {
  return removeStaleFolders(tempFolder, kUpdateFolderPrefix, maxAge);
}

int removeStaleFetchFolders(const fs::path& tempFolder, std::chrono::seconds maxAge) {
  return removeStaleFolders(tempFolder, kFetchFolderPrefix, maxAge);
}

std::string downloadFileName(const std::string& url) {
  const size_t slash = url.rfind('/');
  return slash == std::string::npos ? url : url.substr(slash + 1);
}

fs::path partialDownloadFile(const fs::path& target) { return target.string() + ".part"; }

bool prepareUpdateDownload(UpdateInfo& info) {
  const std::string name = downloadFileName(info.downloadUrl);
  const fs::path folder =
      name.empty() || name == "." || name == ".." ? fs::path() : makePrivateFolder(kUpdateFolderPrefix);
  if (folder.empty()) {
    info.downloadError = trf("Cannot download %s", info.downloadUrl.c_str());
    info.publish(UpdateState::Available);
    return false;
  }
  info.downloadTarget = folder / name;
  info.downloadError.clear();
  // No worker runs in Available, so none can still read an old request.
  info.cancelRequested.store(false, std::memory_order_release);
  info.publish(UpdateState::Downloading);
  return true;
}

void beginUpdateDownload(const SharedUpdateInfo& info) {
  if (prepareUpdateDownload(*info)) startUpdateDownload(info);
}

void runUpdateDownload(UpdateInfo& info, const FetchLimits& limits) {
  const fs::path partial = partialDownloadFile(info.downloadTarget);
  std::string error;
  if (info.releaseOverHttps && !isHttpsUrl(info.downloadUrl)) {
    // A release read over https names a setup we would fetch without it.
    error = trf("Cannot download %s: not an https address.", info.downloadUrl.c_str());
  } else if (fetchUrl(info.downloadUrl, nullptr, partial, error, limits, &info.cancelRequested,
                      info.downloadSize) &&
             !info.cancelRequested.load(std::memory_order_acquire)) {
    // The bar stays while the signature is fetched and checked: the state is
    // still Downloading, and the partial file is whole.
    error = tr(downloadMismatch(partial, info));
    if (error.empty()) error = signatureRefusal(partial, info, limits);
    if (error.empty() && !info.cancelRequested.load(std::memory_order_acquire) &&
        chmod(partial.c_str(), 0755) == 0 && std::rename(partial.c_str(), info.downloadTarget.c_str()) == 0) {
      info.publish(UpdateState::Downloaded);
      return;
    }
    if (error.empty()) error = tr(kIncompleteDownload);

  }
  // The folder is this attempt's own; a retry makes a new one.
  removePrivateFolder(info.downloadTarget.parent_path());
  // A cancelled download is no failure: the offer comes back as it was.
  if (!info.cancelRequested.load(std::memory_order_acquire)) info.downloadError = error;
  info.publish(UpdateState::Available);
}

void cancelUpdateDownload(UpdateInfo& info) {
  if (!info.busy()) return;
  info.cancelRequested.store(true, std::memory_order_release);
  wakeFrameLoop();
}

bool cancelPending(const UpdateInfo& info) {
  return info.busy() && info.cancelRequested.load(std::memory_order_acquire);
}

void startUpdateDownload(const SharedUpdateInfo& info) {
  // The environment is read here, on the frame loop's thread.
  try {
    std::thread([info, limits = fetchLimitsFromEnvironment()] { runUpdateDownload(*info, limits); }).detach();
  } catch (const std::system_error& e) {
    // No thread (the system's limit on threads reached): a failed download the
    // player can retry.
    removePrivateFolder(info->downloadTarget.parent_path());
    info->downloadError = trf("Cannot start the download: %s", e.code().message().c_str());
    info->publish(UpdateState::Available);
  }
}

void handOffUpdate(LauncherState& state, UpdateInfo& info) {
  if (info.load() != UpdateState::Downloaded) return;
  if (info.cancelRequested.load(std::memory_order_acquire)) {
    // Cancel came as the download completed: the worker is done, the file goes.
    removePrivateFolder(info.downloadTarget.parent_path());
    info.publish(UpdateState::Available);
    return;
  }
  // The setup updates the folder this launcher lies in; it is told which, and
  // starts there.
  std::error_code ec;
  const fs::path folder = fs::absolute(launcherFolder(), ec);
  // The saves first: the setup never writes them, but an update is when a
  // player most wants a copy from just before. A failed backup is said, and the
  // next Update goes on without one.
  if (info.backUpSavesFirst) {
    const std::string failure = backUpSavesBeforeUpdate(state.gameExecutable, backupsFolder());
    if (!failure.empty()) {
      removePrivateFolder(info.downloadTarget.parent_path());
      // TRANSLATORS: %s is why the saves could not be backed up, a sentence ending in a full stop.
      state.statusText = trf("%s The update was not started: press Update again to update without a backup.",
                             (failure + (failure.ends_with('.') ? "" : ".")).c_str());

      state.statusIsError = true;
      info.backUpSavesFirst = false;
      info.publish(UpdateState::Available);
      return;
    }
  }
  const std::string error = startDetachedProcess(info.downloadTarget.string(), {}, folder,
                                                 {{kUpdateFolderVariable, folder.string()}});
  if (error.empty()) {
    info.quitRequested = true;
    return;
  }
  state.statusText = error;
  state.statusIsError = true;
  info.publish(UpdateState::Available);
}

}  // namespace launcher
