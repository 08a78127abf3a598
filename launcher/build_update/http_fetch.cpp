// HTTP through curl or wget.
#include "build_update/http_fetch.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "process/child_process.h"
#include "process/desktop.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kUserAgent = "Quillon-Launcher";

bool readAll(const fs::path& file, std::string& out) {
  const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  char buffer[8192];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out.append(buffer, static_cast<size_t>(n));
  }
  close(fd);
  return true;
}

}  // namespace

fs::path systemTempFolder() {
  for (const char* name : {"TMPDIR", "TMP", "TEMP", "TEMPDIR"}) {
    const char* value = std::getenv(name);
    if (value && *value) return value;
  }
  return "/tmp";
}

fs::path makePrivateFolder(const std::string& prefix) {
  std::string pattern = (systemTempFolder() / (prefix + "XXXXXX")).string();
  if (!mkdtemp(pattern.data())) return {};
  return pattern;
}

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

  const bool ok = runQuietly(fetchArguments(tool, output, url));
  if (ok && body) {
    body->clear();
    readAll(output, *body);
  }
  if (body) {
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
  if (!ok) error = "Cannot download " + url;
  return ok;
}
