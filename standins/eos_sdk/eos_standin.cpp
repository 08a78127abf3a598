// Stand-in for libEOSSDK-Linux-Shipping.so: plays the online-services SDK for
// the launcher's sign-in and lobby search, as far as eos_sdk.h declares it.
//
// What it does is read from a scenario file named by QUILLON_EOS_SCENARIO when
// EOS_Initialize runs (format: README.md beside this file). Without one it
// answers as a service that cannot be reached: the device-ID request fails with
// EOS_NoConnection after a short while. Like the real SDK it never calls a
// completion callback inside the call that started the request: callbacks run
// only inside EOS_Platform_Tick, on the thread that ticks, once the request's
// delay in ticks has passed.
//
// Caveat: unlike the real SDK it can be initialised again after EOS_Shutdown
// (re-reading the scenario), so one test program can play several scenarios.
// The whole scenario is read again for every new platform, and the lobbies and
// the search answers for every new search.
#include "coop/eos_sdk.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace {

// ---------------------------------------------------------------------------
// The scenario
// ---------------------------------------------------------------------------
constexpr int kNever = -1;
// Every lobby a scenario describes carries this bucket unless it sets its own, so a search
// filtered on this value finds it by default.
constexpr const char* kBucket = "qln:v1";
// The id that Login and CreateUser hand back when the scenario sets no local_user; it is used only
// as text, interned like any other id.
constexpr const char* kDefaultLocalUser = "0002a1b2c3d4e5f60718293a4b5c6d7e";

struct Step {
  EOS_EResult result = EOS_Success;
  // A delay of 0 still waits one tick, because schedule raises it to 1; kNever leaves the request
  // pending until its platform is released or the library shut down.
  int delay = 1;  // ticks until the callback; kNever for never
};

// One typed lobby attribute; only the member that matches type is read when the attribute is
// copied out.
struct Attribute {
  std::string key;
  EOS_EAttributeType type = EOS_AT_STRING;
  int64_t asInt64 = 0;
  double asDouble = 0;
  std::string asText;
};

// One lobby the service knows; a lobby without an owner yields a null owner id in its copied info.
struct Lobby {
  std::string bucket = kBucket;
  std::optional<std::string> owner;
  // Read with strtoul and no check, so a value that is not a number gives 0 slots.
  uint32_t slots = 1;
  bool detailsFail = false;  // copying the search result fails
  bool infoFail = false;     // copying the details' info fails
  std::vector<Attribute> attributes;
};

// All of the service's answers; with the defaults every request succeeds after one tick and no log
// is written.
struct Scenario {
  EOS_EResult initialize = EOS_Success;
  bool platformCreated = true;
  Step deviceId;
  Step login;
  bool loginGivesToken = true;  // with an invalid-user login
  Step createUser;
  std::string localUser = kDefaultLocalUser;
  EOS_EResult createSearch = EOS_Success;
  // When false, find.result is answered as is, whatever lobbies match.
  bool findAuto = true;  // not found without a matching lobby, success with some
  Step find;
  std::vector<Lobby> lobbies;
  // Empty means no log lines are written at all.
  std::string logPath;
};

// The service nobody can reach: what the launcher meets without a scenario.
Scenario unreachableService() {
  // Only the device-ID request differs from the defaults, failing after 40 ticks, so sign-in never
  // gets past its first step.
  Scenario s;
  s.deviceId = {EOS_NoConnection, 40};
  return s;
}

// Lets a scenario write an answer by keyword or by its printed name, and lets the log print it.
struct ResultName {
  EOS_EResult result;
  const char* name;     // as EOS_EResult_ToString prints it
  const char* keyword;  // as a scenario writes it
};

// Searched in order by both parseResult and resultName; the first matching row wins in either
// direction.
constexpr ResultName kResultNames[] = {
    {EOS_Success, "EOS_Success", "success"},
    {EOS_NoConnection, "EOS_NoConnection", "no_connection"},
    {EOS_InvalidCredentials, "EOS_InvalidCredentials", "invalid_credentials"},
    {EOS_InvalidUser, "EOS_InvalidUser", "invalid_user"},
    {EOS_AccessDenied, "EOS_AccessDenied", "access_denied"},
    {EOS_TooManyRequests, "EOS_TooManyRequests", "too_many_requests"},
    {EOS_InvalidParameters, "EOS_InvalidParameters", "invalid_parameters"},
    {EOS_IncompatibleVersion, "EOS_IncompatibleVersion", "incompatible_version"},
    {EOS_NotConfigured, "EOS_NotConfigured", "not_configured"},
    {EOS_AlreadyConfigured, "EOS_AlreadyConfigured", "already_configured"},
    {EOS_NotImplemented, "EOS_NotImplemented", "not_implemented"},
    {EOS_NotFound, "EOS_NotFound", "not_found"},
    {EOS_LimitExceeded, "EOS_LimitExceeded", "limit_exceeded"},
    {EOS_DuplicateNotAllowed, "EOS_DuplicateNotAllowed", "duplicate_not_allowed"},
    {EOS_UnexpectedError, "EOS_UnexpectedError", "unexpected_error"},
};

