// The launcher's own sign-in against the stand-in service: every status text,
// the user-creation path, what the SDK is asked for, and that the client
// secret reaches the SDK and nothing else.
#include "coop/eos_sign_in.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "lan_support.h"
#include "settings/install_layout.h"

using namespace launcher;

namespace {

using lan_test::Service;

constexpr const char* kSigningIn = "Signing in to Epic Online Services...";

struct Case {
  const char* name;
  const char* scenario;  // null: no scenario at all (the unreachable service)
  const char* eosIni;
  bool signedIn;
  const char* status;
  // Selects what the returned failure must equal: status when set, and "" otherwise.
  bool error;
  std::vector<const char*> called;     // in the call log
  std::vector<const char*> notCalled;  // never in the call log
};

// The two key cases differ: one omits DeploymentId, the other gives it as a pair of quotes, which
// trims to empty, and both expect the same message.
const Case kCases[] = {
    {"a first sign-in on a new PC creates the user", "login = invalid_user\n", lan_test::kFullEosIni, true,
     kSigningIn, false, {"EOS_Connect_CreateUser api=1 token=valid"}, {}},
    {"a PC that signed in before: its device ID exists", "device_id = duplicate_not_allowed\n",
     lan_test::kFullEosIni, true, kSigningIn, false, {"EOS_Connect_Login"}, {"EOS_Connect_CreateUser"}},
    {"an SDK started before goes on", "initialize = already_configured\n", lan_test::kFullEosIni, true, kSigningIn,
     false, {"EOS_Connect_Login"}, {}},
    {"the SDK does not start: not shut down either", "initialize = not_implemented\n", lan_test::kFullEosIni, false,
     "EOS failed to start: EOS_NotImplemented.", true, {}, {"EOS_Platform_Create", "EOS_Shutdown"}},
    {"a key missing", "", "ProductId = p\nSandboxId = s\nClientId = c\nClientSecret = x\n", false,
     "No Epic Online Services keys: eos.ini is missing or incomplete.", true, {},
     {"EOS_Platform_Create", "EOS_Shutdown"}},
    {"a key empty", "", "ProductId = p\nSandboxId = s\nDeploymentId = \"\"\nClientId = c\nClientSecret = x\n", false,
     "No Epic Online Services keys: eos.ini is missing or incomplete.", true, {}, {"EOS_Shutdown"}},
    {"IDs the SDK refuses", "platform = fail\n", lan_test::kFullEosIni, false,
     "EOS couldn't start: check the IDs in eos.ini.", true, {"EOS_Platform_Create"},
     {"EOS_Platform_Release", "EOS_Connect_CreateDeviceId", "EOS_Shutdown"}},
    {"device ID refused", "device_id = access_denied\n", lan_test::kFullEosIni, false,
     "Couldn't sign in to Epic (device ID: EOS_AccessDenied).", true,
     {"EOS_Platform_Release pending=0"}, {"EOS_Connect_Login", "EOS_Shutdown"}},
    {"IDs the service rejects", "login = invalid_credentials\n", lan_test::kFullEosIni, false,
     "Couldn't sign in to Epic (EOS_InvalidCredentials).", true, {"EOS_Platform_Release"},
     {"EOS_Connect_CreateUser", "EOS_Shutdown"}},
    {"invalid user without a continuance token", "login = invalid_user\nlogin_token = none\n",
     lan_test::kFullEosIni, false, "Couldn't sign in to Epic (EOS_InvalidUser).", true, {"EOS_Platform_Release"},
     {"EOS_Connect_CreateUser", "EOS_Shutdown"}},
    {"user creation refused", "login = invalid_user\ncreate_user = too_many_requests\n", lan_test::kFullEosIni,
     false, "Couldn't sign in to Epic (EOS_TooManyRequests).", true, {"EOS_Connect_CreateUser", "EOS_Platform_Release"},
     {"EOS_Shutdown"}},
    {"success without a user id", "local_user =\n", lan_test::kFullEosIni, false,
     "Couldn't sign in to Epic (EOS_Success).", true, {"EOS_Platform_Release"}, {"EOS_Shutdown"}},
    {"no scenario: a service nobody reaches", nullptr, lan_test::kFullEosIni, false,
     "Couldn't sign in to Epic (device ID: EOS_NoConnection).", true, {}, {}},
};

// Each case gets its own Service and worker, and must leave the SDK shut down so the next case can
// initialise again.
TEST(SignInToEos, StatusTextsAndTheCallsBehindThem) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Service service(c.scenario ? c.scenario : "", c.eosIni);
    if (!c.scenario) ::unsetenv("QUILLON_EOS_SCENARIO");
    LanWorker worker;
    worker.eosIni = service.eosIni;
    // Saved so the check below can show that signInToEos changed no status text.
    const std::string before = lanStatusText(worker);
    const SignIn signIn = signInToEos(worker);
    EXPECT_EQ(static_cast<bool>(signIn), c.signedIn);
    // The sign-in posts nothing itself: the worker shows the failure it returns.
    EXPECT_EQ(lanStatusText(worker), before);
    EXPECT_EQ(signIn.failure, c.error ? c.status : "");
    // Only a successful sign-in leaves a user id and a lobby handle, and its shutdown must find
    // nothing outstanding and the platform released.
    if (c.signedIn) {
      EXPECT_NE(worker.eos.localUserId, nullptr);
      EXPECT_NE(worker.eos.lobby, nullptr);
      shutDownEos(worker.eos);
      EXPECT_NE(service.calls().find("EOS_Shutdown outstanding=0 platform=released"), std::string::npos);
    }
    // Checked for failures as well, and several failure cases list EOS_Platform_Release among
    // their calls.
    EXPECT_EQ(worker.eos.platform, nullptr) << "no platform is left behind";
    const std::string calls = service.calls();
    // Each failure message prints the searched call and the whole log.
    for (const char* call : c.called) EXPECT_NE(calls.find(call), std::string::npos) << call << "\n" << calls;
    for (const char* call : c.notCalled) EXPECT_EQ(calls.find(call), std::string::npos) << call << "\n" << calls;
    // The secret must be absent from both the call log and the failure text, whatever the outcome.
    EXPECT_EQ(calls.find(lan_test::kSecret), std::string::npos);
    EXPECT_EQ(signIn.failure.find(lan_test::kSecret), std::string::npos);
    // A failed sign-in leaves the SDK started, for a sign-in tried again (the
    // real SDK cannot start twice); shutDownEos ends it when it was started.
    if (!c.signedIn) {
      // Only the not_implemented scenario keeps the SDK from starting; the null scenario counts as
      // started.
      const bool started = std::string(c.scenario ? c.scenario : "").find("not_implemented") == std::string::npos;
      EXPECT_EQ(worker.eos.sdkStarted, started);
    }
    // Runs for every case, a second time after a success, and EOS_Shutdown answering
    // EOS_NotConfigured shows nothing was left initialised for the next case.
    shutDownEos(worker.eos);
    EXPECT_EQ(EOS_Shutdown(), EOS_NotConfigured) << "left initialised";
  }
}

