// The mods folder on request: created with its parents, with our README.txt
// for mod authors, which is compiled into the launcher (see CMakeLists.txt).
#include "mods/mods_folder.h"

#include <sys/stat.h>

#include <cerrno>
#include <system_error>

#include "common/files.h"

extern "C" {
extern const unsigned char qln_mods_readme[];
extern const unsigned long long qln_mods_readme_size;
}

namespace launcher {

std::string_view modsReadmeText() {
  return {reinterpret_cast<const char*>(qln_mods_readme), static_cast<size_t>(qln_mods_readme_size)};
}

void prepareModsFolder(const std::filesystem::path& modsFolder) {
  std::error_code ec;
  std::filesystem::create_directories(modsFolder, ec);
  const std::filesystem::path readme = modsFolder / "README.txt";
  // An existing README.txt, whatever it holds, is the player's or ours already.
  struct stat st {};
  if (::lstat(readme.c_str(), &st) == 0 || errno != ENOENT) return;
  replaceFileText(readme, std::string(modsReadmeText()));
}

}  // namespace launcher
