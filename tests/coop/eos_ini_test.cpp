// eos.ini: its own line rules (raw comment test, case-sensitive keys, first
// line wins, quotes trimmed), the environment overrides, odd files, and where
// the file is found. The secrets here are made up; failure messages may show them.
#include "coop/eos_ini.h"

#include "support/programs.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

using namespace launcher;

namespace {

namespace fs = std::filesystem;
using testing_support::TempFolder;
using testing_support::writeFile;

// Every readEosSetting call below names this variable as its override, so whether an override
// applies depends only on what EnvGuard does to it.
constexpr const char* kOverride = "QLN_TEST_EOS_OVERRIDE";

// Sets or removes the override variable for one scope, and its destructor removes it in every
// case, so a value set by one case never reaches the next case or test.
struct EnvGuard {
  explicit EnvGuard(const std::optional<std::string>& value) {
    // An empty string still goes through setenv, which is how "set but empty" differs from "not
    // set".
    if (value) {
      ::setenv(kOverride, value->c_str(), 1);
    } else {
      ::unsetenv(kOverride);
    }
  }
  ~EnvGuard() { ::unsetenv(kOverride); }
};

// ---------------------------------------------------------------------------
// Line rules

TEST(ReadEosSetting, LineRules) {
  // Expected is the whole return value, so "" stands both for a key that is absent and for one
  // whose value is empty.
  struct Case {
    const char* name;
    const char* file;
    const char* key;
    const char* expected;
  };
  const Case cases[] = {
      {"plain", "ProductId=p1\n", "ProductId", "p1"},
      {"blanks around key and value", "  SandboxId   =  s1  \n", "SandboxId", "s1"},
      {"value in double quotes", "ClientSecret = \"top secret\"\n", "ClientSecret", "top secret"},
      {"quotes, tabs and blanks in any mix", "\tDeploymentId\t=\t\" d1 \"\t\n", "DeploymentId", "d1"},
      {"quotes inside the value kept", "ClientId=a\"b\n", "ClientId", "a\"b"},
      {"leading spaces before the key", "   ProductId = p2\n", "ProductId", "p2"},
      {"';' first: ignored even with a valid key", ";ProductId=x\n", "ProductId", ""},
      {"'#' first: ignored even with a valid key", "#ProductId=x\nProductId=y\n", "ProductId", "y"},
      {"comment test before trimming: ' ;Key' is a key named ';Key'", " ;ProductId=x\n", "ProductId", ""},
      {"first duplicate wins", "ProductId=first\nProductId=second\n", "ProductId", "first"},
      {"first wins even when empty", "ClientId=\nClientId=later\n", "ClientId", ""},
      {"key is case-sensitive", "productid=lower\nPRODUCTID=upper\n", "ProductId", ""},
      {"sections are ignored, keys found anywhere", "[eos]\nSandboxId=s2\n[other]\nClientId=c2\n", "ClientId", "c2"},
      {"line without '=' ignored", "ProductId\nProductId p\nProductId=p3\n", "ProductId", "p3"},
      {"value keeps later '='", "ClientSecret=a=b==\n", "ClientSecret", "a=b=="},
      {"CRLF line ends", "ProductId=p4\r\nSandboxId=s4\r\n", "ProductId", "p4"},
      {"last line without a line break", "SandboxId=s\nDeploymentId=d5", "DeploymentId", "d5"},
      {"blank lines and other keys around", "\n\nOther=1\n\nClientId=c6\n\n", "ClientId", "c6"},
      {"key missing", "ProductId=p\n", "ClientSecret", ""},
      {"empty file", "", "ProductId", ""},
      {"value only quotes and blanks", "ClientId = \" \" \n", "ClientId", ""},
  };
  // One folder serves all cases: each case overwrites eos.ini before reading it.
  TempFolder dir;
  // Removes any override left in the test's environment, so every value here comes from the file.
  EnvGuard noOverride(std::nullopt);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // ASSERT ends the test on a failed write, because the read would otherwise see the previous
    // case's file.
    ASSERT_TRUE(writeFile(dir / "eos.ini", c.file));
    EXPECT_EQ(readEosSetting(dir / "eos.ini", kOverride, c.key), c.expected);
  }
}

