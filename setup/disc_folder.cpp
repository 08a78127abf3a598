// The disc folder lister. It reads each folder with readdir, so entries keep the
// operating system's order, and looks at every entry without following links first:
// a link is resolved to see where it leads before anything it names is looked at.
#include "setup/disc_folder.h"
#include "base/translate.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace setup {

namespace {

struct Listing {
  std::vector<DiscEntry>& entries;
  std::optional<FolderId> skip;
  std::string root;  // the disc folder with every link resolved
  FolderNotes& notes;
};

bool isSkipped(const Listing& listing, const struct stat& st) {
  return listing.skip && listing.skip->device == st.st_dev && listing.skip->inode == st.st_ino;
}

// Whether a resolved path is the disc folder or lies in it.
bool isInside(const Listing& listing, const std::string& resolved) {
  if (listing.root == "/") return true;
  return resolved == listing.root ||
         (resolved.size() > listing.root.size() && resolved.starts_with(listing.root) &&
          resolved[listing.root.size()] == '/');
}

std::string linkText(const std::filesystem::path& link) {
  std::error_code ec;
  const std::filesystem::path target = std::filesystem::read_symlink(link, ec);
  return ec ? std::string("?") : target.string();
}

// Where a link leads, every link on the way resolved. For one that names nothing the
// part of the way that exists is resolved and the rest kept as written.
std::string resolveLink(const std::filesystem::path& link) {
  char* resolved = ::realpath(link.c_str(), nullptr);
  if (resolved != nullptr) {
    std::string path(resolved);
    std::free(resolved);
    return path;
  }
  std::error_code ec;
  std::filesystem::path target = std::filesystem::read_symlink(link, ec);
  if (ec) return {};
  if (target.is_relative()) target = link.parent_path() / target;
  const std::filesystem::path weak = std::filesystem::weakly_canonical(target, ec);
  return ec ? std::string() : weak.string();
}

// Why an entry that is neither a regular file nor a folder cannot be copied.
std::string whatItIs(const struct stat& st) {
  if (S_ISFIFO(st.st_mode)) return tr("a FIFO (named pipe)");
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return tr("a device");
  if (S_ISSOCK(st.st_mode)) return tr("a socket");
  return tr("not a regular file");
}

bool fail(Listing& listing, std::string problem) {
  listing.notes.problem = std::move(problem);
  return false;
}

bool listFolder(Listing& listing, const std::filesystem::path& dir, const std::string& prefix);

// Adds one directory entry (and, for a real folder, its contents).
bool takeEntry(Listing& listing, const std::filesystem::path& dir, const std::string& prefix, const char* name) {
  const std::filesystem::path full = dir / name;
  const std::string relative = prefix.empty() ? std::string(name) : prefix + "/" + name;
  struct stat st {};
  if (::lstat(full.c_str(), &st) != 0) {
    return fail(listing, trf("Could not read %s: %s.", relative.c_str(), std::strerror(errno)));
  }
  const bool isLink = S_ISLNK(st.st_mode);
  std::filesystem::path source = full;
  if (isLink) {
    // A link is judged by where it leads: outside the disc it is left out whatever
    // it names; inside, it stands for what it names, read there directly.
    const std::string resolved = resolveLink(full);
    if (resolved.empty() || !isInside(listing, resolved)) {
      // TRANSLATORS: %1$s is the link's path in the disc folder, %2$s where it leads.
      listing.notes.skipped.push_back(
          trf("Skipped %s, a link to %s outside the disc folder.", relative.c_str(), linkText(full).c_str()));
      return true;
    }
    if (::stat(full.c_str(), &st) != 0) {
      return fail(listing, trf("%s is a link to %s, which does not exist.", relative.c_str(), linkText(full).c_str()));
    }
    source = resolved;
  }

  DiscEntry entry;
  entry.relativePath = relative;
  entry.sourcePath = source;
  if (S_ISDIR(st.st_mode)) {
    if (isSkipped(listing, st)) return true;
    entry.isFolder = true;
    listing.entries.push_back(std::move(entry));
    // A link to a folder is listed but not entered, so links cannot make loops.
    if (isLink) return true;
    return listFolder(listing, full, relative);
  }
  // Anything else than a regular file (a FIFO would block the copy, a device has no
  // size of its own) is not part of an extracted disc.
  if (!S_ISREG(st.st_mode)) {
    // TRANSLATORS: %1$s is a path in the disc folder, %2$s what it is ("a socket").
    return fail(listing, isLink ? trf("%s leads to %s, not a file: a disc holds only files and folders.",
                                      relative.c_str(), whatItIs(st).c_str())
                                : trf("%s is %s, not a file: a disc holds only files and folders.", relative.c_str(),
                                      whatItIs(st).c_str()));
  }
  entry.size = static_cast<uint64_t>(st.st_size);
  listing.entries.push_back(std::move(entry));
  return true;
}

bool listFolder(Listing& listing, const std::filesystem::path& dir, const std::string& prefix) {
  DIR* handle = ::opendir(dir.c_str());
  if (handle == nullptr) {
    return fail(listing,
                trf("Could not open %s: %s.", (prefix.empty() ? dir.string() : prefix).c_str(), std::strerror(errno)));
  }
  bool ok = true;
  for (;;) {
    errno = 0;
    const dirent* item = ::readdir(handle);
    if (item == nullptr) {
      ok = errno == 0;
      if (!ok) {
        fail(listing, trf("Could not read %s: %s.", (prefix.empty() ? dir.string() : prefix).c_str(), std::strerror(errno)));
      }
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
                    std::optional<FolderId> skip, FolderNotes* notes) {
  entries.clear();
  FolderNotes ownNotes;
  FolderNotes& kept = notes != nullptr ? *notes : ownNotes;
  kept = FolderNotes{};
  char* root = ::realpath(folder.c_str(), nullptr);
  if (root == nullptr) {
    kept.problem = trf("Could not open %s: %s.", folder.c_str(), std::strerror(errno));

    return false;
  }
  Listing listing{entries, skip, root, kept};
  std::free(root);
  if (!listFolder(listing, folder, "")) {
    entries.clear();
    return false;
  }
  return true;
}

}  // namespace setup
