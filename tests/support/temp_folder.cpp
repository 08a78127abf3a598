// The temporary folder and whole-file helpers.
#include "temp_folder.h"

#include <stdlib.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace testing_support {

TempFolder::TempFolder() {
  const char* base = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset, so TMPDIR="" gives "/tmp/qln-test-XXXXXX". mkdtemp rewrites
  // the six X's in place, so after the call `pattern` holds the folder's real name.
  std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/qln-test-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a folder like " + pattern);
  std::error_code ec;
  // canonical resolves any symbolic link in TMPDIR; when that fails, the path as made is kept
  // instead of throwing.
  path_ = fs::canonical(pattern, ec);
  if (ec) path_ = pattern;
}

TempFolder::~TempFolder() {
  std::error_code ec;
  // A folder without write or search permission would keep its entries.
  for (auto it = fs::recursive_directory_iterator(path_, fs::directory_options::skip_permission_denied, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    // Only real folders are given their permissions back, because fs::permissions follows a link
    // and could change something outside the folder.
    if (it->is_directory(ec) && !it->is_symlink(ec)) {
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
  }
  // The iterator never visits the root itself, so it is opened up separately; every error goes
  // into ec, so the destructor cannot throw.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path_, ec);
}

bool writeFile(const fs::path& file, const std::string& bytes) {
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << bytes;
  // The result is false when the file could not be opened, as well as when a write failed.
  return static_cast<bool>(out.flush());
}

std::string readFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace testing_support
