// The Advanced page's "Version" row and going back, without a window: what the
// row offers for each state of an installed folder, and the whole of going
// back on a real folder of links, with the start of the new launcher faked:
// it starts through the folder's own link after the folder was let go of, and
// a start that fails leaves the current version in place and the folder taken.
#include "page_logic/version_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_folder.h"

using namespace launcher;

namespace {

namespace fs = std::filesystem;
using testing_support::readFile;
using testing_support::TempFolder;
using testing_support::writeFile;

void makeInstalledFolder(const fs::path& folder) {
  for (const char* version : {"1.0", "1.1"}) {
    writeFile(folder / ".quillon" / "versions" / version / "version.txt", std::string(version) + "\n");
  }
  fs::create_directory_symlink("versions/1.1", folder / ".quillon" / "current");
  fs::create_directory_symlink("versions/1.0", folder / ".quillon" / "previous");
  fs::create_symlink(".quillon/current/version.txt", folder / "version.txt");
}

TEST(VersionRow, WhatItOffers) {
  struct Case {
    const char* name;
    InstalledVersions versions;
    std::string versionFile;
    bool shown;
    std::string version;
    std::string goBack;
  };
  const Case cases[] = {
      {"nothing known", {}, "", false, "", ""},
      {"not installed, version.txt", {}, "0.8", true, "0.8", ""},
      {"installed, nothing kept", {.installed = true, .current = "1.1", .previous = ""}, "1.1", true, "1.1", ""},
      {"installed, 1.0 kept", {.installed = true, .current = "1.1", .previous = "1.0"}, "1.1", true, "1.1",
       "Go back to 1.0"},
      {"after going back", {.installed = true, .current = "1.0", .previous = "1.1"}, "1.0", true, "1.0",
       "Go back to 1.1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const VersionRow row = versionRow(c.versions, c.versionFile);
    EXPECT_EQ(row.shown, c.shown);
    EXPECT_EQ(row.version, c.version);
    EXPECT_EQ(row.goBackLabel, c.goBack);
    // Going back says the version left is kept for going forward again.
    if (!c.goBack.empty()) {
      EXPECT_NE(row.help.find(c.version + " as well"), std::string::npos) << row.help;
    }
  }
}

struct Calls {
  std::vector<std::string> steps;
};

void hookFolder(LauncherState& state, Calls& calls) {
  state.releaseFolder = [&calls] { calls.steps.push_back("release"); };
  state.claimFolderAgain = [&calls] { calls.steps.push_back("claim"); };
}

TEST(GoBackAndRestart, SavesSwitchesLetsGoAndStartsTheFolderLink) {
  TempFolder dir;
  makeInstalledFolder(dir.path());
  LauncherState state;
  state.settings.net_name = "Ada";
  Calls calls;
  hookFolder(state, calls);
  const auto start = [&](const std::string& program) {
    // By now the switch is made and the settings are saved.
    calls.steps.push_back("start " + program + " " + readFile(dir / "version.txt"));
    EXPECT_NE(readFile(dir / "launcher.ini").find("Ada"), std::string::npos);
    return std::string();
  };
  EXPECT_TRUE(goBackAndRestart(state, dir.path(), start));
  const std::vector<std::string> expected = {"release",
                                             "start " + (dir / "QuillonLauncher").string() + " 1.0\n"};
  EXPECT_EQ(calls.steps, expected);
  EXPECT_TRUE(state.settingsSavedForRestart);
  EXPECT_TRUE(state.statusText.empty());
  EXPECT_EQ(readFile(dir / ".quillon" / "skip_version.txt"), "1.1\n");
}

TEST(GoBackAndRestart, FailuresLeaveTheCurrentVersion) {
  struct Case {
    const char* name;
    bool keepPrevious;
    std::string startError;
    std::vector<std::string> steps;
    std::string status;
  };
  const Case cases[] = {
      {"the program cannot start", true, "Cannot start QuillonLauncher: Permission denied",
       {"release", "start", "claim"}, "Cannot start QuillonLauncher: Permission denied"},
      {"nothing to go back to", false, "", {}, "No earlier version of Quillon is kept"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder dir;
    makeInstalledFolder(dir.path());
    if (!c.keepPrevious) fs::remove(dir / ".quillon" / "previous");
    LauncherState state;
    Calls calls;
    hookFolder(state, calls);
    const auto start = [&](const std::string&) {
      calls.steps.push_back("start");
      return c.startError;
    };
    EXPECT_FALSE(goBackAndRestart(state, dir.path(), start));
    EXPECT_EQ(calls.steps, c.steps);
    EXPECT_TRUE(state.statusIsError);
    EXPECT_NE(state.statusText.find(c.status), std::string::npos) << state.statusText;
    EXPECT_FALSE(state.settingsSavedForRestart);
    EXPECT_EQ(readFile(dir / "version.txt"), "1.1\n");
    EXPECT_FALSE(fs::exists(dir / ".quillon" / "skip_version.txt"));
  }
}

}  // namespace
