// The built launcher in a real X server on the Co-op tab (host and join) and
// the LAN tab with three listed games, one of them this PC's. The pictures go
// to the build folder's screenshots/ for a person to look at; the checks here
// are the colours that tell the states apart.
//
// The LAN picture needs a home network: the launcher then runs inside a
// network namespace of the test's own with a private address (root and
// iproute2; elsewhere that part skips and says why). Nothing leaves the
// namespace. The online service is the stand-in, playing a scenario.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

// The harness first: X11's headers define names (Status) that ImGui's users declare.
#include "ui_harness.h"


#include "coop/lan_worker.h"
#include "lan_support.h"
#include "launcher_process.h"
#include "support/programs.h"
#include "support/temp_folder.h"
#include "launcher_screen.h"

using namespace launcher;

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace testing_support;

// The window's size at scale 1, the harness's display: tabs sit where it puts them.
ImVec2 tabCentre(const char* label) {
  UiHarness ui;
  ui.frame();
  ui.frame();
  const ui_hooks::Item* tab = ui.find(label);
  if (!tab) return ImVec2(-1, -1);
  return ImVec2((tab->min.x + tab->max.x) / 2, (tab->min.y + tab->max.y) / 2);
}

fs::path findIp() {
  for (const char* p : {"/usr/sbin/ip", "/sbin/ip", "/usr/bin/ip", "/bin/ip"}) {
    if (::access(p, X_OK) == 0) return p;
  }
  return {};
}

class CoopScreens : public e2e::LauncherScreenTest {
 protected:
  void SetUp() override {
    LauncherScreenTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    fs::create_directories(dir_ / "lib");
    fs::copy_file(QLN_EOS_LIBRARY, dir_ / "lib" / "libEOSSDK-Linux-Shipping.so", fs::copy_options::overwrite_existing);
    fs::copy_file(QLN_STANDIN_GAME, dir_ / "ps2EntryRunner");
    writeFile(dir_ / "extracted" / "SLES_246.80", "\x7f" "ELF stand-in");
  }
  // The home screen (its green main button, the picture settled), then the
  // tab selected; the click waits until the page is drawn.
  void openTab(LauncherProcess& launcher, const char* tab) {
    const Window window = waitForHomeScreen(launcher);
    ASSERT_NE(window, 0u) << "the home screen never showed";
    const ImVec2 centre = tabCentre(tab);
    ASSERT_GE(centre.x, 0) << "no tab " << tab;
    x11::click(display_, window, static_cast<int>(centre.x), static_cast<int>(centre.y));
  }

  void shootAndClose(LauncherProcess& launcher, Window window, const std::string& name, x11::Picture& shot) {
    ASSERT_TRUE(x11::settledPicture(display_, window, shot));
    x11::writePng(shot, std::string(QLN_SHOT_DIR) + "/" + name);
    x11::sendCloseRequest(display_, window);
    ASSERT_TRUE(launcher.waitForExit(30)) << "the close request did not end the launcher";
    EXPECT_TRUE(WIFEXITED(launcher.status()) && WEXITSTATUS(launcher.status()) == 0);
  }

  const fs::path& dir_ = folder_;
};

// Pale amber of the co-op notice, warning amber, accent green.
constexpr int kNotice[3] = {255, 204, 102};
constexpr int kAmber[3] = {250, 184, 77};

