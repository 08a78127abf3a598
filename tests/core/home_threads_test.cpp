// The home screen's frames while every worker of a launcher run is busy: the
// update check, a download that fails and its retry, and a LAN search against
// the online-services stand-in. The frames go through the home logic without
// drawing, so the ThreadSanitizer build (which has no window) runs them too and
// reports any field a frame reads while a worker may be writing it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "../coop/lan_support.h"
#include "build_update/update_check.h"
#include "build_update/update_download.h"
#include "build_update/update_info.h"
#include "coop/lan_worker.h"
#include "core/home_logic.h"
#include "state/launcher_state.h"
#include "support/http_server.h"
#include "support/minisign.h"
#include "support/temp_folder.h"

using namespace launcher;

namespace fs = std::filesystem;
using namespace testing_support;

namespace {

constexpr const char* kSetupName = "Quillon-2.0-linux-x86_64.run";
constexpr const char* kSetup = "#!/bin/sh\n# stands in for the setup: starts and ends at once\nexit 0\n";

std::vector<PrivateNetwork> homeNetwork() { return {{0xC0A80117, 24}}; }  // 192.168.1.23/24

// What one frame shows of the update and the LAN, read the way the home screen
// and the LAN page read it.
struct Frame {
  BottomBarCase bar = BottomBarCase::Ready;
  MainButtonCase button = MainButtonCase::Play;
  float fraction = 0;
  std::string updateLine;
  std::string lanStatus;
  size_t games = 0;
};

Frame runFrame(LauncherState& state, UpdateInfo& info, LanWorker& lan) {
  handOffUpdate(state, info);
  const HomeFacts facts = readHomeFacts(info);
  Frame frame;
  frame.bar = bottomBarCase(state, facts);
  frame.button = mainButtonCase(state, facts);
  if (frame.bar == BottomBarCase::UpdateBusy) frame.fraction = downloadFraction(info.downloadSize, info.downloadTarget);
  frame.updateLine = updateLineText(info, facts);
  frame.lanStatus = lanStatusText(lan);
  frame.games = copyLobbyList(lan).size();
  return frame;
}


TEST(HomeFramesWithWorkers, CheckDownloadRetryAndLanSearch) {
  TempFolder site, tmp;
  const fs::path files = site / "files";
  fs::create_directories(files);
  const std::string setup = kSetup;
  // The setup is signed whole. The first download comes short of the announced
  // size and fails; the retry finds the whole file.
  TempFolder keys;
  MinisignKey key;
  ASSERT_TRUE(makeMinisignKey(keys.path(), "release", key));
  writeFile(files / kSetupName, setup);
  ASSERT_TRUE(minisignFile(key, files / kSetupName));
  writeFile(files / kSetupName, setup.substr(0, setup.size() - 7));
  HttpServer server(QLN_HTTP_SERVER, files);
  ASSERT_TRUE(server.ok()) << "python3 cannot run the test server";
  const std::string setupUrl = server.url(std::string("slow/") + kSetupName);
  writeFile(files / "latest.json", R"({"tag_name": "v2.0", "assets": [{"size": )" + std::to_string(setup.size()) +
                                       R"(, "browser_download_url": ")" + setupUrl + R"("}, {"size": 1, )" +
                                       R"("browser_download_url": ")" + setupUrl + R"(.minisig"}]})");

  // Every variable is set before the first worker starts.
  ::setenv("TMPDIR", tmp.path().c_str(), 1);
  ::setenv("QUILLON_RELEASES_URL", server.url("latest.json").c_str(), 1);
  lan_test::Service service(
      "[lobby]\nowner = 0002ffeeddccbbaa0099887766554433\nattr.NAME = string:Brom\n"
      "attr.LAN = string:192.168.1.40/24\n");

  LauncherState state;
  const SharedUpdateInfo shared = std::make_shared<UpdateInfo>();
  UpdateInfo& info = *shared;
  info.installedVersion = "1.0";
  info.releaseKey = parseReleaseKeyFile(readFile(key.publicKeyFile));
  ASSERT_TRUE(info.releaseKey.has_value());
  info.publish(UpdateState::Checking);
  startUpdateCheck(shared);
  LanWorker lan;
  lan.ownNetworks = homeNetwork;
  startLanWorker(service.eosIni, lan);

  int downloads = 0, busyFrames = 0;
  std::string failedLine;
  Frame frame;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
  while (!info.quitRequested && std::chrono::steady_clock::now() < deadline) {
    frame = runFrame(state, info, lan);
    if (frame.bar == BottomBarCase::UpdateBusy) {
      ++busyFrames;
      EXPECT_EQ(frame.updateLine, "Downloading Quillon 2.0...");
      EXPECT_EQ(frame.button, MainButtonCase::Updating);
      EXPECT_GE(frame.fraction, 0.0f);
      EXPECT_LE(frame.fraction, 1.0f);
    } else if (info.load() == UpdateState::Available && downloads == 0) {
      // The Update button of the update dialog.
      beginUpdateDownload(shared);
      ++downloads;
      requestLanRefresh(lan);
    } else if (frame.bar == BottomBarCase::UpdateAvailable && frame.updateLine.starts_with("\uF071  Update failed: ") &&
               downloads == 1) {
      // Retry, then Update in the dialog it reopens.
      failedLine = frame.updateLine;
      EXPECT_EQ(frame.button, MainButtonCase::Play);
      writeFile(files / kSetupName, setup);
      beginUpdateDownload(shared);
      ++downloads;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(lan_test::waitFor([&] { return !isLanBusy(lan); }));
  frame = runFrame(state, info, lan);
  stopLanWorker(lan);

  EXPECT_TRUE(info.quitRequested) << "the retried download was handed off";
  EXPECT_EQ(info.load(), UpdateState::Downloaded);
  EXPECT_EQ(downloads, 2);
  EXPECT_GT(busyFrames, 0);
  EXPECT_EQ(failedLine, "\uF071  Update failed: The download is incomplete. Try again.");
  EXPECT_TRUE(state.statusText.empty()) << state.statusText;
  EXPECT_EQ(frame.lanStatus, "1 game on your network.");
  EXPECT_EQ(frame.games, 1u);
  fs::remove_all(info.downloadTarget.parent_path());
}

}  // namespace
