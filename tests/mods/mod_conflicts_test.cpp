// Conflicts between mods on real folder trees: three enabled mods at
// different priorities fighting over files whose names differ in letter
// case only, a mod that is off, and equal priorities.
#include <gtest/gtest.h>

#include "mods/mod_catalogue.h"
#include "mods/mod_conflicts.h"
#include "support/temp_folder.h"

namespace launcher {
namespace {

using testing_support::TempFolder;
using testing_support::writeFile;

struct Expect {
  const char* mod;
  const char* line;
};

std::vector<ModInfo> makeAndScan(const TempFolder& temp, const std::vector<std::pair<const char*, const char*>>& files) {
  for (const auto& [path, text] : files) EXPECT_TRUE(writeFile(temp / path, text));
  return scanModsIn(temp.path());
}

TEST(ModConflicts, TheHigherPriorityWinsEachSharedFile) {
  TempFolder temp;
  std::vector<ModInfo> mods = makeAndScan(temp, {
      {"Alpha/mod.ini", "priority = 0\n"},
      {"Alpha/files/DATA/MAP.BIN", "a"}, {"Alpha/files/a.bin", "a"}, {"Alpha/textures/x.png", "a"},
      {"Alpha/files/only-alpha.bin", "a"},
      {"Beta/mod.ini", "priority = 5\n"},
      {"Beta/files/data/map.bin", "b"}, {"Beta/textures/X.PNG", "b"},
      {"Gamma/mod.ini", "priority = 2\n"},
      {"Gamma/files/DATA/MAP.BIN", "c"}, {"Gamma/files/a.bin", "c"},
      {"Off/mod.ini", "enabled = no\npriority = 99\n"}, {"Off/files/a.bin", "d"},
  });
  ASSERT_EQ(mods.size(), 4u);
  const auto conflicts = findModConflicts(mods);
  const Expect expects[] = {
      {"Alpha", "Overridden by Beta (2 files), Gamma (2 files)"},
      {"Beta", "Overrides Alpha (2 files), Gamma (1 file)"},
      {"Gamma", "Overrides Alpha (2 files); overridden by Beta (1 file)"},
      {"Off", ""},
  };
  for (size_t i = 0; i < mods.size(); ++i) {
    SCOPED_TRACE(mods[i].name);
    EXPECT_EQ(mods[i].name, expects[i].mod);
    EXPECT_EQ(conflictLine(mods, conflicts[i]), expects[i].line);
  }
  // The tooltip lists the paths themselves.
  EXPECT_EQ(conflictTooltip(mods, conflicts[0]),
            "Loses to Beta, 2 files:\n  files/data/map.bin\n  textures/x.png\n\n"
            "Loses to Gamma, 2 files:\n  files/a.bin\n  files/data/map.bin\n");

  // Switching the winner off hands its files to the next; raising Alpha
  // above everyone turns it from loser to winner.
  mods[1].enabled = false;
  EXPECT_EQ(conflictLine(mods, findModConflicts(mods)[2]), "Overrides Alpha (2 files)");
  mods[0].priority = 10;
  EXPECT_EQ(conflictLine(mods, findModConflicts(mods)[0]), "Overrides Gamma (2 files)");
}

TEST(ModConflicts, EqualPrioritiesGoByTheListAndManyPathsAreCut) {
  TempFolder temp;
  std::vector<std::string> names;
  for (int i = 0; i < 8; ++i) names.push_back("files/f" + std::to_string(i));
  for (const std::string& n : names) {
    EXPECT_TRUE(writeFile(temp / "A" / n, "a"));
    EXPECT_TRUE(writeFile(temp / "B" / n, "b"));
  }
  const std::vector<ModInfo> mods = scanModsIn(temp.path());
  const auto conflicts = findModConflicts(mods);
  EXPECT_EQ(conflictLine(mods, conflicts[0]), "Overridden by B (8 files)");
  EXPECT_EQ(conflictLine(mods, conflicts[1]), "Overrides A (8 files)");
  EXPECT_NE(conflictTooltip(mods, conflicts[1]).find("  files/f4\n  and 3 more\n"), std::string::npos)
      << conflictTooltip(mods, conflicts[1]);
  // A plain scan (without conflicts) keeps no paths.
  EXPECT_EQ(scanModsIn(temp.path(), false)[0].sharing, nullptr);
  EXPECT_TRUE(findModConflicts(scanModsIn(temp.path(), false))[1].empty());
}

}  // namespace
}  // namespace launcher
