// The LAN browser's rules as tables (which lobby is listed, what Join passes,
// the delay clamp), then the worker against the stand-in service: its search
// and status texts, refreshes, a failed search keeping the list, and stop
// requests during a wait.
#include "coop/lan_worker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <future>
#include <string>
#include <vector>

#include "coop/eos_sign_in.h"
#include "lan_support.h"
#include "settings/settings.h"
#include "support/programs.h"

using namespace launcher;

namespace {

using lan_test::kLocalUser;
using lan_test::Service;
using lan_test::waitFor;

// An owner id that is not kLocalUser and has the same 32-character length as it, so lobbies it
// owns count as another PC's and are not rejected for their id's length.
constexpr const char* kOther = "0002ffeeddccbbaa0099887766554433";
constexpr uint32_t kOurAddress = 0xC0A80117;  // 192.168.1.23

std::vector<PrivateNetwork> homeNetwork() { return {{kOurAddress, 24}}; }
// With this as ownNetworks, the search ends in the "no home network" error status instead of
// listing lobbies.
std::vector<PrivateNetwork> noNetwork() { return {}; }

// ---------------------------------------------------------------------------
// Rules

TEST(LobbyFromFacts, WhichLobbiesAreListed) {
  // listed is what lobbyFromFacts must return; thisPc is checked only for listed lobbies, because
  // an unlisted lobby's output is left unexamined.
  struct Case {
    const char* name;
    LobbyFacts facts;
    const char* localId;
    bool listed;
    bool thisPc;
  };
  // Only owner, free slots, LIST and LAN are set; code, name and delay keep LobbyFacts' defaults.
  const auto facts = [](const char* owner, uint32_t slots, int64_t list, const char* lan) {
    LobbyFacts f;
    f.ownerId = owner;
    f.availableSlots = slots;
    f.list = list;
    f.lan = lan;
    return f;
  };
  // The rows show the order of the rules. LIST hides a lobby only at exactly 0, and zero free
  // slots always hide it. An empty owner is never listed. Another PC's lobby must share a network
  // with homeNetwork, while this PC's own lobby skips that check but still obeys LIST and slots.
  const Case cases[] = {
      {"on this network", facts(kOther, 1, 1, "192.168.1.40/24"), kLocalUser, true, false},
      {"LIST hides it", facts(kOther, 1, 0, "192.168.1.40/24"), kLocalUser, false, false},
      {"any LIST but 0 shows it", facts(kOther, 1, -7, "192.168.1.40/24"), kLocalUser, true, false},
      {"no free slot", facts(kOther, 0, 1, "192.168.1.40/24"), kLocalUser, false, false},
      {"hosted on another network", facts(kOther, 1, 1, "192.168.2.40/24,10.0.0.2/8"), kLocalUser, false, false},
      {"no LAN attribute", facts(kOther, 1, 1, ""), kLocalUser, false, false},
      {"no owner", facts("", 1, 1, "192.168.1.40/24"), kLocalUser, false, false},
      {"no owner while our own id is unknown", facts("", 1, 1, "192.168.1.40/24"), "", false, false},
      {"our own id unknown: others still listed", facts(kOther, 1, 1, "192.168.1.40/24"), "", true, false},
      {"this PC's own, whatever its LAN says", facts(kLocalUser, 1, 1, ""), kLocalUser, true, true},
      {"this PC's own, hidden by LIST", facts(kLocalUser, 1, 0, ""), kLocalUser, false, true},
      {"this PC's own, full", facts(kLocalUser, 0, 1, ""), kLocalUser, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LobbyInfo lobby;
    // ASSERT stops at the first row whose listing differs, so isThisPc is never read from a lobby
    // the call rejected.
    ASSERT_EQ(lobbyFromFacts(c.facts, c.localId, homeNetwork(), lobby), c.listed);
    if (c.listed) {
      EXPECT_EQ(lobby.isThisPc, c.thisPc);
    }
  }
}

TEST(LobbyFromFacts, NameAndDelayDefaults) {
  LobbyFacts f;
  f.ownerId = kOther;
  f.availableSlots = 2;
  f.lan = "192.168.1.40/24";
  f.code = "K7QZ2M4P";
  f.delay = 50;
  LobbyInfo lobby;
  ASSERT_TRUE(lobbyFromFacts(f, kLocalUser, homeNetwork(), lobby));
  // The fields are owner id, code, name, delay, free slots and this-PC flag. A missing NAME
  // becomes "Player", DELAY 50 is clamped to 10, and the default LIST leaves the lobby shown.
  EXPECT_EQ(lobby, (LobbyInfo{kOther, "K7QZ2M4P", "Player", 10, 2, false}));
}

TEST(ClampLobbyDelay, Table) {
  // The results hold the delay in 1..10. The extremes and the values just past the int range show
  // the clamp works on the full int64: INT_MAX + 7 cut to int first would come out negative and
  // give 1, not 10.
  const std::pair<int64_t, int> cases[] = {{0, 1},  {1, 1},          {3, 3},         {10, 10},
                                           {50, 10}, {-5, 1},        {INT64_MAX, 10}, {INT64_MIN, 1},
                                           {int64_t(INT_MAX) + 7, 10}, {int64_t(INT_MIN) - 7, 1}};
  for (const auto& [delay, expected] : cases) EXPECT_EQ(clampLobbyDelay(delay), expected) << delay;
}

TEST(JoinSettings, CodeOrHostIdForJoin) {
  struct Case {
    const char* code;
    const char* expected;
  };
  // Only an eight-character CODE becomes a formatted code (upper case, with a dash). Anything
  // longer, shorter or empty falls back to the host's owner id.
  const Case cases[] = {
      {"k7qz2m4p", "K7QZ-2M4P"},
      {"K7QZ2M4P", "K7QZ-2M4P"},
      {"K7Q-2M4P", "K7Q2-M4P"},  // eight characters with a dash: formatted as it stands
      {"K7QZ2M4P9", kOther},     // nine characters: the host's id instead
      {"K7QZ-2M4P", kOther},
      {"", kOther},
      {"K7QZ2M4", kOther},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    LauncherSettings s;
    // The old code is set first so that each row proves net_code is overwritten every time.
    s.net_code = "OLD0-CODE";
    const LobbyInfo lobby{kOther, c.code, "Brom", 7, 1, false};
    applyJoinSettings(s, lobby);
    EXPECT_EQ(s.net_code, c.expected);
    EXPECT_EQ(s.net_mode, kNetJoin);
    // The delay is copied from the lobby as it is (7 here), whatever the code row.
    EXPECT_EQ(s.net_delay, 7);
  }
}

// ---------------------------------------------------------------------------
// The worker against the stand-in

// A worker of its own for each test, on a home network unless told otherwise.
struct Worker {
  // The wrapper stops the worker in its destructor, so a failed ASSERT in a test still ends the
  // worker's thread before the Service record and its environment go away.
  LanWorker w;
  explicit Worker(const Service& service, std::vector<PrivateNetwork> (*networks)() = homeNetwork) {
    // ownNetworks must be set before startLanWorker, since the first search runs straight after
    // sign-in on the worker's thread.
    w.ownNetworks = networks;
    startLanWorker(service.eosIni, w);
  }
  ~Worker() { stopLanWorker(w); }
  // True once the worker is no longer busy; false after waitFor's 30-second default passes, so a
  // hang fails the test instead of blocking it.
  bool settle() { return waitFor([this] { return !isLanBusy(w); }); }
};

// One "[lobby]" section of a scenario: the owner, a NAME and a LAN on the home /24, followed by
// any further "key = value" lines given in `more`.
std::string lobbyText(const char* owner, const char* name, const char* more = "") {
  return std::string("[lobby]\nowner = ") + owner + "\nattr.NAME = string:" + name +
         "\nattr.LAN = string:192.168.1.40/24\n" + more;
}

TEST(LanSearch, ListsTheGamesOfThisNetworkInTheirOrder) {
  // A 32-character owner id is listed below, while the one with 36 characters after the prefix is
  // not.
  const std::string owner32 = "0002" + std::string(28, 'c');
  Service service(
      // Listed, in this order:
      lobbyText(kOther, "Brom", "attr.CODE = string:K7QZ2M4P\nattr.DELAY = int64:4\nslots = 1\n") +
      std::string("[lobby]\nowner = ") + kLocalUser + "\nattr.NAME = string:Ada\nattr.DELAY = int64:0\n" +
      lobbyText(owner32.c_str(), "", "attr.DELAY = int64:50\nattr.LIST = string:0\n") +
      lobbyText("0002dddd", "Odd types", "attr.DELAY = string:7\nattr.LIST = double:0\n") +
      "[lobby]\nowner = 0002eeee\nattr.NAME = int64:12\nattr.LAN = string:10.9.9.9/24, 192.168.1.77/16\n" +
      // Not listed:
      lobbyText("0002aaaa", "Hidden", "attr.LIST = int64:0\n") +
      lobbyText("0002bbbb", "Full", "slots = 0\n") +
      "[lobby]\nowner = 0002cccc\nattr.NAME = string:Elsewhere\nattr.LAN = string:192.168.2.40/24\n" +
      "[lobby]\nattr.NAME = string:No owner\nattr.LAN = string:192.168.1.40/24\n" +
      lobbyText(("0002" + std::string(36, 'f')).c_str(), "Id too long") +
      lobbyText("0002ffff", "Other bucket", "bucket = other:v2\n") +
      lobbyText("00021111", "Details fail", "details = fail\n") +
      lobbyText("00022222", "Info fail", "info = fail\n"));
  {
    // The worker lives in its own block so that its stop, and with it the SDK's shut-down, is in
    // the log before the calls are read.
    Worker worker(service);
    ASSERT_TRUE(worker.settle());
    EXPECT_EQ(lanStatusText(worker.w), "5 games on your network.");
    EXPECT_FALSE(lanStatusIsError(worker.w));
    const std::vector<LobbyInfo> expected = {
        {kOther, "K7QZ2M4P", "Brom", 4, 1, false},
        {kLocalUser, "", "Ada", 1, 1, true},
        {owner32, "", "Player", 10, 1, false},
        {"0002dddd", "", "Odd types", 3, 1, false},
        {"0002eeee", "", "Player", 3, 1, false},
    };
    EXPECT_EQ(copyLobbyList(worker.w), expected);
  }
  const std::string calls = service.calls();
  // The order of these lines shows the search is created, limited to the bucket attribute, and
  // only then run as the local user.
  EXPECT_NE(calls.find("EOS_Lobby_CreateLobbySearch api=1 max_results=100 -> EOS_Success\n"
                       "EOS_LobbySearch_SetParameter api=1 attribute_api=1 key=bucket type=3 value=qln:v1 op=0\n"
                       "EOS_LobbySearch_Find api=1 user=" + std::string(kLocalUser) + "\n"),
            std::string::npos)
      << calls;
  EXPECT_NE(calls.find("EOS_Shutdown outstanding=0 platform=released"), std::string::npos)
      << "every copy released, then the platform, then the SDK";
}

TEST(LanSearch, StatusTexts) {
  struct Case {
    const char* name;
    std::string scenario;
    std::vector<PrivateNetwork> (*networks)();
    const char* status;
    bool error;
  };
  // Both an empty result and a fully filtered one give the same neutral text. One game is
  // singular. The network, creation and find failures are errors, and access denied adds a hint
  // about the client policy.
  const Case cases[] = {
      {"nobody hosting", "", homeNetwork, "No one on your network is hosting right now.", false},
      {"everything filtered out", lobbyText(kOther, "Full", "slots = 0\n"), homeNetwork,
       "No one on your network is hosting right now.", false},
      {"one game", lobbyText(kOther, "Brom"), homeNetwork, "1 game on your network.", false},
      {"two games", lobbyText(kOther, "Brom") + lobbyText("0002cccc", "Cara"), homeNetwork,
       "2 games on your network.", false},
      {"no home network", lobbyText(kOther, "Brom"), noNetwork,
       "This PC isn't on a home network (no 10.x, 172.16-31.x or 192.168.x address).", true},
      {"search not created", "create_search = limit_exceeded\n", homeNetwork,
       "Lobby search failed: EOS_LimitExceeded.", true},
      {"search failed", "find = access_denied\n" + lobbyText(kOther, "Brom"), homeNetwork,
       "Lobby search failed: EOS_AccessDenied. Lobbies must be allowed in the client policy on the Epic Dev Portal.",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Service service(c.scenario);
    Worker worker(service, c.networks);
    ASSERT_TRUE(worker.settle());
    EXPECT_EQ(lanStatusText(worker.w), c.status);
    EXPECT_EQ(lanStatusIsError(worker.w), c.error);
  }
}

TEST(LanSearch, RefreshRunsOneSearchAndAFailedOneKeepsTheList) {
  Service service(lobbyText(kOther, "Brom") + lobbyText("0002cccc", "Cara"));
  Worker worker(service);
  ASSERT_TRUE(worker.settle());
  const std::vector<LobbyInfo> first = copyLobbyList(worker.w);
  ASSERT_EQ(first.size(), 2u);
  // count counts every occurrence of the text in the log, so exactly one Find shows that no search
  // ran on a timer.
  EXPECT_EQ(service.count("EOS_LobbySearch_Find"), 1) << "one search after sign-in, no timed refresh";

  // The service now refuses searches; a refresh stays busy until its search is over.
  service.write("find = access_denied\nfind_delay = 20\n");
  requestLanRefresh(worker.w);
  // find_delay holds the search open, so this check really sees the busy flag set by the request
  // itself.
  EXPECT_TRUE(isLanBusy(worker.w)) << "busy from the press on";
  ASSERT_TRUE(worker.settle());
  EXPECT_EQ(service.count("EOS_LobbySearch_Find"), 2) << "the refresh ran its search before busy went down";
  EXPECT_TRUE(lanStatusIsError(worker.w));
  EXPECT_EQ(copyLobbyList(worker.w), first) << "the previous list stays under the failure";

  // A successful search replaces the list outright: two lobbies become one.
  service.write(lobbyText("0002cccc", "Cara"));
  requestLanRefresh(worker.w);
  ASSERT_TRUE(worker.settle());
  EXPECT_EQ(service.count("EOS_LobbySearch_Find"), 3);
  EXPECT_EQ(lanStatusText(worker.w), "1 game on your network.");
  EXPECT_EQ(copyLobbyList(worker.w).size(), 1u) << "a completed search replaces the list";
}

// Stops the worker on another thread; the time it took, or a negative value
// when it did not end at all (a hang, reported instead of blocking the tests).
double stopAndTime(LanWorker& worker) {
  // stopLanWorker runs on another thread so a stop that never returns shows as -1 after 20
  // seconds. Otherwise the result is the elapsed time in milliseconds.
  const auto start = std::chrono::steady_clock::now();
  std::future<void> stopped = std::async(std::launch::async, [&worker] { stopLanWorker(worker); });
  if (stopped.wait_for(std::chrono::seconds(20)) != std::future_status::ready) return -1;
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

TEST(LanWorkerStop, DuringSignInReleasesThePlatformAndPostsNothing) {
  // device_id_delay = never keeps the device-id request unanswered, so the stop arrives while
  // sign-in is still in flight.
  Service service("device_id_delay = never\n");
  LanWorker worker;
  worker.ownNetworks = homeNetwork;
  startLanWorker(service.eosIni, worker);
  // Stopping only after the request is logged makes sure the platform is released with that
  // request still pending.
  ASSERT_TRUE(waitFor([&] { return service.count("EOS_Connect_CreateDeviceId") == 1; }));
  const double ms = stopAndTime(worker);
  ASSERT_GE(ms, 0) << "the worker did not end";
  RecordProperty("stop_ms", std::to_string(ms));
  EXPECT_FALSE(worker.thread.joinable());
  EXPECT_FALSE(isLanBusy(worker));
  // The stopped worker posts nothing more: the sign-in text stays, no error is set and the busy
  // flag is down.
  EXPECT_EQ(lanStatusText(worker), "Signing in to Epic Online Services...");
  EXPECT_FALSE(lanStatusIsError(worker));
  const std::string calls = service.calls();
  EXPECT_NE(calls.find("EOS_Platform_Release pending=1"), std::string::npos) << "the request in flight went with it";
  EXPECT_NE(calls.find("EOS_Shutdown outstanding=0 platform=released"), std::string::npos) << calls;
}

TEST(LanWorkerStop, DuringASearchReleasesItWithoutTouchingTheList) {
  Service service(lobbyText(kOther, "Brom"));
  LanWorker worker;
  worker.ownNetworks = homeNetwork;
  startLanWorker(service.eosIni, worker);
  ASSERT_TRUE(waitFor([&] { return !isLanBusy(worker); }));
  const std::vector<LobbyInfo> listed = copyLobbyList(worker);
  ASSERT_EQ(listed.size(), 1u);

  // find_delay = never keeps the refresh's Find unanswered until the worker is stopped.
  service.write("find_delay = never\n");
  requestLanRefresh(worker);
  // Two Finds means the refresh's search is the one in flight, since the first search already
  // completed.
  ASSERT_TRUE(waitFor([&] { return service.count("EOS_LobbySearch_Find") == 2; }));
  const double ms = stopAndTime(worker);
  ASSERT_GE(ms, 0) << "the worker did not end";
  RecordProperty("stop_ms", std::to_string(ms));
  EXPECT_EQ(copyLobbyList(worker), listed);
  EXPECT_EQ(lanStatusText(worker), "Looking for games on your network...");
  const std::string calls = service.calls();
  // rfind picks the last release, the one for the interrupted search; the first search's release
  // comes earlier in the log.
  const size_t search = calls.rfind("EOS_LobbySearch_Release");
  const size_t platform = calls.find("EOS_Platform_Release pending=0");
  ASSERT_NE(search, std::string::npos);
  ASSERT_NE(platform, std::string::npos) << "the pending find went with its search" << calls;
  // The search is released before the platform, so the platform goes with no pending call
  // (pending=0).
  EXPECT_LT(search, platform);
  EXPECT_NE(calls.find("EOS_Shutdown outstanding=0 platform=released"), std::string::npos);
}

TEST(LanWorkerLifecycle, StartsOnceAndASignInFailureCanBeTriedAgain) {
  // The refusal comes after half a second or more of ticks, so "busy" can be seen first.
  Service service("device_id = no_connection\ndevice_id_delay = 100\n");
  {
    // A worker that was never started reports "Not connected." with nothing busy or failed, and
    // stopping it must be harmless.
    LanWorker never;
    EXPECT_EQ(lanStatusText(never), "Not connected.");
    EXPECT_FALSE(lanStatusIsError(never));
    EXPECT_FALSE(isLanBusy(never));
    EXPECT_FALSE(lanSignInFailed(never));
    stopLanWorker(never);  // harmless when none was started
  }
  LanWorker worker;
  worker.ownNetworks = homeNetwork;
  startLanWorker(service.eosIni, worker);
  // Busy is checked at once after the start, so it must already be set when startLanWorker
  // returns.
  EXPECT_TRUE(isLanBusy(worker)) << "busy while signing in";
  ASSERT_TRUE(waitFor([&] { return !isLanBusy(worker); }));
  EXPECT_EQ(lanStatusText(worker), "Couldn't sign in to Epic (device ID: EOS_NoConnection).");
  EXPECT_TRUE(lanSignInFailed(worker));
  // A second start while the first run has ended in failure creates no new platform: the count
  // stays at 1.
  startLanWorker(service.eosIni, worker);  // a second start does nothing
  EXPECT_FALSE(isLanBusy(worker));
  EXPECT_EQ(service.count("EOS_Platform_Create"), 1);

  // Still no network: Refresh signs in again and fails again, never stuck busy.
  requestLanRefresh(worker);
  // After a failed sign-in, Refresh starts a fresh sign-in run instead of a search, which the
  // second Platform_Create shows.
  EXPECT_TRUE(isLanBusy(worker)) << "the new run signs in";
  ASSERT_TRUE(waitFor([&] { return !isLanBusy(worker); }));
  EXPECT_TRUE(lanSignInFailed(worker));
  EXPECT_EQ(service.count("EOS_Platform_Create"), 2);

  // The network came back: Try again signs in and the first search runs.
  service.write(lobbyText(kOther, "Brom"));
  retryLanSignIn(worker);
  ASSERT_TRUE(waitFor([&] { return !isLanBusy(worker); }));
  EXPECT_FALSE(lanSignInFailed(worker));
  EXPECT_EQ(lanStatusText(worker), "1 game on your network.");
  EXPECT_FALSE(lanStatusIsError(worker));
  EXPECT_EQ(copyLobbyList(worker).size(), 1u);
  // Once signed in, retryLanSignIn starts nothing, so the worker is not busy afterwards.
  retryLanSignIn(worker);  // nothing to try again once signed in
  EXPECT_FALSE(isLanBusy(worker));
  stopLanWorker(worker);

  // One SDK start for the whole run (the real SDK cannot start again after its
  // shut-down), one platform per attempt, each released, and one shut-down at the end.
  EXPECT_EQ(service.count("EOS_Initialize api="), 1);
  // Each of the two later attempts gets AlreadyConfigured from Initialize and goes on regardless;
  // the third attempt signs in with it.
  EXPECT_EQ(service.count("EOS_Initialize -> EOS_AlreadyConfigured"), 2);
  EXPECT_EQ(service.count("EOS_Platform_Create"), 3);
  EXPECT_EQ(service.count("EOS_Platform_Release"), 3);
  EXPECT_EQ(service.count("EOS_Shutdown"), 1);
  EXPECT_NE(service.calls().find("EOS_Shutdown outstanding=0 platform=released"), std::string::npos);
}

// Quitting the launcher after a failed sign-in shuts the SDK that run left started down.
TEST(LanWorkerLifecycle, StopAfterAFailedSignInShutsTheSdkDown) {
  // Only the login step fails here, and the worker is given no ownNetworks.
  Service service("login = invalid_credentials\n");
  LanWorker worker;
  startLanWorker(service.eosIni, worker);
  ASSERT_TRUE(waitFor([&] { return lanSignInFailed(worker); }));
  // A failed sign-in leaves the SDK started: the shut-down comes only with the stop.
  EXPECT_EQ(service.count("EOS_Shutdown"), 0);
  stopLanWorker(worker);
  EXPECT_EQ(service.count("EOS_Shutdown outstanding=0 platform=released"), 1);
  // After stopLanWorker, a retry starts no thread and sets no busy flag.
  retryLanSignIn(worker);  // after the stop nothing starts again
  EXPECT_FALSE(worker.thread.joinable());
  EXPECT_FALSE(isLanBusy(worker));
}

// A worker thread that cannot be created is a status on the LAN page, not the
// end of the launcher; Refresh starts the worker once threads can be had.
TEST(LanWorkerLifecycle, NoThreadIsAStatusAndRefreshTriesAgain) {
  Service service(lobbyText(kOther, "Brom"));
  std::filesystem::permissions(service.dir.path(), std::filesystem::perms::all);
  const std::string noThread =
      "The search for games could not start: Resource temporarily unavailable. Press Refresh to try again.";
  // The checks run inside runWithoutNewThreads and report a distinct return code per failed step,
  // which the message below maps back to that step.
  const int status = testing_support::runWithoutNewThreads([&] {
    LanWorker worker;
    worker.ownNetworks = homeNetwork;
    startLanWorker(service.eosIni, worker);
    // The thread failure must leave no joinable thread and no busy flag behind, or the later
    // refresh and stop could wait on a worker that does not exist.
    if (worker.thread.joinable() || isLanBusy(worker)) return 10;
    if (lanStatusText(worker) != noThread || !lanStatusIsError(worker)) return 11;
    requestLanRefresh(worker);  // still no thread
    if (worker.thread.joinable() || isLanBusy(worker) || lanStatusText(worker) != noThread) return 12;

    // Once threads are allowed again, the same worker object must start on the next Refresh and
    // list the lobby.
    testing_support::allowNewThreads();
    requestLanRefresh(worker);
    if (!waitFor([&] { return !isLanBusy(worker); })) return 13;
    const bool listed = copyLobbyList(worker).size() == 1 && lanStatusText(worker) == "1 game on your network.";
    stopLanWorker(worker);
    return listed ? 0 : 14;
  });
  EXPECT_EQ(status, 0) << "-1: the process died; 252: an exception escaped; "
                          "10: a worker started anyway; 11, 12: another status; "
                          "13, 14: Refresh did not start the search";
}

}  // namespace
