// Sign-in to the online services on the LAN worker thread. The five IDs come
// from eos.ini (or their ZEPH_EOS_* overrides); the client secret among them
// is passed to the SDK and nowhere else: never into a status text or a log.
#include "coop/eos_sign_in.h"

#include <chrono>
#include <string>
#include <system_error>

#include "coop/eos_ini.h"
#include "settings/install_layout.h"
#include "base/translate.h"

namespace launcher {

namespace {

// Milliseconds slept between two ticks while a request is pending; a stop request cuts the sleep
// short.
constexpr int kWaitPollMs = 5;

// We pass no client data with our requests: the callbacks run inside
// EOS_Platform_Tick on the worker thread, so they find the worker's
// completion record through this thread's own pointer.
thread_local EosCompletion* tCompletion = nullptr;

// Each callback records the result and sets `done`; with no completion expected on this thread, or
// no info, it does nothing.
void onDeviceId(const EOS_Connect_CreateDeviceIdCallbackInfo* info) {
  if (tCompletion == nullptr || info == nullptr) return;
  tCompletion->resultCode = info->ResultCode;
  tCompletion->done = 1;
}

// The continuance token is kept for user creation when the login finds no user.
void onLogin(const EOS_Connect_LoginCallbackInfo* info) {
  if (tCompletion == nullptr || info == nullptr) return;
  tCompletion->resultCode = info->ResultCode;
  tCompletion->localUserId = info->LocalUserId;
  tCompletion->continuanceToken = info->ContinuanceToken;
  tCompletion->done = 1;
}

void onCreateUser(const EOS_Connect_CreateUserCallbackInfo* info) {
  if (tCompletion == nullptr || info == nullptr) return;
  tCompletion->resultCode = info->ResultCode;
  tCompletion->localUserId = info->LocalUserId;
  tCompletion->done = 1;
}

}  // namespace

// The lobby search's Find callback, shared with the lobby code, fills the same completion record.
void onEosLobbyFind(const EOS_LobbySearch_FindCallbackInfo* info) {
  if (tCompletion == nullptr || info == nullptr) return;
  tCompletion->resultCode = info->ResultCode;
  tCompletion->done = 1;
}

// Must run on the worker thread before each request: clearing the record keeps an earlier
// request's `done` from ending the next wait.
void expectEosCompletion(LanWorker& worker) {
  worker.eos.completion = EosCompletion{};
  tCompletion = &worker.eos.completion;
}

namespace {

bool startSdk(LanWorker& worker, std::string& failure) {
  EOS_InitializeOptions options{};
  options.ApiVersion = EOS_INITIALIZE_API_LATEST;
  options.ProductName = "QuillonPort";
  options.ProductVersion = "1.0";
  const EOS_EResult result = EOS_Initialize(&options);
  // Already configured counts as started, so shutDownEos later calls EOS_Shutdown either way.
  if (result == EOS_Success || result == EOS_AlreadyConfigured) {
    worker.eos.sdkStarted = true;
    return true;
  }
  failure = trf("EOS failed to start: %s.", EOS_EResult_ToString(result));
  return false;
}

// All five keys must be non-empty before a platform is created.
struct EosKeys {
  std::string productId, sandboxId, deploymentId, clientId, clientSecret;
  bool complete() const {
    return !productId.empty() && !sandboxId.empty() && !deploymentId.empty() && !clientId.empty() &&
           !clientSecret.empty();
  }
};

// Each key is its ZEPH_EOS_* variable when set, else its eos.ini line.
EosKeys readKeys(const std::filesystem::path& eosIni) {
  EosKeys keys;
  keys.productId = readEosSetting(eosIni, "ZEPH_EOS_PRODUCT_ID", "ProductId");
  keys.sandboxId = readEosSetting(eosIni, "ZEPH_EOS_SANDBOX_ID", "SandboxId");
  keys.deploymentId = readEosSetting(eosIni, "ZEPH_EOS_DEPLOYMENT_ID", "DeploymentId");
  keys.clientId = readEosSetting(eosIni, "ZEPH_EOS_CLIENT_ID", "ClientId");
  keys.clientSecret = readEosSetting(eosIni, "ZEPH_EOS_CLIENT_SECRET", "ClientSecret");
  return keys;
}

EOS_HPlatform createPlatform(const EosKeys& keys, const std::string& cacheDirectory) {
  // Zero-initialised so every field not set here is null or zero, as the SDK reads the whole
  // record. The strings point into `keys` and `cacheDirectory`, which outlive the call.
  EOS_Platform_Options options{};
  options.ApiVersion = EOS_PLATFORM_OPTIONS_API_LATEST;
  options.ProductId = keys.productId.c_str();
  options.SandboxId = keys.sandboxId.c_str();
  options.ClientCredentials.ClientId = keys.clientId.c_str();
  options.ClientCredentials.ClientSecret = keys.clientSecret.c_str();
  options.bIsServer = EOS_FALSE;
  options.DeploymentId = keys.deploymentId.c_str();
  options.Flags = EOS_PF_DISABLE_OVERLAY;
  options.CacheDirectory = cacheDirectory.c_str();
  options.TickBudgetInMilliseconds = 0;
  return EOS_Platform_Create(&options);
}

// Stopped means a stop request came before the callback.
enum class Outcome { Done, Stopped };

Outcome requestDeviceId(LanWorker& worker) {
  EOS_Connect_CreateDeviceIdOptions options{};
  options.ApiVersion = EOS_CONNECT_CREATEDEVICEID_API_LATEST;
  options.DeviceModel = "PC Linux";
  expectEosCompletion(worker);
  EOS_Connect_CreateDeviceId(worker.eos.connect, &options, nullptr, onDeviceId);
  return waitForEosCompletion(worker) ? Outcome::Done : Outcome::Stopped;
}

// The credentials and login info stay on this frame until the wait for the callback ends.
Outcome requestLogin(LanWorker& worker) {
  EOS_Connect_Credentials credentials{};
  credentials.ApiVersion = EOS_CONNECT_CREDENTIALS_API_LATEST;
  credentials.Token = nullptr;
  credentials.Type = EOS_ECT_DEVICEID_ACCESS_TOKEN;
  EOS_Connect_UserLoginInfo loginInfo{};
  loginInfo.ApiVersion = EOS_CONNECT_USERLOGININFO_API_LATEST;
  loginInfo.DisplayName = "Player";
  EOS_Connect_LoginOptions options{};
  options.ApiVersion = EOS_CONNECT_LOGIN_API_LATEST;
  options.Credentials = &credentials;
  options.UserLoginInfo = &loginInfo;
  expectEosCompletion(worker);
  EOS_Connect_Login(worker.eos.connect, &options, nullptr, onLogin);
  return waitForEosCompletion(worker) ? Outcome::Done : Outcome::Stopped;
}

Outcome requestCreateUser(LanWorker& worker, EOS_ContinuanceToken token) {
  EOS_Connect_CreateUserOptions options{};
  options.ApiVersion = EOS_CONNECT_CREATEUSER_API_LATEST;
  options.ContinuanceToken = token;
  expectEosCompletion(worker);
  EOS_Connect_CreateUser(worker.eos.connect, &options, nullptr, onCreateUser);
  return waitForEosCompletion(worker) ? Outcome::Done : Outcome::Stopped;
}

// Device ID, login and, on a PC without a user yet, user creation. False with
// the failure set, or on a stop request with none.
bool connectUser(LanWorker& worker, std::string& failure) {
  // A stop returns false with `failure` left empty.
  if (requestDeviceId(worker) == Outcome::Stopped) return false;
  const EOS_EResult device = worker.eos.completion.resultCode;
  // Duplicate not allowed means this PC already has a device ID, which login can use.
  if (device != EOS_Success && device != EOS_DuplicateNotAllowed) {
    failure = trf("Couldn't sign in to Epic (device ID: %s).", EOS_EResult_ToString(device));
    return false;
  }
  if (requestLogin(worker) == Outcome::Stopped) return false;
  const EOS_ContinuanceToken token = worker.eos.completion.continuanceToken;
  // Invalid user with a token means no user yet for this device; after creation, `completion`
  // holds the create-user result instead.
  if (worker.eos.completion.resultCode == EOS_InvalidUser && token != nullptr) {
    if (requestCreateUser(worker, token) == Outcome::Stopped) return false;
  }
  const EosCompletion& last = worker.eos.completion;
  // Success without a user id is still a failure.
  if (last.resultCode != EOS_Success || last.localUserId == nullptr) {
    failure = trf("Couldn't sign in to Epic (%s).", EOS_EResult_ToString(last.resultCode));
    return false;
  }
  worker.eos.localUserId = last.localUserId;
  return true;
}

}  // namespace

void lanSleep(LanWorker& worker, int ms) {
  std::unique_lock<std::mutex> guard(worker.lock);
  // wait_for with a predicate sleeps on after a spurious wake-up for the time left.
  worker.wake.wait_for(guard, std::chrono::milliseconds(ms), [&worker] { return worker.stop.load(); });
}

// `done` is tested before `stop`, so a finished request wins over a stop. No time limit: the wait
// ends only with the callback, which runs inside the tick, or with a stop.
bool waitForEosCompletion(LanWorker& worker) {
  for (;;) {
    if (worker.eos.completion.done != 0) return true;
    if (worker.stop.load()) return false;
    EOS_Platform_Tick(worker.eos.platform);
    lanSleep(worker, kWaitPollMs);
  }
}

SignIn signInToEos(LanWorker& worker) {
  SignIn outcome;
  // Order: SDK, keys, cache folder, platform, sign-in, lobby interface; each failure returns with
  // `failure` set and `signedIn` false.
  if (!startSdk(worker, outcome.failure)) return outcome;

  const EosKeys keys = readKeys(worker.eosIni);
  if (!keys.complete()) {
    outcome.failure = tr("No Epic Online Services keys: eos.ini is missing or incomplete.");
    return outcome;
  }

  const std::filesystem::path cache = launcherFolder() / "eos_cache";
  std::error_code ec;
  std::filesystem::create_directories(cache, ec);  // the SDK copes without it

  worker.eos.platform = createPlatform(keys, cache.string());
  if (worker.eos.platform == nullptr) {
    outcome.failure = tr("EOS couldn't start: check the IDs in eos.ini.");

    return outcome;
  }
  worker.eos.connect = EOS_Platform_GetConnectInterface(worker.eos.platform);
  // The platform is released on a failed or stopped sign-in; the SDK stays started for
  // shutDownEos.
  if (!connectUser(worker, outcome.failure)) {
    releaseEosPlatform(worker.eos);
    return outcome;
  }
  worker.eos.lobby = EOS_Platform_GetLobbyInterface(worker.eos.platform);
  outcome.signedIn = true;
  return outcome;
}

// Nulls every handle, so a second call does nothing.
void releaseEosPlatform(EosContext& eos) {
  if (eos.platform != nullptr) EOS_Platform_Release(eos.platform);
  eos.platform = nullptr;
  eos.connect = nullptr;
  eos.lobby = nullptr;
  eos.localUserId = nullptr;
}

void shutDownEos(EosContext& eos) {
  releaseEosPlatform(eos);
  // EOS_Shutdown only after a start that succeeded, and once.
  if (eos.sdkStarted) EOS_Shutdown();
  eos.sdkStarted = false;
}

}  // namespace launcher
