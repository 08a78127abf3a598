// The disc folder lister. It reads each folder with readdir, so entries keep the
// operating system's order, and looks at every entry without following links first.
#include "setup/disc_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>

namespace setup {

namespace {

struct Listing {
  std::vector<DiscEntry>& entries;
  std::optional<FolderId> skip;
};

bool isSkipped(const Listing& listing, const struct stat& st) {
  return listing.skip && listing.skip->device == st.st_dev && listing.skip->inode == st.st_ino;
}

bool listFolder(Listing& listing, const std::filesystem::path& dir, const std::string& prefix);

// Adds one directory entry (and, for a real folder, its contents).
bool takeEntry(Listing& listing, const std::filesystem::path& dir, const std::string& prefix, const char* name) {
  const std::filesystem::path full = dir / name;
  struct stat st {};
  if (::lstat(full.c_str(), &st) != 0) return false;
  const bool isLink = S_ISLNK(st.st_mode);
  // A link is judged by what it names; one that names nothing fails the listing.
  if (isLink && ::stat(full.c_str(), &st) != 0) return false;

  DiscEntry entry;
  entry.relativePath = prefix.empty() ? std::string(name) : prefix + "/" + name;
  entry.sourcePath = full;
  if (S_ISDIR(st.st_mode)) {
    if (isSkipped(listing, st)) return true;
    entry.isFolder = true;
    const std::string path = entry.relativePath;  // the list may grow while we recurse
    listing.entries.push_back(std::move(entry));
    // A link to a folder is listed but not entered, so links cannot make loops.
    if (isLink) return true;
    return listFolder(listing, full, path);
  }
  // Anything else than a regular file (a FIFO would block the copy, a device has no
  // size of its own) is not part of an extracted disc.
  if (!S_ISREG(st.st_mode)) return false;
  entry.size = static_cast<uint64_t>(st.st_size);
  listing.entries.push_back(std::move(entry));
  return true;
}

bool listFolder(Listing& listing, const std::filesystem::path& dir, const std::string& prefix) {
  DIR* handle = ::opendir(dir.c_str());
  if (handle == nullptr) return false;
  bool ok = true;
  for (;;) {
    errno = 0;
    const dirent* item = ::readdir(handle);
    if (item == nullptr) {
      ok = errno == 0;
      break;
    }
    const std::string_view name = item->d_name;
    if (name == "." || name == "..") continue;
    if (!takeEntry(listing, dir, prefix, item->d_name)) {
      ok = false;
      break;
    }
  }
  ::closedir(handle);
  return ok;
}

}  // namespace

bool listDiscFolder(const std::filesystem::path& folder, std::vector<DiscEntry>& entries,
                    std::optional<FolderId> skip) {
  entries.clear();
  Listing listing{entries, skip};
  if (!listFolder(listing, folder, "")) {
    entries.clear();
    return false;
  }
  return true;
}

}  // namespace setup
