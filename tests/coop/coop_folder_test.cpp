// The Co-op and LAN page buttons that work on the launcher folder, run from a
// probe copied into a temporary one: the host's code from netplay_code.txt and
// Copy, Choose... installing eos.ini for its owner only, and Join and Host on
// LAN starting the stand-in game, which records what it was given.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "lan_support.h"
#include "support/programs.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace testing_support;
using lan_test::Service;

// A launcher folder with the probe as its program, the stand-in game as
// ps2EntryRunner, a disc executable and, when asked, eos.ini.
struct LauncherFolder {
  TempFolder root;
  fs::path dir = root / "launcher";

  LauncherFolder() {
    fs::create_directories(dir);
    fs::copy_file(QLN_PAGE_PROBE, dir / "QuillonLauncher");
    fs::copy_file(QLN_STANDIN_GAME, dir / "ps2EntryRunner");
    writeFile(dir / "extracted" / "SLES_246.80", "\x7f" "ELF stand-in");
  }
  ProgramRun probe(const std::vector<std::string>& args) { return runProgram(dir / "QuillonLauncher", args); }
  std::string runLog() const { return readFile(dir / "run_log.txt"); }
};

// Environment variables for the probe and the game it starts, for one test.
struct Env {
  std::vector<std::string> names;
  void set(const char* name, const std::string& value) {
    ::setenv(name, value.c_str(), 1);
    names.push_back(name);
  }
  ~Env() {
    for (const std::string& n : names) ::unsetenv(n.c_str());
  }
};

TEST(CoopFolder, HostModeShowsTheCodeTheGameWroteAndCopiesIt) {
  LauncherFolder f;
  writeFile(f.dir / "launcher.ini", "net_mode = host\n");
  ProgramRun run = f.probe({"host-code"});
  ASSERT_EQ(run.exitCode, 0) << run.out;
  EXPECT_EQ(valueOf(run.out, "placeholder"), "1");
  EXPECT_EQ(valueOf(run.out, "copy_button"), "0") << "no Copy while there is no code";

  writeFile(f.dir / "netplay_code.txt", "K7QZ-2M4P \r\nsecond line\n");
  run = f.probe({"host-code"});
  ASSERT_EQ(run.exitCode, 0) << run.out;
  EXPECT_EQ(valueOf(run.out, "placeholder"), "0");
  EXPECT_EQ(valueOf(run.out, "copy_button"), "1");
  EXPECT_EQ(valueOf(run.out, "clipboard"), "K7QZ-2M4P") << "the first line, without its trailing blanks";
}

// Choose... on the Co-op page in join mode, over an eos.ini holding "old
// contents". The desktop's file pickers, as the launcher finds them on PATH,
// both answer with `chosen` and note how they were asked in <root>/asked.
ProgramRun chooseEosIni(LauncherFolder& f, const fs::path& chosen) {
  const fs::path bin = f.root / "bin";
  for (const char* tool : {"kdialog", "zenity"}) {
    writeFile(bin / tool, "#!/bin/sh\nprintf '%s\\n' \"$*\" > \"" + (f.root / "asked").string() + "\"\necho '" +
                              chosen.string() + "'\n");
    fs::permissions(bin / tool, fs::perms::owner_all);
  }
  writeFile(f.dir / "eos.ini", "old contents\n");
  writeFile(f.dir / "launcher.ini", "net_mode = join\n");
  Env env;
  env.set("PATH", bin.string() + ":" + std::getenv("PATH"));
  return f.probe({"choose-eos"});
}

