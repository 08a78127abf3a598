// Conflicts between mods. The scan's worker does the costly part once per
// scan (which paths appear in more than one mod); the frame loop then only
// looks at those few shared paths whenever a mod is switched or its
// priority changes.
#include "mods/mod_conflicts.h"

#include <algorithm>
#include <map>
#include <unordered_map>

namespace launcher {

void keepSharedFiles(std::vector<ModInfo>& mods) {
  std::unordered_map<std::string, int32_t> seen;
  size_t total = 0;
  for (const ModInfo& m : mods) total += m.sharedFiles.size();
  seen.reserve(total);
  for (ModInfo& m : mods) {
    std::sort(m.sharedFiles.begin(), m.sharedFiles.end());
    m.sharedFiles.erase(std::unique(m.sharedFiles.begin(), m.sharedFiles.end()), m.sharedFiles.end());
    for (const std::string& path : m.sharedFiles) ++seen[path];
  }
  for (ModInfo& m : mods) {
    std::erase_if(m.sharedFiles, [&](const std::string& path) { return seen[path] < 2; });
    m.sharedFiles.shrink_to_fit();
  }
}

bool loadsAfter(const ModInfo& a, size_t aIndex, const ModInfo& b, size_t bIndex) {
  if (a.priority != b.priority) return a.priority > b.priority;
  return aIndex > bIndex;
}

std::vector<std::vector<ModConflict>> findModConflicts(const std::vector<ModInfo>& mods) {
  std::vector<std::vector<ModConflict>> result(mods.size());
  std::unordered_map<std::string, std::vector<size_t>> holders;  // enabled mods by shared path
  for (size_t i = 0; i < mods.size(); ++i) {
    if (!mods[i].enabled) continue;
    for (const std::string& path : mods[i].sharedFiles) holders[path].push_back(i);
  }
  // (mod, other) -> the shared paths; ordered so the examples come out sorted.
  std::map<std::pair<size_t, size_t>, std::vector<const std::string*>> pairs;
  for (const auto& [path, list] : holders) {
    for (size_t a : list) {
      for (size_t b : list) {
        if (a != b) pairs[{a, b}].push_back(&path);
      }
    }
  }
  for (auto& [key, paths] : pairs) {
    std::sort(paths.begin(), paths.end(), [](const std::string* x, const std::string* y) { return *x < *y; });
    ModConflict c;
    c.other = key.second;
    c.wins = loadsAfter(mods[key.first], key.first, mods[key.second], key.second);
    c.files = static_cast<int32_t>(paths.size());
    for (size_t i = 0; i < paths.size() && i < kConflictExamples; ++i) c.examples.push_back(*paths[i]);
    result[key.first].push_back(std::move(c));
  }
  for (auto& list : result) {
    std::stable_sort(list.begin(), list.end(), [](const ModConflict& x, const ModConflict& y) { return x.wins > y.wins; });
  }
  return result;
}

namespace {

std::string filesText(int32_t n) { return std::to_string(n) + (n == 1 ? " file" : " files"); }

}  // namespace

std::string conflictLine(const std::vector<ModInfo>& mods, const std::vector<ModConflict>& conflicts) {
  std::string wins;
  std::string loses;
  for (const ModConflict& c : conflicts) {
    std::string& line = c.wins ? wins : loses;
    if (!line.empty()) line += ", ";
    line += mods[c.other].name + " (" + filesText(c.files) + ")";
  }
  std::string text;
  if (!wins.empty()) text = "Overrides " + wins;
  if (!loses.empty()) text += (text.empty() ? "Overridden by " : "; overridden by ") + loses;
  return text;
}

std::string conflictTooltip(const std::vector<ModInfo>& mods, const std::vector<ModConflict>& conflicts) {
  std::string text;
  for (const ModConflict& c : conflicts) {
    if (!text.empty()) text += "\n";
    text += (c.wins ? "Wins over " : "Loses to ") + mods[c.other].name + ", " + filesText(c.files) + ":\n";
    for (const std::string& path : c.examples) text += "  " + path + "\n";
    if (c.files > static_cast<int32_t>(c.examples.size())) {
      text += "  and " + std::to_string(c.files - static_cast<int32_t>(c.examples.size())) + " more\n";
    }
  }
  return text;
}

}  // namespace launcher