TEST(SignInToEos, AsksTheSdkForWhatTheServiceNeeds) {
  Service service("");
  ::setenv("ZEPH_EOS_PRODUCT_ID", "override-product", 1);
  LanWorker worker;
  worker.eosIni = service.eosIni;
  ASSERT_TRUE(signInToEos(worker));
  shutDownEos(worker.eos);
  ::unsetenv("ZEPH_EOS_PRODUCT_ID");

  const std::string cache = (launcherFolder() / "eos_cache").string();
  // The log records client_secret=given instead of the secret, and the cache path is the launcher
  // folder's eos_cache.
  const std::string expected =
      "EOS_Initialize api=5 product=QuillonPort version=1.0 allocators=none -> EOS_Success\n"
      "EOS_Platform_Create api=15 product_id=override-product sandbox_id=sand-1 deployment_id=dep-1 "
      "client_id=client-1 client_secret=given server=0 flags=2 cache=" + cache + " tick_budget=0\n"
      "EOS_Connect_CreateDeviceId api=1 model=PC Linux\n"
      "EOS_Connect_Login api=2 credentials_api=1 type=10 token=none login_info_api=2 display_name=Player\n";
  // Compares only the first four lines, so later calls such as the lobby search and shutdown are
  // not constrained.
  EXPECT_EQ(service.calls().substr(0, expected.size()), expected);
  EXPECT_TRUE(std::filesystem::is_directory(cache)) << "the cache folder is made beside the program";
}

// The stand-in keeps the SDK's promise that the wait loop relies on: an answer
// never comes inside the call that asked, only inside a tick, on the ticking thread.
TEST(EosStandIn, AnswersOnlyInsideTheTickOfTheCallingThread) {
  // With device_id_delay = 3 the answer is due on the third tick after the request.
  Service service("device_id_delay = 3\n");
  EOS_InitializeOptions init{};
  init.ApiVersion = EOS_INITIALIZE_API_LATEST;
  init.ProductName = "QuillonPort";
  init.ProductVersion = "1.0";
  ASSERT_EQ(EOS_Initialize(&init), EOS_Success);
  EOS_Platform_Options options{};
  options.ApiVersion = EOS_PLATFORM_OPTIONS_API_LATEST;
  options.ProductId = options.SandboxId = options.DeploymentId = "x";
  options.ClientCredentials = {"id", "secret"};
  EOS_HPlatform platform = EOS_Platform_Create(&options);
  ASSERT_NE(platform, nullptr);

  // Static, because the callback is a capture-free lambda passed as a plain function pointer;
  // reset here so a repeated run starts at zero.
  static int answers = 0;
  static std::thread::id answeredOn;
  answers = 0;
  EOS_Connect_CreateDeviceIdOptions device{};
  device.ApiVersion = EOS_CONNECT_CREATEDEVICEID_API_LATEST;
  device.DeviceModel = "PC Linux";
  // Client data is null since the callback reports through the statics.
  EOS_Connect_CreateDeviceId(EOS_Platform_GetConnectInterface(platform), &device, nullptr,
                             [](const EOS_Connect_CreateDeviceIdCallbackInfo*) {
                               ++answers;
                               answeredOn = std::this_thread::get_id();
                             });
  EXPECT_EQ(answers, 0) << "not inside the call";
  // Ticks one and two must pass without an answer; the third delivers it.
  EOS_Platform_Tick(platform);
  EOS_Platform_Tick(platform);
  EXPECT_EQ(answers, 0) << "not before its third tick";
  EOS_Platform_Tick(platform);
  EXPECT_EQ(answers, 1);
  EXPECT_EQ(answeredOn, std::this_thread::get_id());
  // A fourth tick must not deliver the answer again.
  EOS_Platform_Tick(platform);
  EXPECT_EQ(answers, 1) << "once";
  // The platform is released before EOS_Shutdown, which must succeed to show this test balanced
  // its own EOS_Initialize.
  EOS_Platform_Release(platform);
  EXPECT_EQ(EOS_Shutdown(), EOS_Success);
}

}  // namespace