TEST(CoopFolder, ChooseInstallsEosIniReadableByItsOwnerOnly) {
  LauncherFolder f;
  const fs::path chosen = f.root / "downloads" / "eos.ini";
  writeFile(chosen, "ClientSecret = \"s3cr3t-value\"\n");
  fs::permissions(chosen, fs::perms(0644));
  const ProgramRun run = chooseEosIni(f, chosen);
  ASSERT_EQ(run.exitCode, 0) << run.out;
  EXPECT_EQ(valueOf(run.out, "found"), "1");
  EXPECT_NE(readFile(f.root / "asked").find("Choose eos.ini"), std::string::npos) << "the picker's title";
  EXPECT_EQ(readFile(f.dir / "eos.ini"), "ClientSecret = \"s3cr3t-value\"\n") << "the old file replaced";
  struct stat st {};
  ASSERT_EQ(::stat((f.dir / "eos.ini").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u) << "it holds the client secret";
  EXPECT_EQ(run.out.find("s3cr3t"), std::string::npos);
}

// Regression: a chosen file whose read failed was installed cut short (here:
// empty) over the player's eos.ini. /proc/self/mem is a regular file whose read
// from its first byte (address 0) fails.
TEST(CoopFolder, ChooseKeepsTheOldEosIniWhenTheChosenFileCannotBeRead) {
  LauncherFolder f;
  fs::create_directories(f.root / "downloads");
  const fs::path chosen = f.root / "downloads" / "eos.ini";
  fs::create_symlink("/proc/self/mem", chosen);
  const ProgramRun run = chooseEosIni(f, chosen);
  ASSERT_EQ(run.exitCode, 0) << run.out;
  EXPECT_EQ(readFile(f.dir / "eos.ini"), "old contents\n");
}

// A LAN with this PC at 192.168.1.23/24 and three games on the service.
constexpr const char* kLan =
    "[lobby]\nowner = 0002ffeeddccbbaa0099887766554433\nattr.NAME = string:Brom\n"
    "attr.CODE = string:k7qz2m4p\nattr.DELAY = int64:4\nattr.LAN = string:192.168.1.40/24\n"
    "[lobby]\nowner = 0002a1b2c3d4e5f60718293a4b5c6d7e\nattr.NAME = string:Ada\n"
    "[lobby]\nowner = 0002cccc\nattr.NAME = string:Cara\nattr.CODE = string:K7QZ2M4P9\n"
    "attr.DELAY = int64:50\nattr.LAN = string:192.168.1.41/24\n";

TEST(LanFolder, JoinStartsTheGameWithTheHostsCodeAndDelay) {
  struct Case {
    const char* row;
    const char* code;
    const char* delay;
  };
  const Case cases[] = {
      {"0", "K7QZ-2M4P", "4"},  // an eight-character code, formatted
      {"2", "0002cccc", "10"},  // nine characters: the host's id in its place; 50 frames clamped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    LauncherFolder f;
    Service service(kLan);
    fs::copy_file(service.eosIni, f.dir / "eos.ini");
    writeFile(f.dir / "launcher.ini", "net_name = Dana\nnet_code = OLD0-CODE\n");
    Env env;
    env.set("QLN_PROBE_NETWORKS", "192.168.1.23/24");
    env.set("QUILLON_STANDIN_SECONDS", "0");
    const ProgramRun run = f.probe({"lan-join", c.row});
    ASSERT_EQ(run.exitCode, 0) << run.out;
    EXPECT_EQ(valueOf(run.out, "status"), "");
    EXPECT_EQ(valueOf(run.out, "started"), "1");
    EXPECT_EQ(valueOf(run.out, "hidden"), "1");
    EXPECT_EQ(valueOf(run.out, "game_exit"), "0");
    const std::string log = f.runLog();
    EXPECT_NE(log.find("ZEPH_NETPLAY=join\n"), std::string::npos) << log;
    // The join code reaches the game but not its log, which others may be shown.
    EXPECT_NE(log.find("ZEPH_NETPLAY_CODE=(hidden)\n"), std::string::npos) << log;
    EXPECT_EQ(log.find(c.code), std::string::npos) << log;
    EXPECT_NE(log.find(std::string("ZEPH_NETPLAY_DELAY=") + c.delay + "\n"), std::string::npos) << log;
    EXPECT_NE(log.find("ZEPH_NETPLAY_NAME=Dana\n"), std::string::npos) << log;
    const std::string ini = readFile(f.dir / "launcher.ini");
    EXPECT_NE(ini.find("net_mode = join\n"), std::string::npos) << "saved by the launch";
    EXPECT_NE(ini.find(std::string("net_code = ") + c.code + "\n"), std::string::npos) << ini;
  }
}

TEST(LanFolder, HostOnLanStartsTheGameAsHost) {
  LauncherFolder f;
  Service service(kLan);
  fs::copy_file(service.eosIni, f.dir / "eos.ini");
  writeFile(f.dir / "launcher.ini", "net_delay = 6\nnet_code = K7QZ-2M4P\n");
  Env env;
  env.set("QLN_PROBE_NETWORKS", "192.168.1.23/24");
  env.set("QUILLON_STANDIN_SECONDS", "0");
  const ProgramRun run = f.probe({"lan-host"});
  ASSERT_EQ(run.exitCode, 0) << run.out;
  EXPECT_EQ(valueOf(run.out, "started"), "1");
  const std::string log = f.runLog();
  EXPECT_NE(log.find("ZEPH_NETPLAY=host\n"), std::string::npos) << log;
  EXPECT_NE(log.find("ZEPH_NETPLAY_NAME=Host\n"), std::string::npos) << log;
  EXPECT_NE(log.find("ZEPH_NETPLAY_DELAY=6\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("ZEPH_NETPLAY_CODE="), std::string::npos) << "a host passes no code";
}

}  // namespace