// Strips spaces, tabs and carriage returns from both ends, so files with CRLF line ends read the
// same; "  a b \r" becomes "a b", and an all-blank line becomes empty.
std::string trim(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// Tries the keyword and the printed name first, then a number in any base strtol accepts ("0x1A",
// "010" octal, "12"). On failure result is left untouched, so the scenario's field keeps its
// previous value.
bool parseResult(const std::string& text, EOS_EResult& result) {
  for (const ResultName& r : kResultNames) {
    if (text == r.keyword || text == r.name) {
      result = r.result;
      return true;
    }
  }
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 0);
  // Empty text is refused explicitly because strtol then leaves end on the terminating zero and
  // would pass the end check.
  if (text.empty() || *end != '\0' || value < 0 || value > 0x7FFFFFFF) return false;
  result = static_cast<EOS_EResult>(value);
  return true;
}

// "never" maps to kNever; otherwise a decimal count of ticks from 0 to 1000000. On failure delay
// is left as it was.
bool parseDelay(const std::string& text, int& delay) {
  if (text == "never") {
    delay = kNever;
    return true;
  }
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || value < 0 || value > 1000000) return false;
  delay = static_cast<int>(value);
  return true;
}

// "string:text", "int64:-5", "double:1.5".
bool parseAttribute(const std::string& key, const std::string& value, Attribute& attribute) {
  // Splits at the first colon only, so a string value may itself contain colons: "string:a:b"
  // gives the text "a:b". A string may be empty; a number must use up all of its text.
  const size_t colon = value.find(':');
  if (colon == std::string::npos) return false;
  const std::string type = value.substr(0, colon);
  const std::string text = value.substr(colon + 1);
  attribute.key = key;
  if (type == "string") {
    attribute.type = EOS_AT_STRING;
    attribute.asText = text;
    return true;
  }
  char* end = nullptr;
  if (type == "int64") {
    attribute.type = EOS_AT_INT64;
    attribute.asInt64 = std::strtoll(text.c_str(), &end, 10);
  } else if (type == "double") {
    attribute.type = EOS_AT_DOUBLE;
    attribute.asDouble = std::strtod(text.c_str(), &end);
  } else {
    return false;
  }
  // end was set by strtoll or strtod; the empty check is needed because on empty text end already
  // points at the terminator.
  return !text.empty() && *end == '\0';
}

// Unknown keys are ignored. details and info fail only for exactly "fail". An "attr.<name>" key is
// appended each time it appears, so with a repeated name the copy by key returns the first one.
void applyLobbyKey(Lobby& lobby, const std::string& key, const std::string& value) {
  if (key == "owner") lobby.owner = value;
  else if (key == "bucket") lobby.bucket = value;
  else if (key == "slots") lobby.slots = static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 10));
  else if (key == "details") lobby.detailsFail = value == "fail";
  else if (key == "info") lobby.infoFail = value == "fail";
  else if (key.rfind("attr.", 0) == 0) {
    Attribute attribute;
    if (parseAttribute(key.substr(5), value, attribute)) lobby.attributes.push_back(attribute);
  }
}

// A value that does not parse leaves the field at its previous value. For find, "auto" or an
// unparseable value selects the automatic answer; find=not_found sets findAuto false and answers
// EOS_NotFound always.
void applyKey(Scenario& s, const std::string& key, const std::string& value) {
  if (key == "initialize") parseResult(value, s.initialize);
  else if (key == "platform") s.platformCreated = value != "fail";
  else if (key == "device_id") parseResult(value, s.deviceId.result);
  else if (key == "device_id_delay") parseDelay(value, s.deviceId.delay);
  else if (key == "login") parseResult(value, s.login.result);
  else if (key == "login_delay") parseDelay(value, s.login.delay);
  else if (key == "login_token") s.loginGivesToken = value != "none";
  else if (key == "create_user") parseResult(value, s.createUser.result);
  else if (key == "create_user_delay") parseDelay(value, s.createUser.delay);
  else if (key == "local_user") s.localUser = value;
  else if (key == "create_search") parseResult(value, s.createSearch);
  else if (key == "find") s.findAuto = value == "auto" || !parseResult(value, s.find.result);
  else if (key == "find_delay") parseDelay(value, s.find.delay);
  else if (key == "log") s.logPath = value;
}

// Lines that do not read are skipped: a scenario is a test's own file.
Scenario loadScenario() {
  // An unset or empty variable, or a file that cannot be opened, gives the unreachable service; a
  // readable file instead starts from the all-success defaults.
  const char* path = std::getenv("QUILLON_EOS_SCENARIO");
  if (path == nullptr || *path == '\0') return unreachableService();
  std::ifstream in(path);
  if (!in) return unreachableService();
  Scenario s;
  Lobby* lobby = nullptr;
  std::string line;
  while (std::getline(in, line)) {
    line = trim(line);
    if (line.empty() || line[0] == '#') continue;
    // Every key after a "[lobby]" line belongs to that lobby until the next one, so top-level keys
    // must come before the first lobby.
    if (line == "[lobby]") {
      s.lobbies.emplace_back();
      // Re-taken after each emplace_back, so growth of the vector never leaves it pointing at a
      // moved element.
      lobby = &s.lobbies.back();
      continue;
    }
    // Split at the first '=' only, so a value may contain '='.
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = trim(line.substr(0, eq));
    const std::string value = trim(line.substr(eq + 1));
    if (lobby != nullptr) applyLobbyKey(*lobby, key, value);
    else applyKey(s, key, value);
  }
  return s;
}

}  // namespace