TEST_F(CoopScreens, CoopPageHostingAndJoining) {
  writeFile(dir_ / "eos.ini", lan_test::kFullEosIni);
  writeFile(dir_ / "netplay_code.txt", "K7QZ-2M4P\n");
  struct Case {
    const char* ini;
    const char* shot;
  };
  const Case cases[] = {
      {"net_mode = host\nnet_name = Ada\nnet_delay = 4\n", "coop_host.png"},
      {"net_mode = join\nnet_name = Brom\nnet_code = K7QZ-2M4P\n", "coop_join.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shot);
    writeFile(dir_ / "launcher.ini", c.ini);
    LauncherProcess launcher(dir_ / "QuillonLauncher", displayName(), "");
    ASSERT_TRUE(launcher.started());
    const Window window = waitForWindow(launcher);
    ASSERT_NE(window, 0u);
    ASSERT_NO_FATAL_FAILURE(openTab(launcher, "\uF0C0  Co-op"));
    x11::Picture shot;
    shootAndClose(launcher, window, c.shot, shot);
    EXPECT_GT(shot.count(kNotice[0], kNotice[1], kNotice[2], 6), 40) << "the co-op notice";
    EXPECT_LT(shot.count(kAmber[0], kAmber[1], kAmber[2], 6), 10) << "eos.ini found: no warning";
  }
}

// Where the LAN page's Try again lies after a failed sign-in, from the
// harness at the launcher's size and scale; its own worker plays the same
// failing scenario (and is stopped: it runs once per process).
ImVec2 tryAgainCentre(const fs::path& eosIni) {
  TempFolder game;
  fs::copy_file(eosIni, game / "eos.ini");
  UiHarness ui;
  ui.state.gameExecutable = game / "SLES_246.80";
  ui.state.forcedTab = 5;  // LAN
  const std::string label = "\uF021  Try again";
  lan_test::waitFor([&] {
    ui.frame();
    return ui.find(label) != nullptr;
  });
  const ui_hooks::Item* item = ui.find(label);
  const ImVec2 centre = item ? ImVec2((item->min.x + item->max.x) / 2, (item->min.y + item->max.y) / 2)
                             : ImVec2(-1, -1);
  stopLanWorker(ui.records.lan);
  return centre;
}

// A sign-in that fails (no network) leaves Try again under its text, in both
// layouts; once the network is back, Try again signs in without a restart.
TEST_F(CoopScreens, LanSignInFailureCanBeTriedAgain) {
  lan_test::Service service("device_id = no_connection\n");
  fs::copy_file(service.eosIni, dir_ / "eos.ini");
  struct Layout {
    const char* ui;
    float scale;
    ImVec2 size;
    const char* shot;
  };
  for (const Layout& layout : {Layout{"gamescope", 1.25f, ImVec2(1280, 800), "lan_sign_in_failed_gamemode.png"},
                               Layout{"", 1.0f, ImVec2(820, 640), "lan_sign_in_failed_desktop.png"}}) {
    SCOPED_TRACE(layout.shot);
    const bool desktop = layout.ui[0] == '\0';
    const ImVec2 tryAgain = desktop ? tryAgainCentre(service.eosIni) : ImVec2(-1, -1);
    if (desktop) {
      ASSERT_GT(tryAgain.x, 0) << "no Try again after the failed sign-in";
    }
    ImVec2 tab;
    {
      UiHarness ui(layout.scale, layout.size);
      ui.frames(3);
      const ui_hooks::Item* item = ui.find("\uF6FF  LAN");
      ASSERT_NE(item, nullptr);
      tab = ImVec2((item->min.x + item->max.x) / 2, (item->min.y + item->max.y) / 2);
    }
    LauncherProcess launcher(dir_ / "QuillonLauncher", displayName(), layout.ui,
                             {"QUILLON_EOS_SCENARIO=" + service.scenarioFile.string()});
    ASSERT_TRUE(launcher.started());
    x11::Picture shot;
    const Window window = waitForHomeScreen(launcher, &shot);
    ASSERT_NE(window, 0u);
    // The tab, clicked once the home screen has settled and held until the
    // click is drawn (see x11::click); then the sign-in's failure shows.
    x11::click(display_, window, static_cast<int>(tab.x), static_cast<int>(tab.y));
    waitFor([&] { return x11::grab(display_, window, shot) && shot.count(kAmber[0], kAmber[1], kAmber[2], 6) >= 40; },
            60);
    ASSERT_TRUE(x11::settledPicture(display_, window, shot));
    x11::writePng(shot, std::string(QLN_SHOT_DIR) + "/" + layout.shot);
    EXPECT_GT(shot.count(kAmber[0], kAmber[1], kAmber[2], 6), 40) << "the sign-in failure in amber";

    if (desktop) {
      // The network is back: the launcher signs in on Try again, no restart.
      service.write("");
      x11::click(display_, window, static_cast<int>(tryAgain.x), static_cast<int>(tryAgain.y));
      const bool signedIn = lan_test::waitFor([&] { return service.count("EOS_Connect_Login") >= 1; }, 45);
      EXPECT_TRUE(signedIn) << service.calls();
      ASSERT_TRUE(x11::settledPicture(display_, window, shot));
      x11::writePng(shot, std::string(QLN_SHOT_DIR) + "/lan_signed_in_after_try_again.png");
    }
    x11::sendCloseRequest(display_, window);
    ASSERT_TRUE(launcher.waitForExit(30));
    service.write("device_id = no_connection\n");
  }
}

TEST_F(CoopScreens, LanPageListsThreeGamesOneOfThemThisPcs) {
  if (::geteuid() != 0) GTEST_SKIP() << "the LAN picture needs a network namespace, which needs root";
  const fs::path ip = findIp();
  if (ip.empty()) GTEST_SKIP() << "iproute2's ip is not installed";
  const std::string ns = "qln" + std::to_string(::getpid()) + "-shot";
  if (runProgram(ip, {"netns", "add", ns}).exitCode != 0) GTEST_SKIP() << "no network namespaces on this machine";
  struct Cleanup {
    fs::path ip;
    std::string ns;
    ~Cleanup() { runProgram(ip, {"netns", "delete", ns}); }
  } cleanup{ip, ns};
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-n", ns, "link", "add", "lan0", "type", "veth", "peer", "name", "peer0"},
        std::vector<std::string>{"-n", ns, "addr", "add", "192.168.1.23/24", "dev", "lan0"},
        std::vector<std::string>{"-n", ns, "link", "set", "lan0", "up"},
        std::vector<std::string>{"-n", ns, "link", "set", "peer0", "up"}}) {
    ASSERT_EQ(runProgram(ip, args).exitCode, 0);
  }

  lan_test::Service service(
      "[lobby]\nowner = 0002ffeeddccbbaa0099887766554433\nattr.NAME = string:Brom\n"
      "attr.CODE = string:K7QZ2M4P\nattr.DELAY = int64:4\nattr.LAN = string:192.168.1.40/24\n"
      "[lobby]\nowner = 0002a1b2c3d4e5f60718293a4b5c6d7e\nattr.NAME = string:Ada\nattr.DELAY = int64:3\n"
      "[lobby]\nowner = 0002cccc\nattr.NAME = string:Cara\nattr.DELAY = int64:2\n"
      "attr.LAN = string:10.0.0.7/8,192.168.1.77/24\n"
      "[lobby]\nowner = 0002dddd\nattr.NAME = string:Elsewhere\nattr.LAN = string:192.168.5.9/24\n"
      "[lobby]\nowner = 0002eeee\nattr.NAME = string:Full\nslots = 0\nattr.LAN = string:192.168.1.50/24\n");
  fs::copy_file(service.eosIni, dir_ / "eos.ini");
  writeFile(dir_ / "launcher.ini", "net_name = Ada\n");
  LauncherProcess launcher({ip.string(), "netns", "exec", ns, (dir_ / "QuillonLauncher").string()}, displayName(), "",
                           {"QUILLON_EOS_SCENARIO=" + service.scenarioFile.string()});
  ASSERT_TRUE(launcher.started());
  const Window window = waitForWindow(launcher);
  ASSERT_NE(window, 0u);
  ASSERT_NO_FATAL_FAILURE(openTab(launcher, "\uF6FF  LAN"));
  ASSERT_TRUE(lan_test::waitFor([&] { return service.count("EOS_LobbySearch_Release") == 1; }))
      << service.calls();
  x11::Picture top;
  ASSERT_TRUE(x11::settledPicture(display_, window, top));
  x11::writePng(top, std::string(QLN_SHOT_DIR) + "/lan_page.png");
  // The list lies below the page's controls: the picture of it is scrolled down.
  x11::scroll(display_, window, top.width / 2, top.height / 2, 10);
  x11::Picture shot;
  shootAndClose(launcher, window, "lan_three_games.png", shot);
  EXPECT_LT(shot.count(kAmber[0], kAmber[1], kAmber[2], 6), 10) << "no failure on the status line";
  EXPECT_NE(service.calls().find("EOS_Shutdown outstanding=0 platform=released"), std::string::npos)
      << "closing the window stopped the worker, which released the service";
}

}  // namespace