// The override wins only when set and not empty, and then verbatim.
TEST(ReadEosSetting, EnvironmentOverride) {
  // An env of nullopt leaves the variable unset, while "" sets it to empty, and the two must
  // behave alike.
  struct Case {
    const char* name;
    std::optional<std::string> env;
    bool fileExists;
    const char* expected;
  };
  const Case cases[] = {
      {"not set: the file", std::nullopt, true, "from-file"},
      {"set but empty: the file", "", true, "from-file"},
      {"set: verbatim, blanks and quotes included", "  \"from env\"  ", true, "  \"from env\"  "},
      {"set, no file at all", "env-only", false, "env-only"},
  };
  TempFolder dir;
  // The file stays the same for every case; only the override and the chosen path change.
  ASSERT_TRUE(writeFile(dir / "eos.ini", "ClientId = from-file\n"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Built inside the loop, so the guard's destructor clears the variable before the next case
    // sets its own.
    EnvGuard env(c.env);
    // missing.ini is never created, so the last case shows that the override is returned without
    // reading any file.
    const fs::path file = c.fileExists ? dir / "eos.ini" : dir / "missing.ini";
    EXPECT_EQ(readEosSetting(file, kOverride, "ClientId"), c.expected);
  }
  // A null variable name is just no override.
  EXPECT_EQ(readEosSetting(dir / "eos.ini", nullptr, "ClientId"), "from-file");
}

// Files that are not plain readable files give empty values, at once.
TEST(ReadEosSetting, UnusableFilesGiveEmptyValues) {
  // Each entry below is a different kind of non-file: a folder, a named pipe with no writer, a
  // link to an endless device, a dangling link and an empty path.
  TempFolder dir;
  EnvGuard noOverride(std::nullopt);
  fs::create_directories(dir / "a folder");
  // ASSERT because the pipe case would test nothing if mkfifo failed.
  ASSERT_EQ(::mkfifo((dir / "fifo.ini").c_str(), 0644), 0);
  fs::create_symlink("/dev/zero", dir / "endless.ini");
  fs::create_symlink(dir / "nowhere.ini", dir / "dangling.ini");
  for (const fs::path& file : {dir / "missing.ini", dir / "a folder", dir / "fifo.ini", dir / "endless.ini",
                               dir / "dangling.ini", fs::path()}) {
    SCOPED_TRACE(file.string());
    // Each of these must give "" and the call must return; a blocking open of the pipe or a read
    // to the end of /dev/zero would hang the test here.
    EXPECT_EQ(readEosSetting(file, kOverride, "ProductId"), "");
  }

  // A file the user may not read (as root, checked as an unprivileged user).
  fs::permissions(dir.path(), fs::perms::all);
  ASSERT_TRUE(writeFile(dir / "locked.ini", "ProductId=p\n"));
  ::chmod((dir / "locked.ini").c_str(), 0000);
  const fs::path locked = dir / "locked.ini";
  // The lambda turns an empty result into 0 and anything else into 1, and the test expects 0 from
  // runUnprivileged.
  EXPECT_EQ(testing_support::runUnprivileged([&] { return readEosSetting(locked, kOverride, "ProductId").empty() ? 0 : 1; }),
            0);
}

// ---------------------------------------------------------------------------
// Where the file is found

TEST(FindEosIni, LauncherFolderFirstThenTheGameFolder) {
  // Each case builds its own tree with a launcher folder, the listed entries, and an executable
  // path that is never created.
  struct Case {
    const char* name;
    std::vector<std::string> files;  // relative to the test folder; a name ending in "/" is a folder
    std::string executable;          // relative; empty for none
    std::string expected;            // relative; empty for none
  };
  const Case cases[] = {
      {"both: the launcher folder's", {"launcher/eos.ini", "disc/eos.ini"}, "disc/SLES_246.80", "launcher/eos.ini"},
      {"only beside the executable", {"disc/eos.ini"}, "disc/SLES_246.80", "disc/eos.ini"},
      {"executable in EXTRACTED: the parent's", {"disc/eos.ini"}, "disc/EXTRACTED/SLES_246.80", "disc/eos.ini"},
      {"executable in Extracted: not the folder itself", {"disc/Extracted/eos.ini"}, "disc/Extracted/SLES_246.80", ""},
      {"no game executable", {"disc/eos.ini"}, "", ""},
      {"nowhere", {}, "disc/SLES_246.80", ""},
      {"any kind of entry counts", {"launcher/eos.ini/"}, "disc/SLES_246.80", "launcher/eos.ini"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh folder per case, so entries from one case never satisfy another.
    TempFolder dir;
    fs::create_directories(dir / "launcher");
    for (const std::string& file : c.files) {
      // A trailing slash makes a folder named eos.ini, which the last case expects to be found
      // like a file.
      if (file.back() == '/') {
        fs::create_directories(dir / file.substr(0, file.size() - 1));
      } else {
        ASSERT_TRUE(writeFile(dir / file, "ProductId=p\n"));
      }
    }
    // Empty strings become an empty path on both sides, so "none" is compared as fs::path().
    const fs::path executable = c.executable.empty() ? fs::path() : dir / c.executable;
    const fs::path expected = c.expected.empty() ? fs::path() : dir / c.expected;
    // For "disc/EXTRACTED/SLES_246.80" the expected result is disc/eos.ini, one level above the
    // executable's folder, while with "disc/Extracted" an eos.ini inside that folder itself is not
    // found.
    EXPECT_EQ(findEosIniIn(dir / "launcher", executable), expected);
  }
}

}  // namespace
