// HTTP through curl or wget.
#include "build_update/http_fetch.h"

#include <unistd.h>

#include "base/files.h"
#include "process/child_process.h"
#include "process/desktop.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kUserAgent = "Quillon-Launcher";

}  // namespace

std::vector<std::string> fetchArguments(const std::string& tool, const fs::path& output, const std::string& url) {
  if (tool == "wget") return {"wget", "-q", "-U", kUserAgent, "-O", output.string(), url};
  std::vector<std::string> args = {"curl", "-fsSL", "-A", kUserAgent, "-H", "Accept: application/vnd.github+json, */*"};
  if (url.rfind("https://", 0) == 0) args.insert(args.end(), {"--proto", "=https", "--proto-redir", "=https"});
  args.insert(args.end(), {"-o", output.string(), url});
  return args;
}

bool fetchUrl(const std::string& url, std::string* body, const fs::path& outputFile, std::string& error) {
  std::string tool;
  if (commandExists("curl")) tool = "curl";
  else if (commandExists("wget")) tool = "wget";
  if (tool.empty()) {
    error = "Neither curl nor wget is installed.";
    return false;
  }

  // The document lands in a folder of our own, so nobody can put a file or a
  // link in its place; the folder goes when we are done.
  fs::path folder;
  fs::path output = outputFile;
  if (body) {
    folder = makePrivateFolder("quillon-http-");
    if (folder.empty()) {
      error = "Cannot download " + url;
      return false;
    }
    output = folder / ("quillon-http-" + std::to_string(getpid()) + ".txt");
  }

  bool ok = runQuietly(fetchArguments(tool, output, url));
  if (ok && body) {
    // No file is an empty document (a tool may not create one for an empty
    // body); one we cannot read whole, or too large, is a failed fetch.
    const ReadResult document = readOutsideFile(output, {.maxBytes = kFetchedDocumentMaxBytes, .noFollow = true});
    ok = document.ok() || document.status == ReadStatus::kMissing;
    *body = document.bytes;
  }
  if (body) removePrivateFolder(folder);
  if (!ok) error = "Cannot download " + url;
  return ok;
}