// ---------------------------------------------------------------------------
// Handles and the library's state
// ---------------------------------------------------------------------------
struct EOS_ProductUserIdDetails {
  // A pointer to one of the interned entries in State::ids is what serves as a product user id,
  // and equal texts share one entry.
  std::string text;
};
// Only its address matters: the single instance in State is what Login hands out and CreateUser
// checks for.
struct EOS_ContinuanceTokenDetails {
  int unused = 0;
};
// Empty, but kept as members of the platform so each has an address that liveConnect and liveLobby
// can compare with.
struct EOS_ConnectHandle {
  int unused = 0;
};
struct EOS_LobbyHandle {
  int unused = 0;
};
struct EOS_PlatformHandle {
  EOS_ConnectHandle connect;
  EOS_LobbyHandle lobby;
  // Counted by every tick and written to the log when the platform is released.
  long ticks = 0;
};
// bucket is the only filter a search can hold; findStarted refuses a second find on the same
// search; results is filled only when a successful find settles.
struct EOS_LobbySearchHandle {
  bool hasBucket = false;
  std::string bucket;
  bool findStarted = false;
  std::vector<Lobby> results;
};
// Holds its own copy of the lobby, so it stays usable after its search is released or the lobbies
// are read again.
struct EOS_LobbyDetailsHandle {
  Lobby lobby;
};

namespace {

// A request waiting for its callback.
struct Pending {
  EOS_LobbySearchHandle* search = nullptr;  // set for a find, whose search may be released first
  // Ticks left before the request completes; kNever is never counted down.
  int remaining = 1;
  std::function<void()> settle;    // under the library's lock: what the answer changes in our state
  std::function<void()> complete;  // outside it: the launcher's callback
};

// All the library's state, one per process; every field is read and written under lock.
struct State {
  std::mutex lock;
  bool initialised = false;
  // Unreachable until EOS_Initialize loads the scenario.
  Scenario scenario = unreachableService();
  std::unique_ptr<EOS_PlatformHandle> platform;
  // A deque keeps existing elements in place on push_back, so ids already handed out keep pointing
  // at valid entries.
  std::deque<EOS_ProductUserIdDetails> ids;  // interned; valid until EOS_Shutdown
  EOS_ContinuanceTokenDetails token;
  std::vector<std::unique_ptr<Pending>> pending;
  // Searches handed out and not yet released; liveSearch checks membership here before any search
  // pointer is dereferenced.
  std::vector<EOS_LobbySearchHandle*> searches;
  // Only reported in the shutdown log line, to show what the caller left unreleased.
  long outstandingCopies = 0;  // searches, details, infos and attributes not yet released
};

// A function-local static: built on first use, with initialisation the language makes thread-safe.
State& state() {
  static State s;
  return s;
}

// Values outside the table print as "EOS_UnknownError".
const char* resultName(EOS_EResult result) {
  for (const ResultName& r : kResultNames) {
    if (r.result == result) return r.name;
  }
  return "EOS_UnknownError";
}

// One line per call, for tests that check what the launcher asked for. Secrets
// are never written: only whether they were given.
void logLine(const State& s, const std::string& line) {
  // The file is opened in append mode and closed for each line, so every line is on disk as soon
  // as the call that wrote it returns.
  if (s.scenario.logPath.empty()) return;
  if (std::FILE* f = std::fopen(s.scenario.logPath.c_str(), "a")) {
    std::fprintf(f, "%s\n", line.c_str());
    std::fclose(f);
  }
}

// Turns a null option string into "(null)" for the log.
std::string text(const char* value) { return value ? value : "(null)"; }

// Compares against the one current platform, so a handle from a released platform no longer
// matches and is ignored.
bool livePlatform(const State& s, const void* handle) { return handle != nullptr && s.platform.get() == handle; }
// The interfaces are members of the platform, so they stop being recognised once it is released.
bool liveConnect(const State& s, const void* handle) { return s.platform && handle == &s.platform->connect; }
bool liveLobby(const State& s, const void* handle) { return s.platform && handle == &s.platform->lobby; }
bool liveSearch(const State& s, const EOS_LobbySearchHandle* handle) {
  return std::find(s.searches.begin(), s.searches.end(), handle) != s.searches.end();
}

// Linear search by text: the same text always yields the same pointer, so ids can be compared by
// address.
EOS_ProductUserId intern(State& s, const std::string& id) {
  for (EOS_ProductUserIdDetails& known : s.ids) {
    if (known.text == id) return &known;
  }
  s.ids.push_back({id});
  return &s.ids.back();
}

// Compares addresses only and never dereferences id, so a pointer the library did not hand out is
// rejected without being read.
bool knownId(const State& s, const EOS_ProductUserIdDetails* id) {
  for (const EOS_ProductUserIdDetails& known : s.ids) {
    if (&known == id) return true;
  }
  return false;
}

// A delay of 0 or 1 completes on the next tick, 3 on the third tick after the call; search ties a
// find to its search, and settle changes state under the lock just before complete runs.
void schedule(State& s, int delay, std::function<void()> complete, EOS_LobbySearchHandle* search = nullptr,
              std::function<void()> settle = nullptr) {
  auto p = std::make_unique<Pending>();
  p->remaining = delay == kNever ? kNever : std::max(delay, 1);  // never inside the call itself
  p->complete = std::move(complete);
  p->settle = std::move(settle);
  p->search = search;
  s.pending.push_back(std::move(p));
}

// The lobby service changes while the launcher runs: each new search reads the
// scenario's search answers and lobbies again (the sign-in answers stay).
void refreshLobbies(State& s) {
  // Only the search answers and lobbies are taken from the fresh read; sign-in answers and the log
  // path stay as they were.
  Scenario now = loadScenario();
  s.scenario.createSearch = now.createSearch;
  s.scenario.findAuto = now.findAuto;
  s.scenario.find = now.find;
  s.scenario.lobbies = std::move(now.lobbies);
}

// A new platform meets the service as it is now: the launcher signs in again
// on a new platform after a failure (Try again), so the whole scenario is read
// again here, but for the answer EOS_Initialize already gave.
void refreshService(State& s) {
  // Everything else, including the log path, comes from the fresh read.
  Scenario now = loadScenario();
  now.initialize = s.scenario.initialize;
  s.scenario = std::move(now);
}

// A search with no bucket parameter matches every lobby.
bool matchesSearch(const Lobby& lobby, const EOS_LobbySearchHandle& search) {
  return !search.hasBucket || lobby.bucket == search.bucket;
}

// Allocated with new[] and a terminating zero; EOS_Lobby_Attribute_Release frees it with delete[].
char* copyText(const std::string& value) {
  char* copy = new char[value.size() + 1];
  std::memcpy(copy, value.c_str(), value.size() + 1);
  return copy;
}

}  // namespace

