// The trash: a .trashinfo is made first (its exclusive creation reserves the
// name), then the item is renamed into files/ under the same name. A rename
// cannot cross file systems, which is why each file system has a trash of
// its own; we never copy and delete instead.
#include "process/trash.h"
#include "base/translate.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <system_error>

namespace launcher {

namespace fs = std::filesystem;

namespace {

// The path as the .trashinfo wants it: bytes outside the unreserved set and
// "/" percent-encoded.
std::string encodedPath(const std::string& path) {
  std::string out;
  for (unsigned char c : path) {
    if (std::isalnum(c) || std::strchr("/-_.~", c)) {
      out += static_cast<char>(c);
    } else {
      char buffer[4];
      std::snprintf(buffer, sizeof buffer, "%%%02X", c);
      out += buffer;
    }
  }
  return out;
}

std::string nowText() {
  const std::time_t now = std::time(nullptr);
  std::tm local {};
  localtime_r(&now, &local);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%S", &local);
  return buffer;
}

bool sameDevice(const fs::path& a, const fs::path& b) {
  struct stat sa {}, sb {};
  return ::lstat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev;
}

// The mount point of the file system that holds `path`: the last folder
// going up whose device is the same.
fs::path topOf(const fs::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return {};
  fs::path top = path.parent_path();
  for (fs::path up = top.parent_path(); up != top; top = up, up = top.parent_path()) {
    struct stat su {};
    if (::stat(up.c_str(), &su) != 0 || su.st_dev != st.st_dev) break;
  }
  return top;
}

// A trash folder at the top of another file system: .Trash/<uid> when
// .Trash is a real sticky folder, else .Trash-<uid>.
fs::path topTrash(const fs::path& top) {
  const std::string uid = std::to_string(::getuid());
  struct stat st {};
  const fs::path shared = top / ".Trash";
  if (::lstat(shared.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)) {
    const fs::path mine = shared / uid;
    std::error_code ec;
    fs::create_directories(mine / "files", ec);
    fs::create_directories(mine / "info", ec);
    if (!ec) return mine;
  }
  return top / (".Trash-" + uid);
}

// Reserves a name in info/ and renames the item to files/<name>.
bool trashInto(const fs::path& trash, const fs::path& item, const std::string& infoPath, std::string& error) {
  std::error_code ec;
  fs::create_directories(trash / "files", ec);
  fs::create_directories(trash / "info", ec);
  ::chmod(trash.c_str(), 0700);
  const std::string base = item.filename().string();
  for (int n = 1; n < 10000; ++n) {
    const std::string name = n == 1 ? base : base + "." + std::to_string(n);
    const fs::path info = trash / "info" / (name + ".trashinfo");
    const int fd = ::open(info.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) {
      error = trf("The trash (%s) cannot be written: %s.", trash.c_str(), std::strerror(errno));
      return false;
    }
    const std::string text =
        "[Trash Info]\nPath=" + encodedPath(infoPath) + "\nDeletionDate=" + nowText() + "\n";
    const bool wrote = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    if (wrote && fs::symlink_status(trash / "files" / name, ec).type() == fs::file_type::not_found) {
      fs::rename(item, trash / "files" / name, ec);
      if (!ec) return true;
    }
    ::unlink(info.c_str());
    if (wrote && ec) {
      error = trf("Could not move %s to the trash: %s.", base.c_str(), ec.message().c_str());
      return false;
    }
    if (!wrote) {
      error = trf("The trash (%s) cannot be written.", trash.c_str());
      return false;
    }
  }
  error = trf("The trash holds too many items named %s.", base.c_str());
  return false;
}

}  // namespace

fs::path xdgDataHome() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  if (xdg && xdg[0] == '/') return xdg;
  if (home && home[0] == '/') return fs::path(home) / ".local" / "share";
  return {};
}

fs::path homeTrashFolder(const fs::path& dataHome) { return dataHome / "Trash"; }

bool moveToTrash(const fs::path& given, const fs::path& dataHome, std::string& error) {
  std::error_code ec;
  const fs::path item = fs::absolute(given, ec).lexically_normal();
  if (fs::symlink_status(item, ec).type() == fs::file_type::not_found) {
    error = trf("%s is no longer there.", item.filename().c_str());
    return false;
  }
  if (!dataHome.empty()) {
    const fs::path trash = homeTrashFolder(dataHome);
    fs::create_directories(trash, ec);
    if (sameDevice(item, trash)) return trashInto(trash, item, item.string(), error);
  }
  const fs::path top = topOf(item);
  if (top.empty()) {
    error = trf("No trash can take %s.", item.filename().c_str());

    return false;
  }
  const fs::path trash = topTrash(top);
  // In a trash at the top of a file system the path is kept relative to it.
  return trashInto(trash, item, item.lexically_relative(top).string(), error);
}

}  // namespace launcher
