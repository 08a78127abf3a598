// libFuzzer target for reading a mod archive (any kind libarchive reads) and
// unpacking it safely. Checked: nothing is written beside the destination,
// every link left in it leads inside it, the bytes unpacked stay within the
// limit, the files reported are there, and finding the mod's root in what
// was unpacked names only folders of it.
#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <system_error>

#include "fuzz_support.h"
#include "mods/mod_archive.h"
#include "mods/mod_install.h"

using namespace launcher;

namespace fs = std::filesystem;

namespace {

bool inside(const fs::path& path, const std::string& top) {
  const std::string p = path.string();
  return p == top || (p.size() > top.size() && p.starts_with(top) && p[top.size()] == '/');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fs::path box = fuzz::scratchPath("box");
  const fs::path archive = fuzz::scratchPath("archive.bin");
  const fs::path dest = box / "dest";
  std::error_code ec;
  fs::remove_all(box, ec);
  fs::create_directories(dest, ec);
  if (!fuzz::writeFile(archive, fuzz::asText(data, size))) return 0;

  ArchiveLimits limits;
  limits.maxTotalBytes = 4 << 20;
  limits.maxEntries = 2000;
  limits.ratioFloorBytes = 1 << 20;
  ArchiveProgress progress;
  const UnpackResult result = unpackArchive(archive, dest, limits, progress);

  for (const auto& e : fs::directory_iterator(box)) FUZZ_CHECK(e.path() == dest);
  const std::string top = fs::canonical(dest).string();
  uint64_t bytes = 0;
  for (auto it = fs::recursive_directory_iterator(dest, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    struct stat st {};
    FUZZ_CHECK(::lstat(it->path().c_str(), &st) == 0);
    FUZZ_CHECK(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode) || S_ISLNK(st.st_mode));
    if (S_ISREG(st.st_mode)) bytes += static_cast<uint64_t>(st.st_size);
    if (S_ISLNK(st.st_mode)) FUZZ_CHECK(inside(fs::weakly_canonical(it->path()), top));
  }
  FUZZ_CHECK(bytes <= limits.maxTotalBytes);
  if (result.ok) {
    for (const std::string& f : result.files) {
      struct stat st {};
      FUZZ_CHECK(::lstat((dest / f).c_str(), &st) == 0);
    }
    std::vector<ModRoot> roots;
    std::string error;
    if (findModRoots(result.files, result.folders, "seed", roots, error)) {
      for (const ModRoot& r : roots) {
        FUZZ_CHECK(!r.folderName.empty() && r.folderName[0] != '.' && r.folderName[0] != '_');
        FUZZ_CHECK(r.folderName.find('/') == std::string::npos);
        if (!r.inArchive.empty()) FUZZ_CHECK(fs::is_directory(dest / r.inArchive));
      }
    }
  }
  return 0;
}