// ---------------------------------------------------------------------------
// The SDK's functions
// ---------------------------------------------------------------------------
extern "C" {

// Returns a pointer to a string literal, so the caller never frees it.
EOS_DECLARE_FUNC(const char*) EOS_EResult_ToString(EOS_EResult result) { return resultName(result); }

// A second call while initialised answers EOS_AlreadyConfigured without reading the scenario
// again.
EOS_DECLARE_FUNC(EOS_EResult) EOS_Initialize(const EOS_InitializeOptions* options) {
  State& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  if (s.initialised) {
    logLine(s, "EOS_Initialize -> EOS_AlreadyConfigured");
    return EOS_AlreadyConfigured;
  }
  // Loaded before the options are checked, so even a rejection is written to the scenario's log.
  s.scenario = loadScenario();
  if (options == nullptr || options->ProductName == nullptr || options->ProductVersion == nullptr) {
    logLine(s, "EOS_Initialize -> EOS_InvalidParameters");
    return EOS_InvalidParameters;
  }
  if (options->ApiVersion != EOS_INITIALIZE_API_LATEST) {
    logLine(s, "EOS_Initialize -> EOS_IncompatibleVersion");
    return EOS_IncompatibleVersion;
  }
  const EOS_EResult result = s.scenario.initialize;
  logLine(s, "EOS_Initialize api=" + std::to_string(options->ApiVersion) + " product=" + text(options->ProductName) +
                 " version=" + text(options->ProductVersion) +
                 " allocators=" + (options->AllocateMemoryFunction ? "set" : "none") + " -> " + resultName(result));
  // A scenario answer of already_configured also counts as initialised, so later calls go on
  // working.
  if (result == EOS_Success || result == EOS_AlreadyConfigured) s.initialised = true;
  return result;
}

// Pending callbacks are dropped and never run, and the interned ids are forgotten, so ids from
// before no longer pass knownId.
EOS_DECLARE_FUNC(EOS_EResult) EOS_Shutdown(void) {
  State& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  if (!s.initialised) return EOS_NotConfigured;
  logLine(s, "EOS_Shutdown outstanding=" + std::to_string(s.outstandingCopies) +
                 " platform=" + (s.platform ? "live" : "released"));
  s.initialised = false;
  s.platform.reset();
  s.pending.clear();
  s.ids.clear();
  return EOS_Success;
}

// At most one platform exists at a time; a second create returns null while the first is live.
EOS_DECLARE_FUNC(EOS_HPlatform) EOS_Platform_Create(const EOS_Platform_Options* o) {
  State& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  if (!s.initialised || o == nullptr || s.platform) return nullptr;
  // Read again before logging, so the log line goes to the fresh scenario's log path.
  refreshService(s);
  // The secret must be non-null and non-empty; only whether it was given is logged.
  const bool secret = o->ClientCredentials.ClientSecret && *o->ClientCredentials.ClientSecret;
  logLine(s, "EOS_Platform_Create api=" + std::to_string(o->ApiVersion) + " product_id=" + text(o->ProductId) +
                 " sandbox_id=" + text(o->SandboxId) + " deployment_id=" + text(o->DeploymentId) +
                 " client_id=" + text(o->ClientCredentials.ClientId) +
                 " client_secret=" + (secret ? "given" : "missing") + " server=" + std::to_string(o->bIsServer) +
                 " flags=" + std::to_string(o->Flags) + " cache=" + text(o->CacheDirectory) +
                 " tick_budget=" + std::to_string(o->TickBudgetInMilliseconds));
  // Any missing option, an older options version or platform=fail in the scenario returns null,
  // after the options were logged.
  if (o->ApiVersion != EOS_PLATFORM_OPTIONS_API_LATEST || !s.scenario.platformCreated || o->ProductId == nullptr ||
      o->SandboxId == nullptr || o->DeploymentId == nullptr || o->ClientCredentials.ClientId == nullptr || !secret) {
    return nullptr;
  }
  s.platform = std::make_unique<EOS_PlatformHandle>();
  return s.platform.get();
}

// Three phases: count down and collect what is due under the lock, settle it under the lock, then
// call the callbacks with the lock released.
EOS_DECLARE_FUNC(void) EOS_Platform_Tick(EOS_HPlatform handle) {
  State& s = state();
  std::vector<std::unique_ptr<Pending>> due;
  {
    std::lock_guard<std::mutex> guard(s.lock);
    if (!livePlatform(s, handle)) return;
    ++s.platform->ticks;
    for (auto it = s.pending.begin(); it != s.pending.end();) {
      Pending& p = **it;
      // Requests leave in the order they were scheduled, so callbacks due on the same tick run in
      // that order.
      if (p.remaining != kNever && --p.remaining <= 0) {
        due.push_back(std::move(*it));
        it = s.pending.erase(it);
      } else {
        ++it;
      }
    }
  }
  {
    // Every due request settles before any callback runs, so a callback that reads a search's
    // results sees them.
    std::lock_guard<std::mutex> guard(s.lock);
    for (auto& p : due) {
      if (p->settle) p->settle();
    }
  }
  // Outside the lock: a callback may call the SDK again.
  for (auto& p : due) p->complete();
}

// Waiting requests are dropped without their callbacks; ids and searches stay until shutdown or
// their own release.
EOS_DECLARE_FUNC(void) EOS_Platform_Release(EOS_HPlatform handle) {
  State& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  if (!livePlatform(s, handle)) return;
  logLine(s, "EOS_Platform_Release pending=" + std::to_string(s.pending.size()) +
                 " ticks=" + std::to_string(s.platform->ticks));
  s.pending.clear();
  s.platform.reset();
}

// Null for a handle that is not the current platform.
EOS_DECLARE_FUNC(EOS_HConnect) EOS_Platform_GetConnectInterface(EOS_HPlatform handle) {
  State& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  return livePlatform(s, handle) ? &s.platform->connect : nullptr;
}

EOS_DECLARE_FUNC(EOS_HLobby) EOS_Platform_GetLobbyInterface(EOS_HPlatform handle) {
  State& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  return livePlatform(s, handle) ? &s.platform->lobby : nullptr;
}

// ---- Connect ---------------------------------------------------------------

EOS_DECLARE_FUNC(void) EOS_Connect_CreateDeviceId(EOS_HConnect handle, const EOS_Connect_CreateDeviceIdOptions* o,
                                                  void* clientData, const EOS_Connect_OnCreateDeviceIdCallback done) {
  State& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  if (!liveConnect(s, handle) || done == nullptr) return;
  logLine(s, "EOS_Connect_CreateDeviceId api=" + std::to_string(o ? o->ApiVersion : -1) +
                 " model=" + text(o ? o->DeviceModel : nullptr));
  Step step = s.scenario.deviceId;
  if (o == nullptr || o->ApiVersion != EOS_CONNECT_CREATEDEVICEID_API_LATEST || o->DeviceModel == nullptr) {
    step = {EOS_InvalidParameters, 1};
  }
  schedule(s, step.delay, [result = step.result, clientData, done] {
    EOS_Connect_CreateDeviceIdCallbackInfo info{result, clientData};
    done(&info);
  });
}

// UserLoginInfo is optional, but when given it must be of the current version; the token's value
// is never logged.
EOS_DECLARE_FUNC(void) EOS_Connect_Login(EOS_HConnect handle, const EOS_Connect_LoginOptions* o, void* clientData,
                                         const EOS_Connect_OnLoginCallback done) {
  State& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  if (!liveConnect(s, handle) || done == nullptr) return;
  const EOS_Connect_Credentials* c = o ? o->Credentials : nullptr;
  const EOS_Connect_UserLoginInfo* u = o ? o->UserLoginInfo : nullptr;
  logLine(s, "EOS_Connect_Login api=" + std::to_string(o ? o->ApiVersion : -1) +
                 " credentials_api=" + std::to_string(c ? c->ApiVersion : -1) +
                 " type=" + std::to_string(c ? static_cast<int>(c->Type) : -1) +
                 " token=" + (c && c->Token ? "given" : "none") +
                 " login_info_api=" + std::to_string(u ? u->ApiVersion : -1) +
                 " display_name=" + text(u ? u->DisplayName : nullptr));
  Step step = s.scenario.login;
  if (o == nullptr || o->ApiVersion != EOS_CONNECT_LOGIN_API_LATEST || c == nullptr ||
      c->ApiVersion != EOS_CONNECT_CREDENTIALS_API_LATEST || c->Type != EOS_ECT_DEVICEID_ACCESS_TOKEN ||
      (u != nullptr && u->ApiVersion != EOS_CONNECT_USERLOGININFO_API_LATEST)) {
    step = {EOS_InvalidParameters, 1};
  }
  // A user id only with success and a non-empty local_user; with local_user set empty, success
  // comes with a null id.
  EOS_ProductUserId user = step.result == EOS_Success && !s.scenario.localUser.empty()
                               ? intern(s, s.scenario.localUser) : nullptr;
  // The continuance token is given only with EOS_InvalidUser, and not at all when the scenario
  // says login_token=none.
  EOS_ContinuanceToken token =
      step.result == EOS_InvalidUser && s.scenario.loginGivesToken ? &s.token : nullptr;
  schedule(s, step.delay, [result = step.result, clientData, done, user, token] {
    EOS_Connect_LoginCallbackInfo info{result, clientData, user, token};
    done(&info);
  });
}

// Accepts only the token Login handed out; any other pointer turns the answer into
// EOS_InvalidParameters after one tick.
EOS_DECLARE_FUNC(void) EOS_Connect_CreateUser(EOS_HConnect handle, const EOS_Connect_CreateUserOptions* o,
                                              void* clientData, const EOS_Connect_OnCreateUserCallback done) {
  State& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  if (!liveConnect(s, handle) || done == nullptr) return;
  logLine(s, "EOS_Connect_CreateUser api=" + std::to_string(o ? o->ApiVersion : -1) +
                 " token=" + (o && o->ContinuanceToken == &s.token ? "valid" : "invalid"));
  Step step = s.scenario.createUser;
  if (o == nullptr || o->ApiVersion != EOS_CONNECT_CREATEUSER_API_LATEST || o->ContinuanceToken != &s.token) {
    step = {EOS_InvalidParameters, 1};
  }
  EOS_ProductUserId user = step.result == EOS_Success && !s.scenario.localUser.empty()
                               ? intern(s, s.scenario.localUser) : nullptr;
  schedule(s, step.delay, [result = step.result, clientData, done, user] {
    EOS_Connect_CreateUserCallbackInfo info{result, clientData, user};
    done(&info);
  });
}

// The usual two-call size protocol: for the id "abc" a length of 3 or a null out answers
// EOS_LimitExceeded with length set to 4, the size including the terminator.
EOS_DECLARE_FUNC(EOS_EResult) EOS_ProductUserId_ToString(EOS_ProductUserId id, char* out, int32_t* length) {
  State& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  if (id == nullptr || length == nullptr || !knownId(s, id)) return EOS_InvalidParameters;
  const int32_t needed = static_cast<int32_t>(id->text.size() + 1);
  if (out == nullptr || *length < needed) {
    *length = needed;
    return EOS_LimitExceeded;
  }
  std::memcpy(out, id->text.c_str(), static_cast<size_t>(needed));
  *length = needed;
  return EOS_Success;
}

// ---- Lobby search ----------------------------------------------------------

EOS_DECLARE_FUNC(EOS_EResult) EOS_Lobby_CreateLobbySearch(EOS_HLobby handle,
                                                          const EOS_Lobby_CreateLobbySearchOptions* o,
                                                          EOS_HLobbySearch* out) {
  // Reads the lobbies and search answers again every time a search is created. The MaxResults
  // check comes last, so it wins over a version mismatch.
  State& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  if (!liveLobby(s, handle) || o == nullptr || out == nullptr) return EOS_InvalidParameters;
  refreshLobbies(s);
  EOS_EResult result = s.scenario.createSearch;
  if (o->ApiVersion != EOS_LOBBY_CREATELOBBYSEARCH_API_LATEST) result = EOS_IncompatibleVersion;
  if (o->MaxResults < 1 || o->MaxResults > 200) result = EOS_InvalidParameters;
  logLine(s, "EOS_Lobby_CreateLobbySearch api=" + std::to_string(o->ApiVersion) +
                 " max_results=" + std::to_string(o->MaxResults) + " -> " + resultName(result));
  *out = nullptr;
  if (result != EOS_Success) return result;
  auto* search = new EOS_LobbySearchHandle;
  s.searches.push_back(search);
  // Counted until EOS_LobbySearch_Release.
  ++s.outstandingCopies;
  *out = search;
  return EOS_Success;
}

// Only an equality test on the "bucket" key with text accepted; a second call replaces the bucket
// set by the first.
EOS_DECLARE_FUNC(EOS_EResult) EOS_LobbySearch_SetParameter(EOS_HLobbySearch handle,
                                                           const EOS_LobbySearch_SetParameterOptions* o) {
  State& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  if (!liveSearch(s, handle) || o == nullptr || o->Parameter == nullptr) return EOS_InvalidParameters;
  const EOS_Lobby_AttributeData& p = *o->Parameter;
  // Type and pointer both checked, so the log never reads a null text.
  const bool isString = p.ValueType == EOS_AT_STRING && p.Value.AsUtf8 != nullptr;
  logLine(s, "EOS_LobbySearch_SetParameter api=" + std::to_string(o->ApiVersion) +
                 " attribute_api=" + std::to_string(p.ApiVersion) + " key=" + text(p.Key) +
                 " type=" + std::to_string(static_cast<int>(p.ValueType)) +
                 " value=" + (isString ? p.Value.AsUtf8 : "(not text)") +
                 " op=" + std::to_string(static_cast<int>(o->ComparisonOp)));
  if (o->ApiVersion != EOS_LOBBYSEARCH_SETPARAMETER_API_LATEST || p.ApiVersion != EOS_LOBBY_ATTRIBUTEDATA_API_LATEST) {
    return EOS_IncompatibleVersion;
  }
  if (p.Key == nullptr || std::strcmp(p.Key, "bucket") != 0 || !isString || o->ComparisonOp != EOS_CO_EQUAL) {
    return EOS_InvalidParameters;
  }
  handle->hasBucket = true;
  handle->bucket = p.Value.AsUtf8;
  return EOS_Success;
}

// The matching lobbies are picked from the current scenario at call time, but stored in the search
// only when the answer settles on its due tick.
EOS_DECLARE_FUNC(void) EOS_LobbySearch_Find(EOS_HLobbySearch handle, const EOS_LobbySearch_FindOptions* o,
                                            void* clientData, const EOS_LobbySearch_OnFindCallback done) {
  State& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  if (!liveSearch(s, handle) || done == nullptr || !s.platform) return;
  logLine(s, "EOS_LobbySearch_Find api=" + std::to_string(o ? o->ApiVersion : -1) + " user=" +
                 (o && knownId(s, o->LocalUserId) ? o->LocalUserId->text : std::string("(unknown)")));
  EOS_EResult result = EOS_Success;
  std::vector<Lobby> found;
  if (o == nullptr || o->ApiVersion != EOS_LOBBYSEARCH_FIND_API_LATEST || !knownId(s, o->LocalUserId) ||
      handle->findStarted) {
    result = EOS_InvalidParameters;
  } else {
    for (const Lobby& lobby : s.scenario.lobbies) {
      if (matchesSearch(lobby, *handle)) found.push_back(lobby);
    }
    // Automatic answer: no matching lobby gives EOS_NotFound, one or more EOS_Success. With
    // find=access_denied the answer is that error whatever matches, and results stay empty because
    // only success stores them.
    result = s.scenario.findAuto ? (found.empty() ? EOS_NotFound : EOS_Success) : s.scenario.find.result;
  }
  // Set even for a refused find, so no later find on this search is accepted.
  handle->findStarted = true;
  schedule(
      s, result == EOS_InvalidParameters ? 1 : s.scenario.find.delay,
      [result, clientData, done] {
        EOS_LobbySearch_FindCallbackInfo info{result, clientData};
        done(&info);
      },
      handle,
      [result, handle, found = std::move(found)]() mutable {
        // Runs under the library's lock during the tick; EOS_LobbySearch_Release removes this
        // request first, so it never writes into a deleted search.
        if (result == EOS_Success) handle->results = std::move(found);
      });
}

// 0 before a find has settled, after a failed find, or for a search that is not live.
EOS_DECLARE_FUNC(uint32_t) EOS_LobbySearch_GetSearchResultCount(
    EOS_HLobbySearch handle, const EOS_LobbySearch_GetSearchResultCountOptions* o) {
  State& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  if (!liveSearch(s, handle) || o == nullptr || o->ApiVersion != EOS_LOBBYSEARCH_GETSEARCHRESULTCOUNT_API_LATEST) {
    return 0;
  }
  return static_cast<uint32_t>(handle->results.size());
}

// out is cleared before any check, so every failure leaves it null.
EOS_DECLARE_FUNC(EOS_EResult) EOS_LobbySearch_CopySearchResultByIndex(
    EOS_HLobbySearch handle, const EOS_LobbySearch_CopySearchResultByIndexOptions* o, EOS_HLobbyDetails* out) {
  State& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  if (out != nullptr) *out = nullptr;
  if (!liveSearch(s, handle) || o == nullptr || out == nullptr) return EOS_InvalidParameters;
  if (o->ApiVersion != EOS_LOBBYSEARCH_COPYSEARCHRESULTBYINDEX_API_LATEST) return EOS_IncompatibleVersion;
  // LobbyIndex is unsigned, so a single comparison also rejects huge values.
  if (o->LobbyIndex >= handle->results.size()) return EOS_NotFound;
  const Lobby& lobby = handle->results[o->LobbyIndex];
  if (lobby.detailsFail) return EOS_UnexpectedError;
  *out = new EOS_LobbyDetailsHandle{lobby};
  ++s.outstandingCopies;
  return EOS_Success;
}

// A handle not in the list is ignored, so releasing twice does nothing the second time.
EOS_DECLARE_FUNC(void) EOS_LobbySearch_Release(EOS_HLobbySearch handle) {
  State& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  const auto it = std::find(s.searches.begin(), s.searches.end(), handle);
  if (it == s.searches.end()) return;
  s.searches.erase(it);
  // A find still waiting for its answer is dropped with its search.
  s.pending.erase(std::remove_if(s.pending.begin(), s.pending.end(),
                                 [handle](const std::unique_ptr<Pending>& p) { return p->search == handle; }),
                  s.pending.end());
  // Logged only for searches that were live.
  logLine(s, "EOS_LobbySearch_Release");
  --s.outstandingCopies;
  delete handle;
}

// ---- Lobby details ---------------------------------------------------------

EOS_DECLARE_FUNC(EOS_EResult) EOS_LobbyDetails_CopyInfo(EOS_HLobbyDetails handle,
                                                        const EOS_LobbyDetails_CopyInfoOptions* o,
                                                        EOS_LobbyDetails_Info** out) {
  // Only null handles are refused; details handles are not tracked in a list like searches.
  State& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  if (out != nullptr) *out = nullptr;
  if (handle == nullptr || o == nullptr || out == nullptr) return EOS_InvalidParameters;
  if (o->ApiVersion != EOS_LOBBYDETAILS_COPYINFO_API_LATEST) return EOS_IncompatibleVersion;
  if (handle->lobby.infoFail) return EOS_UnexpectedError;
  auto* info = new EOS_LobbyDetails_Info{};
  info->ApiVersion = EOS_LOBBYDETAILS_INFO_API_LATEST;
  // Interned, so the owner id works with EOS_ProductUserId_ToString until shutdown.
  info->LobbyOwnerUserId = handle->lobby.owner ? intern(s, *handle->lobby.owner) : nullptr;
  info->AvailableSlots = handle->lobby.slots;
  ++s.outstandingCopies;
  *out = info;
  return EOS_Success;
}

// Null is ignored; otherwise the count of copies drops by one.
EOS_DECLARE_FUNC(void) EOS_LobbyDetails_Info_Release(EOS_LobbyDetails_Info* info) {
  if (info == nullptr) return;
  State& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  --s.outstandingCopies;
  delete info;
}

// Returns the first attribute whose key matches; the key and a string value are fresh copies owned
// by the returned attribute.
EOS_DECLARE_FUNC(EOS_EResult) EOS_LobbyDetails_CopyAttributeByKey(
    EOS_HLobbyDetails handle, const EOS_LobbyDetails_CopyAttributeByKeyOptions* o, EOS_Lobby_Attribute** out) {
  State& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  if (out != nullptr) *out = nullptr;
  if (handle == nullptr || o == nullptr || out == nullptr || o->AttrKey == nullptr) return EOS_InvalidParameters;
  if (o->ApiVersion != EOS_LOBBYDETAILS_COPYATTRIBUTEBYKEY_API_LATEST) return EOS_IncompatibleVersion;
  for (const Attribute& a : handle->lobby.attributes) {
    if (a.key != o->AttrKey) continue;
    auto* data = new EOS_Lobby_AttributeData{};
    data->ApiVersion = EOS_LOBBY_ATTRIBUTEDATA_API_LATEST;
    data->Key = copyText(a.key);
    data->ValueType = a.type;
    // Only the union member that matches the type is written.
    if (a.type == EOS_AT_STRING) data->Value.AsUtf8 = copyText(a.asText);
    else if (a.type == EOS_AT_INT64) data->Value.AsInt64 = a.asInt64;
    else data->Value.AsDouble = a.asDouble;
    *out = new EOS_Lobby_Attribute{EOS_LOBBY_ATTRIBUTE_API_LATEST, data};
    ++s.outstandingCopies;
    return EOS_Success;
  }
  return EOS_NotFound;
}

// Frees the key, and the text only for a string attribute, since otherwise the union holds a
// number and not a pointer.
EOS_DECLARE_FUNC(void) EOS_Lobby_Attribute_Release(EOS_Lobby_Attribute* attribute) {
  if (attribute == nullptr) return;
  State& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  if (EOS_Lobby_AttributeData* data = attribute->Data) {
    delete[] data->Key;
    if (data->ValueType == EOS_AT_STRING) delete[] data->Value.AsUtf8;
    delete data;
  }
  --s.outstandingCopies;
  delete attribute;
}

// Null is ignored; the handle's lobby copy is freed with it.
EOS_DECLARE_FUNC(void) EOS_LobbyDetails_Release(EOS_HLobbyDetails handle) {
  if (handle == nullptr) return;
  State& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  --s.outstandingCopies;
  delete handle;
}

}  // extern "C"
