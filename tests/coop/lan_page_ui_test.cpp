// The LAN page in real frames against the stand-in service: the notice and no
// worker without eos.ini, the worker starting once the file appears, Try again
// after a failed sign-in, Refresh disabled while busy, the table with this PC's
// own game, and Join's settings.
// (Join and Host starting the real stand-in game: coop_folder_test.)
#include <gtest/gtest.h>

#include <string>

#include "coop/lan_worker.h"
#include "lan_support.h"
#include "page_frame.h"
#include "pages/pages.h"
#include "settings/settings.h"
#include "widgets/icons.h"

using namespace launcher;

namespace {

using lan_test::Service;
using page_ui::PageFrame;

const std::string kRefresh = std::string(kIconArrowsRotate) + "  Refresh";
const std::string kHost = std::string(kIconServer) + "  Host on LAN";
const std::string kJoin = std::string(kIconRightToBracket) + "  Join";
const std::string kTryAgain = std::string(kIconArrowsRotate) + "  Try again";

std::vector<PrivateNetwork> homeNetwork() { return {{0xC0A80117, 24}}; }  // 192.168.1.23/24

constexpr const char* kLobbies =
    "device_id_delay = 40\n"
    "[lobby]\nowner = 0002ffeeddccbbaa0099887766554433\nattr.NAME = string:Brom %s%n\n"
    "attr.CODE = string:k7qz2m4p\nattr.DELAY = int64:4\nattr.LAN = string:192.168.1.40/24\n"
    "[lobby]\nowner = 0002a1b2c3d4e5f60718293a4b5c6d7e\nattr.NAME = string:Ada\n"
    "[lobby]\nowner = 0002cccc\nattr.NAME = string:Cara\nattr.CODE = string:TOO-LONG-CODE\n"
    "attr.DELAY = int64:50\nattr.LAN = string:192.168.1.41/24\n"
    "[lobby]\nowner = 0002dddd\nattr.NAME = string:Elsewhere\nattr.LAN = string:10.0.0.3/24\n";

bool refreshDisabled(const PageFrame& page) {
  const std::vector<ui_hooks::Item> items = page.findAll(kRefresh);
  return !items.empty() && items.front().disabled;
}

// One test drives the worker of the harness's records, as the program's own:
// it starts at most once per run.
TEST(LanPage, FromTheNoticeToJoiningAListedGame) {
  testing_support::TempFolder game;
  UiHarness ui;
  ui.state.gameExecutable = game / "SLES_246.80";
  PageFrame page(ui, drawLanPage);
  page.frames(2);
  EXPECT_TRUE(page.shows(std::string(kIconWarning) +
                         "  LAN play needs eos.ini in the launcher's folder (see the Co-op tab)."));
  EXPECT_FALSE(page.shows("Your name")) << "only the notice";
  EXPECT_TRUE(page.findAll(kHost).empty());
  EXPECT_FALSE(ui.records.lan.started) << "no worker without eos.ini";

  // eos.ini appears while the launcher runs: the next frame starts the worker,
  // whose sign-in fails while the network is down.
  Service service("device_id = no_connection\n");
  ui.records.lan.ownNetworks = homeNetwork;
  std::filesystem::copy_file(service.eosIni, game / "eos.ini");
  page.frame();
  EXPECT_TRUE(ui.records.lan.started);
  ASSERT_TRUE(lan_test::waitFor([&] {
    page.frame();
    return page.shows(kTryAgain);
  }));
  EXPECT_TRUE(page.shows(std::string(kIconWarning) + "  Couldn't sign in to Epic (device ID: EOS_NoConnection)."));
  EXPECT_FALSE(refreshDisabled(page)) << "Refresh signs in again too";

  // The network is back: Try again signs in on a new run and the page goes on.
  service.write(kLobbies);
  ASSERT_TRUE(page.click(kTryAgain));
  ASSERT_TRUE(lan_test::waitFor([&] {
    page.frame();
    return page.shows("Signing in to Epic Online Services...");
  }));
  EXPECT_FALSE(page.shows(kTryAgain));
  EXPECT_TRUE(refreshDisabled(page)) << "while signing in";
  for (const char* text : {"Your name", "Shown to others when you host.", "Input delay", "3 frames",
                           "Used when you host. Joining takes the host's value.", "Games on your network"}) {
    EXPECT_TRUE(page.shows(text)) << text;
  }

  ASSERT_TRUE(lan_test::waitFor([&] {
    page.frame();
    return !isLanBusy(ui.records.lan);
  }));
  page.frame();
  EXPECT_FALSE(refreshDisabled(page));
  EXPECT_TRUE(page.shows("3 games on your network.")) << page.lastText();
  EXPECT_TRUE(page.shows("Brom %s%n")) << "a name is text, never a format";
  EXPECT_TRUE(page.shows("Ada (this PC)"));
  EXPECT_TRUE(page.shows("10 frames")) << "Cara's delay of 50, clamped";
  EXPECT_FALSE(page.shows("Elsewhere"));
  const std::vector<ui_hooks::Item> joins = page.findAll(kJoin);
  ASSERT_EQ(joins.size(), 3u);
  EXPECT_FALSE(joins[0].disabled);
  EXPECT_TRUE(joins[1].disabled) << "this PC's own game";
  EXPECT_FALSE(joins[2].disabled);

  // Refresh: disabled from the press until its search has finished.
  service.write(std::string(kLobbies) + "find_delay = 30\n");
  ASSERT_TRUE(page.click(kRefresh));
  page.frame();
  EXPECT_TRUE(refreshDisabled(page)) << "from the frame after the press";
  ASSERT_TRUE(lan_test::waitFor([&] {
    page.frame();
    EXPECT_TRUE(refreshDisabled(page) || !isLanBusy(ui.records.lan));
    return !isLanBusy(ui.records.lan);
  }));
  EXPECT_EQ(service.count("EOS_LobbySearch_Find"), 2);

  // Join on Cara's row: a code that is not eight characters, so her id goes in its place.
  page.click(joins[2]);
  EXPECT_EQ(ui.state.settings.net_mode, kNetJoin);
  EXPECT_EQ(ui.state.settings.net_code, "0002cccc");
  EXPECT_EQ(ui.state.settings.net_delay, 10);
  EXPECT_EQ(ui.state.statusText, "ps2EntryRunner is missing from the launcher's folder.")
      << "Join went on to the launch, which has no game to start here";

  stopLanWorker(ui.records.lan);
  EXPECT_NE(service.calls().find("EOS_Shutdown outstanding=0 platform=released"), std::string::npos);
}

}  // namespace
