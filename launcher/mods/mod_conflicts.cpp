// Conflicts between mods. The scan's worker does the costly part once per
// scan (which paths appear in more than one mod, grouped by the mods that
// hold them); the frame loop then only walks those groups whenever a mod is
// switched or its priority changes.
#include "mods/mod_conflicts.h"
#include "base/translate.h"

#include <algorithm>
#include <map>
#include <unordered_map>

namespace launcher {

void findSharedFiles(std::vector<ModInfo>& mods) {
  std::unordered_map<std::string, std::vector<uint32_t>> holders;
  size_t total = 0;
  for (const ModInfo& m : mods) total += m.sharedFiles.size();
  holders.reserve(total);
  for (size_t i = 0; i < mods.size(); ++i) {
    for (std::string& path : mods[i].sharedFiles) {
      std::vector<uint32_t>& list = holders[std::move(path)];
      if (list.empty() || list.back() != i) list.push_back(static_cast<uint32_t>(i));
    }
    mods[i].sharedFiles = {};
  }
  // Group the shared paths by the mods that hold them.
  std::map<std::vector<uint32_t>, SharedGroup> groups;
  for (auto& [path, list] : holders) {
    if (list.size() < 2) continue;
    SharedGroup& g = groups[list];
    ++g.files;
    g.examples.push_back(path);
    if (g.examples.size() > 4 * kConflictExamples) {  // keep the first few without holding them all
      std::sort(g.examples.begin(), g.examples.end());
      g.examples.resize(kConflictExamples);
    }
  }
  auto sharing = std::make_shared<ModSharing>();
  for (auto& [list, g] : groups) {
    std::sort(g.examples.begin(), g.examples.end());
    if (g.examples.size() > kConflictExamples) g.examples.resize(kConflictExamples);
    g.mods = list;
    sharing->groups.push_back(std::move(g));
  }
  for (ModInfo& m : mods) m.sharing = sharing;
}

bool loadsAfter(const ModInfo& a, size_t aIndex, const ModInfo& b, size_t bIndex) {
  if (a.priority != b.priority) return a.priority > b.priority;
  return aIndex > bIndex;
}

std::vector<std::vector<ModConflict>> findModConflicts(const std::vector<ModInfo>& mods) {
  std::vector<std::vector<ModConflict>> result(mods.size());
  if (mods.empty() || !mods.front().sharing) return result;
  // (mod, other) -> files and the examples of every group they share.
  std::map<std::pair<size_t, size_t>, ModConflict> pairs;
  std::vector<size_t> on;
  for (const SharedGroup& g : mods.front().sharing->groups) {
    on.clear();
    for (uint32_t i : g.mods) {
      if (i < mods.size() && mods[i].enabled) on.push_back(i);
    }
    for (size_t a : on) {
      for (size_t b : on) {
        if (a == b) continue;
        ModConflict& c = pairs[{a, b}];
        c.files += g.files;
        c.examples.insert(c.examples.end(), g.examples.begin(), g.examples.end());
      }
    }
  }
  for (auto& [key, c] : pairs) {
    c.other = key.second;
    c.wins = loadsAfter(mods[key.first], key.first, mods[key.second], key.second);
    std::sort(c.examples.begin(), c.examples.end());
    if (c.examples.size() > kConflictExamples) c.examples.resize(kConflictExamples);
    result[key.first].push_back(std::move(c));
  }
  for (auto& list : result) {
    std::stable_sort(list.begin(), list.end(), [](const ModConflict& x, const ModConflict& y) { return x.wins > y.wins; });
  }
  return result;
}

namespace {

std::string filesText(int32_t n) { return trn("%d file", "%d files", static_cast<unsigned long>(n), static_cast<int>(n)); }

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
  // TRANSLATORS: %s lists mods with their counts of files, "Alpha (3 files), Beta (1 file)".
  if (!wins.empty()) text = trf("Overrides %s", wins.c_str());
  if (!loses.empty()) {
    text += text.empty() ? trf("Overridden by %s", loses.c_str()) : trf("; overridden by %s", loses.c_str());
  }
  return text;
}

std::string conflictTooltip(const std::vector<ModInfo>& mods, const std::vector<ModConflict>& conflicts) {
  std::string text;
  for (const ModConflict& c : conflicts) {
    if (!text.empty()) text += "\n";
    // TRANSLATORS: %1$s is a mod's name, %2$s its count of files in common ("3 files").
    text += c.wins ? trf("Wins over %s, %s:\n", mods[c.other].name.c_str(), filesText(c.files).c_str())
                   : trf("Loses to %s, %s:\n", mods[c.other].name.c_str(), filesText(c.files).c_str());
    for (const std::string& path : c.examples) text += "  " + path + "\n";
    if (c.files > static_cast<int32_t>(c.examples.size())) {
      text += trf("  and %d more\n", static_cast<int>(c.files - static_cast<int32_t>(c.examples.size())));

    }
  }
  return text;
}

}  // namespace launcher
