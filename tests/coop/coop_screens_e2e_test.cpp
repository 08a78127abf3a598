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
#include "x11_util.h"

using namespace launcher;

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace testing_support;

const char* kTitle = "Quillon Launcher";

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

class CoopScreens : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!server_.ok()) GTEST_SKIP() << "no X server: " << server_.error();
    display_ = XOpenDisplay(server_.name().c_str());
    ASSERT_NE(display_, nullptr);
    fs::create_directories(dir_ / "lib");
    fs::copy_file(QLN_LAUNCHER_PATH, dir_ / "QuillonLauncher");
    fs::copy_file(QLN_EOS_LIBRARY, dir_ / "lib" / "libEOSSDK-Linux-Shipping.so");
    fs::copy_file(QLN_STANDIN_GAME, dir_ / "ps2EntryRunner");
    writeFile(dir_ / "extracted" / "SLES_246.80", "\x7f" "ELF stand-in");
  }
  void TearDown() override {
    if (display_) XCloseDisplay(display_);
  }

  Window waitForWindow() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
      if (Window w = x11::findWindow(display_, kTitle, true)) return w;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return 0;
  }

  // Waits for the home screen's green main button, then selects the tab.
  void openTab(Window window, const char* tab) {
    x11::Picture shot;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    do {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      ASSERT_TRUE(x11::grab(display_, window, shot));
    } while (shot.count(84, 199, 92, 3) < 500 && std::chrono::steady_clock::now() < deadline);
    const ImVec2 centre = tabCentre(tab);
    ASSERT_GE(centre.x, 0) << "no tab " << tab;
    x11::click(display_, window, static_cast<int>(centre.x), static_cast<int>(centre.y));
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
  }

  void shootAndClose(LauncherProcess& launcher, Window window, const std::string& name, x11::Picture& shot) {
    ASSERT_TRUE(x11::grab(display_, window, shot));
    x11::writePng(shot, std::string(QLN_SHOT_DIR) + "/" + name);
    x11::sendCloseRequest(display_, window);
    ASSERT_TRUE(launcher.waitForExit(30)) << "the close request did not end the launcher";
    EXPECT_TRUE(WIFEXITED(launcher.status()) && WEXITSTATUS(launcher.status()) == 0);
  }

  x11::TestDisplay server_;
  Display* display_ = nullptr;
  TempFolder root_;
  fs::path dir_ = root_ / "launcher";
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
    LauncherProcess launcher(dir_ / "QuillonLauncher", server_.name(), "");
    ASSERT_TRUE(launcher.started());
    const Window window = waitForWindow();
    ASSERT_NE(window, 0u);
    openTab(window, "\uF0C0  Co-op");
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
    LauncherProcess launcher(dir_ / "QuillonLauncher", server_.name(), layout.ui,
                             {"QUILLON_EOS_SCENARIO=" + service.scenarioFile.string()});
    ASSERT_TRUE(launcher.started());
    const Window window = waitForWindow();
    ASSERT_NE(window, 0u);
    x11::Picture shot;
    const auto shown = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    do {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      ASSERT_TRUE(x11::grab(display_, window, shot));
    } while (shot.count(84, 199, 92, 3) < 500 && std::chrono::steady_clock::now() < shown);
    // On a loaded machine a click can be lost; the tab is clicked again until
    // the page with its failure shows.
    for (int attempt = 0; attempt < 4 && shot.count(kAmber[0], kAmber[1], kAmber[2], 6) < 40; ++attempt) {
      x11::click(display_, window, static_cast<int>(tab.x), static_cast<int>(tab.y));
      const auto failed = std::chrono::steady_clock::now() + std::chrono::seconds(15);
      do {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        ASSERT_TRUE(x11::grab(display_, window, shot));
      } while (shot.count(kAmber[0], kAmber[1], kAmber[2], 6) < 40 && std::chrono::steady_clock::now() < failed);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    ASSERT_TRUE(x11::grab(display_, window, shot));
    x11::writePng(shot, std::string(QLN_SHOT_DIR) + "/" + layout.shot);
    EXPECT_GT(shot.count(kAmber[0], kAmber[1], kAmber[2], 6), 40) << "the sign-in failure in amber";

    if (desktop) {
      // The network is back: the launcher signs in on Try again, no restart.
      service.write("");
      bool signedIn = false;
      for (int attempt = 0; attempt < 3 && !signedIn; ++attempt) {  // a lost click is clicked again
        x11::click(display_, window, static_cast<int>(tryAgain.x), static_cast<int>(tryAgain.y));
        signedIn = lan_test::waitFor([&] { return service.count("EOS_Connect_Login") >= 1; }, 15);
      }
      EXPECT_TRUE(signedIn) << service.calls();
      std::this_thread::sleep_for(std::chrono::milliseconds(800));
      ASSERT_TRUE(x11::grab(display_, window, shot));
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
  LauncherProcess launcher({ip.string(), "netns", "exec", ns, (dir_ / "QuillonLauncher").string()}, server_.name(), "",
                           {"QUILLON_EOS_SCENARIO=" + service.scenarioFile.string()});
  ASSERT_TRUE(launcher.started());
  const Window window = waitForWindow();
  ASSERT_NE(window, 0u);
  openTab(window, "\uF6FF  LAN");
  ASSERT_TRUE(lan_test::waitFor([&] { return service.count("EOS_LobbySearch_Release") == 1; }))
      << service.calls();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  x11::Picture top;
  ASSERT_TRUE(x11::grab(display_, window, top));
  x11::writePng(top, std::string(QLN_SHOT_DIR) + "/lan_page.png");
  // The list lies below the page's controls: the picture of it is scrolled down.
  x11::scroll(display_, window, top.width / 2, top.height / 2, 10);
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  x11::Picture shot;
  shootAndClose(launcher, window, "lan_three_games.png", shot);
  EXPECT_LT(shot.count(kAmber[0], kAmber[1], kAmber[2], 6), 10) << "no failure on the status line";
  EXPECT_NE(service.calls().find("EOS_Shutdown outstanding=0 platform=released"), std::string::npos)
      << "closing the window stopped the worker, which released the service";
}

}  // namespace
