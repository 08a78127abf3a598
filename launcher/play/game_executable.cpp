// Recognising a PS2 game executable by its file name, and the automatic search
// for one in the launcher folder, its ancestors and their "extracted" folders.
#include "play/game_executable.h"

#include "settings/install_layout.h"

#include <regex>
#include <system_error>

namespace launcher {

namespace fs = std::filesystem;

namespace {

// The launcher folder and six of its ancestors.
constexpr int kFoldersSearched = 7;

// The first regular file (links followed) in the folder whose name looks like a
// game executable, in the order the directory walk returns them; empty when the
// folder is missing, unreadable or holds none.
fs::path lookInFolder(const fs::path& folder) {
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return {};
  fs::directory_iterator it(folder, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::error_code fileEc;
    if (it->is_regular_file(fileEc) && isGameExecutableName(it->path().filename().string())) {
      return it->path();
    }
  }
  return {};
}

}  // namespace

bool isGameExecutableName(const std::string& fileName) {
  // Built on first use and kept; construction is thread-safe as a local static.
  static const std::regex kPattern(R"(^S[CL][A-Z]{2}_\d{3}\.\d{2}$)",
                                   std::regex::ECMAScript | std::regex::icase);
  return std::regex_match(fileName, kPattern);
}

fs::path findGameExecutable() { return findGameExecutableFrom(launcherFolder()); }

fs::path findGameExecutableFrom(const fs::path& start) {
  // "/a/b/" would otherwise count as a folder of its own before "/a/b".
  fs::path folder = start.lexically_normal();
  if (!folder.has_filename() && folder.has_relative_path()) folder = folder.parent_path();

  for (int searched = 0; searched < kFoldersSearched; ++searched) {
    if (fs::path found = lookInFolder(folder); !found.empty()) return found;
    if (fs::path found = lookInFolder(folder / "extracted"); !found.empty()) return found;
    const fs::path parent = folder.parent_path();
    if (parent == folder) break;
    folder = parent;
  }
  return {};
}

}  // namespace launcher
