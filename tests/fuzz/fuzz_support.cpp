// The fuzz targets' scratch folder and helpers.
#include "fuzz_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "common/files.h"

using namespace launcher;

namespace fuzz {

namespace {

// Removed at exit; a run that crashed leaves its folder, with the input that
// crashed it, for whoever looks into it.
struct ScratchFolder {
  // Made when the static in scratchPath is first built. An empty path marks that no folder could
  // be made.
  std::filesystem::path path = makePrivateFolder("qln-fuzz-");
  // Runs only when statics are destroyed at normal exit, so a crash leaves the folder behind.
  ~ScratchFolder() {
    if (!path.empty()) removePrivateFolder(path);
  }
};

bool writeAt(const std::filesystem::path& file, std::string_view bytes, int flags) {
  // flags adds O_TRUNC or O_APPEND, and mode 0600 applies only when the file is created.
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | flags, 0600);
  if (fd < 0) return false;
  const bool written = writeAll(fd, bytes.data(), bytes.size());
  // close is evaluated first, so the descriptor is closed even when the write failed.
  return ::close(fd) == 0 && written;
}

}  // namespace

// The static folder is made once, on the first call.
std::filesystem::path scratchPath(const std::string& name) {
  static ScratchFolder folder;
  if (folder.path.empty()) fail("a private scratch folder can be made", __FILE__, __LINE__);
  return folder.path / name;
}

bool writeFile(const std::filesystem::path& file, std::string_view bytes) { return writeAt(file, bytes, O_TRUNC); }

bool appendFile(const std::filesystem::path& file, std::string_view bytes) { return writeAt(file, bytes, O_APPEND); }

bool truncateFile(const std::filesystem::path& file, size_t size) {
  return ::truncate(file.c_str(), static_cast<off_t>(size)) == 0;
}

// splitParts("a,b,c,d", ',', 3) gives "a", "b", "c,d". splitParts("a", ',', 3) gives "a", "", "".
// With parts 0, the loop never runs and resize empties the result.
std::vector<std::string> splitParts(std::string_view text, char separator, size_t parts) {
  std::vector<std::string> out;
  while (out.size() + 1 < parts) {
    const size_t at = text.find(separator);
    if (at == std::string_view::npos) break;
    out.emplace_back(text.substr(0, at));
    text.remove_prefix(at + 1);
  }
  out.emplace_back(text);
  out.resize(parts);
  return out;
}

void fail(const char* what, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: property failed: %s\n", file, line, what);
  // abort rather than exit, so that libFuzzer reports a crash.
  std::abort();
}

}  // namespace fuzz
