// HTTP through curl or wget.
#include "build_update/http_fetch.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "common/files.h"
#include "base/text.h"
#include "process/child_process.h"
#include "process/desktop.h"
#include "base/translate.h"

namespace launcher {

namespace fs = std::filesystem;

namespace {

constexpr const char* kUserAgent = "Quillon-Launcher";

}  // namespace

FetchLimits fetchLimitsFromEnvironment() {
  FetchLimits limits;
  const char* text = std::getenv("QUILLON_HTTP_STALL_SECONDS");
  // Digits only, nothing before or after them.
  if (!text || *text < '0' || *text > '9') return limits;
  const LeadingInt seconds = parseLeadingInt(text);
  if (text[seconds.end] != '\0' || seconds.magnitude < 1 || seconds.magnitude > 3600) return limits;
  limits.connectSeconds = limits.stallSeconds = static_cast<int>(seconds.magnitude);
  return limits;
}

bool isHttpsUrl(const std::string& url) { return lowerAscii(url.substr(0, 8)) == "https://"; }

std::vector<std::string> fetchArguments(const std::string& tool, const fs::path& output, const std::string& url,
                                        const FetchLimits& limits, uint64_t maxBytes) {
  const bool https = isHttpsUrl(url);
  std::vector<std::string> args;
  if (tool == "wget") {
    args = {"wget", "-q", "-U", kUserAgent, "--timeout=" + std::to_string(limits.stallSeconds),
            "--tries=" + std::to_string(limits.tries)};
    if (https) args.push_back("--https-only");
    args.insert(args.end(), {"-O", output.string(), "--", url});
    return args;
  }
  args = {"curl", "-fsSL", "-A", kUserAgent, "-H", "Accept: application/vnd.github+json, */*",
          "--connect-timeout", std::to_string(limits.connectSeconds),
          "--speed-limit", std::to_string(kStallBytesPerSecond),
          "--speed-time", std::to_string(limits.stallSeconds)};
  if (https) args.insert(args.end(), {"--proto", "=https", "--proto-redir", "=https"});
  if (maxBytes != 0) args.insert(args.end(), {"--max-filesize", std::to_string(maxBytes)});
  args.insert(args.end(), {"-o", output.string(), "--", url});
  return args;
}

bool fetchUrl(const std::string& url, std::string* body, const fs::path& outputFile, std::string& error,
              const FetchLimits& limits, const std::atomic<bool>* cancel, uint64_t bound) {
  std::string tool;
  if (commandExists("curl")) tool = "curl";
  else if (commandExists("wget")) tool = "wget";
  if (tool.empty()) {
    error = tr("Neither curl nor wget is installed.");
    return false;
  }

  // The document lands in a folder of our own, so nobody can put a file or a
  // link in its place; the folder goes when we are done.
  fs::path folder;
  fs::path output = outputFile;
  if (body) {
    folder = makePrivateFolder(kFetchFolderPrefix);
    if (folder.empty()) {
      error = trf("Cannot download %s", url.c_str());
      return false;
    }
    output = folder / ("quillon-http-" + std::to_string(getpid()) + ".txt");
  }

  // The tool is stopped when the player cancels or when the file grows past
  // its bound (a server sending without end); the bound is checked between
  // naps, so the file may pass it by what arrives in 20 ms.
  const uint64_t maxBytes = body && bound == 0 ? kFetchedDocumentMaxBytes : bound;
  bool tooLarge = false;
  auto giveUp = [&] {
    if (cancel && cancel->load(std::memory_order_acquire)) return true;
    struct stat st {};
    tooLarge = maxBytes != 0 && ::lstat(output.c_str(), &st) == 0 && static_cast<uint64_t>(st.st_size) > maxBytes;
    return tooLarge;
  };
  bool ok = runQuietly(fetchArguments(tool, output, url, limits, maxBytes), giveUp);
  if (ok && body) {
    // No file is an empty document (a tool may not create one for an empty
    // body); one we cannot read whole, or too large, is a failed fetch.
    const ReadResult document = readOutsideFile(output, {.maxBytes = static_cast<size_t>(maxBytes), .noFollow = true});
    ok = document.ok() || document.status == ReadStatus::kMissing;
    *body = document.bytes;
  }
  if (body) removePrivateFolder(folder);
  if (!ok) {
    error = tooLarge ? trf("Cannot download %s: the reply is larger than expected.", url.c_str())
                     : trf("Cannot download %s", url.c_str());
  }

  return ok;
}

}  // namespace launcher
