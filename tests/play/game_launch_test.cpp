// Play: the game's environment as exact ordered tables, every refusal and its
// order, and real starts of a stand-in game from a launcher folder.
#include "play/game_launch.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "process/child_environment.h"
#include "process/child_process.h"
#include "settings/settings.h"
#include "support/programs.h"
#include "support/temp_folder.h"

using namespace launcher;

namespace fs = std::filesystem;
using namespace testing_support;

namespace {

// "NAME=value" or "-NAME" for a removal.
std::vector<std::string> describe(const std::vector<EnvChange>& env) {
  std::vector<std::string> out;
  for (const EnvChange& e : env) out.push_back(e.remove ? "-" + e.name : e.name + "=" + e.value);
  return out;
}

const std::vector<std::string> kCommonMiddle = {
    "ZEPH_ASPECT=4:3", "ZEPH_FILTER=sharp", "ZEPH_PRESENT_VSYNC=1", "ZEPH_FRAMEGEN=1", "-ZEPH_GS_FLICKER",
    "ZEPH_TEXPACK_HD=1", "ZEPH_BRANDING=1", "-ZEPH_GLYPHS", "ZEPH_AUDIO=1", "ZEPH_AUDIO_VOLUME=50", "ZEPH_RUMBLE=1",
    "ZEPH_STEAM_INPUT=0", "-ZEPH_MODS", "ZEPH_60FPS=0"};

std::vector<std::string> joined(std::vector<std::string> head, const std::vector<std::string>& tail) {
  std::vector<std::string> all = head;
  all.insert(all.end(), kCommonMiddle.begin(), kCommonMiddle.end());
  all.insert(all.end(), tail.begin(), tail.end());
  return all;
}

TEST(GameEnvironment, ExactOrderedLists) {
  struct Case {
    const char* name;
    void (*change)(LauncherSettings&);
    bool gameMode;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"defaults", [](LauncherSettings&) {}, false,
       joined({"-ZEPH_GS_GPU", "ZEPH_GS_SCALE=3", "-ZEPH_WINDOW", "ZEPH_FULLSCREEN=0"},
              {"-ZEPH_NETPLAY", "-ZEPH_NETPLAY_CODE"})},
      {"game mode with a fixed window",
       [](LauncherSettings& s) { s.window_auto = false; s.window_width = 1600; s.window_height = 900; }, true,
       joined({"-ZEPH_GS_GPU", "ZEPH_GS_SCALE=3", "-ZEPH_WINDOW", "ZEPH_FULLSCREEN=1"},
              {"-ZEPH_NETPLAY", "-ZEPH_NETPLAY_CODE"})},
      {"game mode with the automatic window is full-screen too", [](LauncherSettings&) {}, true,
       joined({"-ZEPH_GS_GPU", "ZEPH_GS_SCALE=3", "-ZEPH_WINDOW", "ZEPH_FULLSCREEN=1"},
              {"-ZEPH_NETPLAY", "-ZEPH_NETPLAY_CODE"})},
      {"desktop with a fixed window",
       [](LauncherSettings& s) { s.window_auto = false; s.fullscreen = true; s.renderer = kRendererCpu; s.scale = 0; },
       false,
       joined({"ZEPH_GS_GPU=0", "ZEPH_GS_SCALE=auto", "ZEPH_WINDOW=1280x960", "ZEPH_FULLSCREEN=1"},
              {"-ZEPH_NETPLAY", "-ZEPH_NETPLAY_CODE"})},
      {"host with an empty name", [](LauncherSettings& s) { s.net_mode = kNetHost; s.net_code = "ABCD-EFGH"; },
       false,
       joined({"-ZEPH_GS_GPU", "ZEPH_GS_SCALE=3", "-ZEPH_WINDOW", "ZEPH_FULLSCREEN=0"},
              {"ZEPH_NETPLAY=host", "ZEPH_NETPLAY_NAME=Host", "ZEPH_NETPLAY_DELAY=3", "-ZEPH_NETPLAY_CODE"})},
      {"join",
       [](LauncherSettings& s) { s.net_mode = kNetJoin; s.net_code = "ABCD-EFGH"; s.net_delay = 7; s.renderer = kRendererGpu; },
       false,
       joined({"ZEPH_GS_GPU=1", "ZEPH_GS_SCALE=3", "-ZEPH_WINDOW", "ZEPH_FULLSCREEN=0"},
              {"ZEPH_NETPLAY=join", "ZEPH_NETPLAY_NAME=Guest", "ZEPH_NETPLAY_DELAY=7", "ZEPH_NETPLAY_CODE=ABCD-EFGH"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LauncherSettings s;
    c.change(s);
    EXPECT_EQ(describe(gameEnvironment(s, c.gameMode)), c.expected);
  }
}

TEST(GameEnvironment, EveryOtherSettingReachesItsVariable) {
  LauncherSettings s;
  s.interlace = kInterlaceTv;
  s.glyphs = 3;
  s.mods = false;
  s.volume = 0;
  s.fps60 = true;
  s.vsync = s.framegen = s.hd_textures = s.branding = s.audio = s.rumble = false;
  s.steam_input = true;
  s.aspect = 3;
  s.filter = 2;
  s.net_mode = kNetJoin;
  s.net_name = "Ada";
  s.net_code = "  spaced code ";
  const std::vector<std::string> env = describe(gameEnvironment(s, false));
  for (const char* expected :
       {"ZEPH_GS_FLICKER=tv", "ZEPH_GLYPHS=playstation", "ZEPH_MODS=0", "ZEPH_AUDIO_VOLUME=0", "ZEPH_60FPS=1",
        "ZEPH_PRESENT_VSYNC=0", "ZEPH_FRAMEGEN=0", "ZEPH_TEXPACK_HD=0", "ZEPH_BRANDING=0", "ZEPH_AUDIO=0",
        "ZEPH_RUMBLE=0", "ZEPH_STEAM_INPUT=1", "ZEPH_ASPECT=native", "ZEPH_FILTER=nearest", "ZEPH_NETPLAY_NAME=Ada",
        "ZEPH_NETPLAY_CODE=  spaced code "}) {
    EXPECT_NE(std::find(env.begin(), env.end(), expected), env.end()) << expected;
  }
}

// ---------------------------------------------------------------------------
// launchGame from a launcher folder
// ---------------------------------------------------------------------------

// A stand-in game that records how it was started and writes to both streams.
const char* kStandInGame =
    "#!/bin/sh\n"
    "here=$(dirname \"$0\")\n"
    "{ echo \"args=$*\"; echo \"cwd=$(pwd)\"; env | grep '^ZEPH_' | sort;\n"
    "  echo \"LD_LIBRARY_PATH=$LD_LIBRARY_PATH\"; } > \"$here/record.txt\"\n"
    "echo 'to stdout'\necho 'to stderr' >&2\nexit ${STANDIN_EXIT:-0}\n";

struct Folder {
  TempFolder root;
  fs::path launcher = root / "launcher";
  fs::path game = root / "games" / "hearthmoor" / "extracted" / "SLES_246.80";
  fs::path gameFolder = root / "games" / "hearthmoor";

  Folder() {
    fs::create_directories(launcher);
    fs::copy_file(QLN_LAUNCH_PROBE, launcher / "QuillonLauncher");
    writeFile(game, "\x7f" "ELF stand-in");
  }
  void addGame(const char* script = kStandInGame) {
    writeFile(launcher / "ps2EntryRunner", script);
    fs::permissions(launcher / "ps2EntryRunner", fs::perms::owner_all);
  }
  // build_game.sh newer than the built game: Quillon was updated since the build.
  void markUpdated() {
    writeFile(launcher / "build_game.sh", "#!/bin/sh\n");
    const auto built = fs::last_write_time(launcher / "ps2EntryRunner");
    fs::last_write_time(launcher / "build_game.sh", built + std::chrono::seconds(5));
  }
  ProgramRun play(const fs::path& executable) {
    return runProgram(launcher / "QuillonLauncher", {executable.string()});
  }
};

struct Refusal {
  const char* name;
  bool game, gameFiles, eosHere, eosInGameFolder, updated;
  const char* ini;
  const char* status;
  bool buildDialog;
};

const Refusal kRefusals[] = {
    {"the built game comes first", false, false, false, false, false, "", "ps2EntryRunner is missing from the launcher's folder.", false},
    {"no game files", true, false, false, false, false, "", "Game files not found: choose SLES_246.80 under Advanced.", false},
    {"host without eos.ini", true, true, false, false, false, "net_mode = host\n",
     "Co-op needs eos.ini in the launcher's folder (see the Co-op tab).", false},
    {"join without code and without eos.ini: eos.ini first", true, true, false, false, false, "net_mode = join\n",
     "Co-op needs eos.ini in the launcher's folder (see the Co-op tab).", false},
    {"co-op on an out-of-date build", true, true, true, false, true, "net_mode = host\n",
     "Quillon was updated: rebuild the game before co-op.", true},
    {"join without a code", true, true, true, false, false, "net_mode = join\n",
     "Paste the host's join code in the Co-op tab first.", false},
};

TEST(LaunchGame, RefusalsInOrderSaveNothing) {
  for (const Refusal& c : kRefusals) {
    SCOPED_TRACE(c.name);
    Folder f;
    if (c.game) f.addGame();
    if (c.updated) f.markUpdated();
    if (c.eosHere) writeFile(f.launcher / "eos.ini", "ProductId = p\n");
    const std::string ini = std::string("; hand-written\n") + c.ini;
    writeFile(f.launcher / "launcher.ini", ini);
    const ProgramRun run = f.play(c.gameFiles ? f.game : f.root / "nothing" / "SLES_246.80");
    ASSERT_EQ(run.exitCode, 0);
    EXPECT_NE(run.out.find(std::string("status=") + c.status + "\nerror=1\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(std::string("build_dialog=") + (c.buildDialog ? "1" : "0")), std::string::npos);
    EXPECT_NE(run.out.find("started=0\nhidden=0"), std::string::npos);
    EXPECT_EQ(readFile(f.launcher / "launcher.ini"), ini) << "a refused launch writes no launcher.ini";
  }
}

TEST(LaunchGame, CoopCopiesEosIniFromTheGameFolderPrivately) {
  Folder f;
  f.addGame();
  f.markUpdated();
  writeFile(f.launcher / "launcher.ini", "net_mode = host\n");
  writeFile(f.gameFolder / "eos.ini", "ClientSecret = \"s3cret\"\n");
  const ProgramRun run = f.play(f.game);
  EXPECT_NE(run.out.find("status=Quillon was updated: rebuild the game before co-op."), std::string::npos)
      << "the copy happens before the rebuild check refuses";
  EXPECT_EQ(readFile(f.launcher / "eos.ini"), "ClientSecret = \"s3cret\"\n");
  struct stat st {};
  ASSERT_EQ(stat((f.launcher / "eos.ini").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u) << "the copy holds a secret: its owner only";
  EXPECT_EQ(run.out.find("s3cret"), std::string::npos);
}

// Regressions: a named pipe as the game folder's eos.ini held the launcher in
// the copy at Play for as long as nobody wrote into it, and a source whose read
// failed was installed cut short (here: empty). The probe runs under timeout(1),
// so a launch that blocks fails the test instead of hanging the suite.
TEST(LaunchGame, CoopEosIniThatCannotBeReadIsNotInstalled) {
  struct Case {
    const char* name;
    std::function<bool(const fs::path&)> make;  // puts the bad eos.ini in place
  };
  const Case cases[] = {
      {"a named pipe", [](const fs::path& file) { return ::mkfifo(file.c_str(), 0644) == 0; }},
      {"a file whose read fails (our own memory from address 0)",
       [](const fs::path& file) { return ::symlink("/proc/self/mem", file.c_str()) == 0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Folder f;
    f.addGame();
    f.markUpdated();
    writeFile(f.launcher / "launcher.ini", "net_mode = host\n");
    ASSERT_TRUE(c.make(f.gameFolder / "eos.ini"));
    const ProgramRun run =
        runProgram("/usr/bin/timeout", {"10", (f.launcher / "QuillonLauncher").string(), f.game.string()});
    EXPECT_EQ(run.exitCode, 0) << "124: the launch did not return";
    EXPECT_NE(run.out.find("status=Quillon was updated: rebuild the game before co-op."), std::string::npos)
        << run.out;
    EXPECT_FALSE(fs::exists(f.launcher / "eos.ini")) << "nothing was installed";
  }
}

TEST(LaunchGame, StartsTheGameInItsFolderWithItsEnvironment) {
  Folder f;
  f.addGame();
  f.markUpdated();  // co-op is off, so an out-of-date build does not matter
  writeFile(f.launcher / "launcher.ini", "volume = 80\nmods = off\n");
  const ProgramRun run = f.play(f.game);
  EXPECT_NE(run.out.find("status=\nerror=0\nbuild_dialog=0\nstarted=1\nhidden=1\nexit=0"), std::string::npos)
      << run.out;

  const std::string record = readFile(f.launcher / "record.txt");
  EXPECT_NE(record.find("args=" + f.game.string() + "\n"), std::string::npos) << record;
  EXPECT_NE(record.find("cwd=" + f.gameFolder.string() + "\n"), std::string::npos) << "the folder above extracted";
  EXPECT_NE(record.find("ZEPH_AUDIO_VOLUME=80\n"), std::string::npos);
  EXPECT_NE(record.find("ZEPH_MODS=0\n"), std::string::npos);
  EXPECT_EQ(record.find("ZEPH_NETPLAY="), std::string::npos);
  EXPECT_NE(record.find("LD_LIBRARY_PATH=" + (f.launcher / "lib").string()), std::string::npos);
  EXPECT_EQ(readFile(f.gameFolder / "run_log.txt"), "to stdout\nto stderr\n");
  EXPECT_NE(readFile(f.launcher / "launcher.ini").find("volume = 80\n"), std::string::npos)
      << "the settings are saved before the start";
}

// Settings that cannot be saved stop the start until the player answers: the
// question names the reason, "Play anyway" starts the game, "Back" leaves the
// reason in the status. Here launcher.ini is a folder, which the probe (it
// does not keep an unreadable file as the launcher's start does) tries to
// save over.
TEST(LaunchGame, UnsavedSettingsAskBeforeTheGameStarts) {
  struct Case {
    const char* answer;
    const char* after;  // what the probe prints once answered
  };
  const Case cases[] = {
      {"play-anyway", "status=\nerror=0\nbuild_dialog=0\nstarted=1\nhidden=1\nexit=0"},
      {"back", "status=Settings not saved: launcher.ini is a folder. Move it away.\nerror=1\nbuild_dialog=0\n"
               "started=0\nhidden=0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    Folder f;
    f.addGame();
    fs::create_directory(f.launcher / "launcher.ini");
    const ProgramRun run = runProgram(f.launcher / "QuillonLauncher", {f.game.string(), c.answer});
    ASSERT_EQ(run.exitCode, 0);
    EXPECT_NE(run.out.find("settings_dialog=1\nquestion=Your settings could not be saved: launcher.ini is a "
                           "folder. Move it away. Play with them anyway"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find(c.after), std::string::npos) << run.out;
    EXPECT_EQ(fs::exists(f.launcher / "record.txt"), std::string(c.answer) == "play-anyway")
        << "the game starts only when the player says so";
  }
}

TEST(LaunchGame, GameThatCannotStartReportsWhy) {
  // The failed start shows a warning box; without a display the dialog tools
  // fail at once and the message goes to standard error instead of waiting here.
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  Folder f;
  f.addGame();
  fs::permissions(f.launcher / "ps2EntryRunner", fs::perms::owner_read | fs::perms::owner_write);
  const ProgramRun run = f.play(f.game);
  EXPECT_NE(run.out.find("status=Cannot start ps2EntryRunner: Permission denied\nerror=1\n"), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("started=0"), std::string::npos);
  EXPECT_TRUE(fs::exists(f.launcher / "launcher.ini")) << "the checks passed, so the settings were saved";
}

// Game starts in one launcher run: each game sees the changes of the starts
// before it, as the game always has. Turning co-op off after a co-op game
// still passes the earlier name and delay (only the mode and the code go), and
// the lib folder goes in front again at every start. The launcher's own
// environment keeps none of it.
TEST(GameStarts, ChangesCarryOverFromOneStartToTheNext) {
  launcher::recaptureEnvironment();  // this program's environment, as at a launcher's start
  TempFolder dir;
  const fs::path program = dir / "install" / "ps2EntryRunner";
  writeFile(program, kStandInGame);
  fs::permissions(program, fs::perms::owner_all);
  const std::string lib = (dir / "install" / "lib").string();
  const auto ourLibraryPath = [] {
    const char* value = std::getenv("LD_LIBRARY_PATH");
    return value != nullptr ? std::string(value) : std::string("<unset>");
  };
  const std::string old = ourLibraryPath();
  const std::string tail = old != "<unset>" && !old.empty() ? ":" + old : "";

  LauncherSettings coop;
  coop.net_mode = kNetJoin;
  coop.net_name = "Ada";
  coop.net_delay = 7;
  coop.net_code = "ABCD-EFGH";
  const LauncherSettings off;
  struct Start {
    const char* name;
    const LauncherSettings& settings;
    std::vector<std::string> netplay;  // the record's ZEPH_NETPLAY lines
    std::string libraryPath;
  };
  const Start starts[] = {
      {"co-op join", coop,
       {"ZEPH_NETPLAY=join", "ZEPH_NETPLAY_CODE=ABCD-EFGH", "ZEPH_NETPLAY_DELAY=7", "ZEPH_NETPLAY_NAME=Ada"},
       lib + tail},
      {"co-op off afterwards", off, {"ZEPH_NETPLAY_DELAY=7", "ZEPH_NETPLAY_NAME=Ada"}, lib + ":" + lib + tail},
  };
  for (const Start& start : starts) {
    SCOPED_TRACE(start.name);
    Started game = startGameProcess(program.string(), "SLES_246.80", dir.path(),
                                    gameEnvironment(start.settings, false), dir / "run_log.txt", false);
    ASSERT_TRUE(game) << game.error;
    int32_t code = 1;
    while (game.child.poll(code)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    game.child.close();
    EXPECT_EQ(code, 0);

    const std::string record = readFile(dir / "install" / "record.txt");
    std::vector<std::string> netplay;
    std::istringstream lines(record);
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("ZEPH_NETPLAY", 0) == 0) netplay.push_back(line);
    }
    EXPECT_EQ(netplay, start.netplay) << record;
    EXPECT_NE(record.find("\nLD_LIBRARY_PATH=" + start.libraryPath + "\n"), std::string::npos) << record;
    EXPECT_EQ(std::getenv("ZEPH_NETPLAY_NAME"), nullptr) << "our own environment took the game's changes";
    EXPECT_EQ(ourLibraryPath(), old);
  }
}

}  // namespace
