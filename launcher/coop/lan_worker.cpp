// The LAN worker thread and its lobby search.
#include "coop/lan_worker.h"

#include <climits>
#include <cstring>
#include <system_error>

#include "common/frame_wake.h"
#include "coop/eos_sign_in.h"
#include "coop/join_code.h"
#include "settings/settings.h"
#include "base/translate.h"

namespace launcher {

namespace {

constexpr int kIdleTickMs = 50;
constexpr uint32_t kMaxResults = 100;
constexpr const char* kBucket = "qln:v1";

constexpr const char* kNoHomeNetwork =
    N_("This PC isn't on a home network (no 10.x, 172.16-31.x or 192.168.x address).");

// The id as text; empty when there is none or it does not fit 32 characters.
std::string productUserIdText(EOS_ProductUserId id) {
  if (id == nullptr) return {};
  char buffer[33] = {};
  int32_t length = static_cast<int32_t>(sizeof buffer);
  if (EOS_ProductUserId_ToString(id, buffer, &length) != EOS_Success) return {};
  buffer[sizeof buffer - 1] = '\0';
  return buffer;
}

void runWorker(LanWorker& worker) {
  setLanStatus(tr("Signing in to Epic Online Services..."), false, worker);
  const SignIn signIn = signInToEos(worker);
  if (!signIn) {
    if (!signIn.failure.empty()) setLanStatus(signIn.failure, true, worker);
    // The SDK stays started for the next attempt; stopLanWorker shuts it down.
    worker.signInFailed = !worker.stop;
    worker.busy = false;
    wakeFrameLoop();  // Refresh is no longer greyed out
    return;
  }
  worker.refreshRequested = true;  // the first search starts at once
  while (!worker.stop) {
    // Busy goes up before the request is taken, so the UI never sees both
    // flags down between a press of Refresh and the search it asked for.
    if (worker.refreshRequested.load()) {
      worker.busy = true;
      if (worker.refreshRequested.exchange(false)) searchLanLobbies(worker);
    }
    // Only the end of a search is news; the idle ticks wake nobody.
    if (worker.busy.exchange(false)) wakeFrameLoop();
    EOS_Platform_Tick(worker.eos.platform);
    lanSleep(worker, kIdleTickMs);
  }
  worker.busy = false;
  shutDownEos(worker.eos);
}

EOS_HLobbySearch createSearch(LanWorker& worker, EOS_EResult& result) {
  EOS_Lobby_CreateLobbySearchOptions options{};
  options.ApiVersion = EOS_LOBBY_CREATELOBBYSEARCH_API_LATEST;
  options.MaxResults = kMaxResults;
  EOS_HLobbySearch search = nullptr;
  result = EOS_Lobby_CreateLobbySearch(worker.eos.lobby, &options, &search);
  if (result != EOS_Success && search != nullptr) {
    EOS_LobbySearch_Release(search);
    search = nullptr;
  }
  return search;
}

void limitToOurBucket(EOS_HLobbySearch search) {
  EOS_Lobby_AttributeData bucket{};
  bucket.ApiVersion = EOS_LOBBY_ATTRIBUTEDATA_API_LATEST;
  bucket.Key = "bucket";
  bucket.Value.AsUtf8 = kBucket;
  bucket.ValueType = EOS_AT_STRING;
  EOS_LobbySearch_SetParameterOptions options{};
  options.ApiVersion = EOS_LOBBYSEARCH_SETPARAMETER_API_LATEST;
  options.Parameter = &bucket;
  options.ComparisonOp = EOS_CO_EQUAL;
  EOS_LobbySearch_SetParameter(search, &options);  // the answer changes nothing we do
}

// The listed game of result `index`, or false when it is skipped or not shown.
bool readResult(EOS_HLobbySearch search, uint32_t index, const std::string& localId,
                const std::vector<PrivateNetwork>& own, LobbyInfo& lobby) {
  EOS_LobbySearch_CopySearchResultByIndexOptions copy{};
  copy.ApiVersion = EOS_LOBBYSEARCH_COPYSEARCHRESULTBYINDEX_API_LATEST;
  copy.LobbyIndex = index;
  EOS_HLobbyDetails details = nullptr;
  if (EOS_LobbySearch_CopySearchResultByIndex(search, &copy, &details) != EOS_Success || details == nullptr) {
    if (details != nullptr) EOS_LobbyDetails_Release(details);
    return false;
  }
  EOS_LobbyDetails_CopyInfoOptions infoOptions{};
  infoOptions.ApiVersion = EOS_LOBBYDETAILS_COPYINFO_API_LATEST;
  EOS_LobbyDetails_Info* info = nullptr;
  if (EOS_LobbyDetails_CopyInfo(details, &infoOptions, &info) != EOS_Success || info == nullptr) {
    if (info != nullptr) EOS_LobbyDetails_Info_Release(info);
    EOS_LobbyDetails_Release(details);
    return false;
  }
  LobbyFacts facts;
  facts.ownerId = productUserIdText(info->LobbyOwnerUserId);
  facts.availableSlots = info->AvailableSlots;
  facts.name = readLobbyAttribute(details, "NAME");
  facts.code = readLobbyAttribute(details, "CODE");
  readLobbyAttribute(details, "LIST", &facts.list);
  readLobbyAttribute(details, "DELAY", &facts.delay);
  // Our own lobby is on our network whatever it publishes; only others' are read.
  if (localId.empty() || localId != facts.ownerId) facts.lan = readLobbyAttribute(details, "LAN");
  const bool listed = lobbyFromFacts(facts, localId, own, lobby);
  EOS_LobbyDetails_Info_Release(info);
  EOS_LobbyDetails_Release(details);
  return listed;
}

// Starts the find and waits; false when a stop request ended the wait.
bool findLobbies(LanWorker& worker, EOS_HLobbySearch search) {
  EOS_LobbySearch_FindOptions options{};
  options.ApiVersion = EOS_LOBBYSEARCH_FIND_API_LATEST;
  options.LocalUserId = worker.eos.localUserId;
  expectEosCompletion(worker);
  EOS_LobbySearch_Find(search, &options, nullptr, onEosLobbyFind);
  return waitForEosCompletion(worker);
}

}  // namespace

// ---------------------------------------------------------------------------
// The UI thread's side
// ---------------------------------------------------------------------------
LanWorker::~LanWorker() {
  if (thread.joinable()) stopLanWorker(*this);
}

void setLanStatus(const std::string& text, bool isError, LanWorker& worker) {
  {
    std::lock_guard<std::mutex> guard(worker.lock);
    worker.statusText = text;
    worker.statusIsError = isError;
  }
  wakeFrameLoop();
}

std::string lanStatusText(LanWorker& worker) {
  std::lock_guard<std::mutex> guard(worker.lock);
  // The first status is the record's own English; the worker's are translated already.
  return tr(worker.statusText.c_str());
}

bool lanStatusIsError(LanWorker& worker) {
  std::lock_guard<std::mutex> guard(worker.lock);
  return worker.statusIsError;
}

// Without a thread (too many processes, no memory) the status line says so and
// the launcher goes on; Refresh tries again (requestLanRefresh).
void startLanWorker(const std::filesystem::path& eosIni, LanWorker& worker) {
  if (worker.started) return;
  worker.started = true;
  worker.eosIni = eosIni;
  worker.busy = true;
  try {
    worker.thread = std::thread(runWorker, std::ref(worker));
    worker.threadFailed = false;
  } catch (const std::system_error& e) {
    worker.threadFailed = true;
    worker.refreshRequested = false;
    worker.busy = false;
    setLanStatus(trf("The search for games could not start: %s. Press Refresh to try again.",
                     std::strerror(e.code().value())),
                 true, worker);
  }
}

void requestLanRefresh(LanWorker& worker) {
  if (worker.threadFailed) {
    worker.started = false;
    startLanWorker(worker.eosIni, worker);
    return;
  }
  if (worker.signInFailed.load()) {
    retryLanSignIn(worker);
    return;
  }
  worker.refreshRequested = true;
}

// The run that failed has ended or is about to (signInFailed is its last
// write), so the join is short. The SDK it started is still up and the new
// run goes on with it.
void retryLanSignIn(LanWorker& worker) {
  if (!worker.signInFailed.load() || worker.stop.load()) return;
  if (worker.thread.joinable()) worker.thread.join();
  worker.signInFailed = false;
  worker.started = false;
  startLanWorker(worker.eosIni, worker);
}

bool lanSignInFailed(LanWorker& worker) { return worker.signInFailed.load(); }

bool isLanBusy(LanWorker& worker) { return worker.busy.load() || worker.refreshRequested.load(); }

void stopLanWorker(LanWorker& worker) {
  {
    // Set under the lock so a worker about to sleep cannot miss the wake-up.
    std::lock_guard<std::mutex> guard(worker.lock);
    worker.stop = true;
  }
  worker.wake.notify_all();
  if (worker.thread.joinable()) worker.thread.join();
  // A run that ended on a failed sign-in left the SDK started.
  shutDownEos(worker.eos);
}

std::vector<LobbyInfo> copyLobbyList(LanWorker& worker) {
  std::lock_guard<std::mutex> guard(worker.lock);
  return worker.lobbies;
}

// ---------------------------------------------------------------------------
// The search, on the worker thread
// ---------------------------------------------------------------------------
void searchLanLobbies(LanWorker& worker) {
  setLanStatus(tr("Looking for games on your network..."), false, worker);
  const std::vector<PrivateNetwork> own = worker.ownNetworks ? worker.ownNetworks() : listPrivateNetworks();
  if (own.empty()) {
    setLanStatus(tr(kNoHomeNetwork), true, worker);
    return;
  }
  EOS_EResult created = EOS_Success;
  EOS_HLobbySearch search = createSearch(worker, created);
  if (search == nullptr) {
    // TRANSLATORS: %s is the online services' own name of the result (in English).
    setLanStatus(trf("Lobby search failed: %s.", EOS_EResult_ToString(created)), true, worker);
    return;
  }
  limitToOurBucket(search);
  if (!findLobbies(worker, search)) {  // stopped: the list and the status stay as they are
    EOS_LobbySearch_Release(search);
    return;
  }
  const EOS_EResult found = worker.eos.completion.resultCode;
  if (found != EOS_Success && found != EOS_NotFound) {
    EOS_LobbySearch_Release(search);
    setLanStatus(trf("Lobby search failed: %s. Lobbies must be allowed in the client policy on the Epic Dev Portal.",
                     EOS_EResult_ToString(found)),
                 true, worker);
    return;
  }
  std::vector<LobbyInfo> lobbies;
  if (found == EOS_Success) {
    const std::string localId = productUserIdText(worker.eos.localUserId);
    EOS_LobbySearch_GetSearchResultCountOptions countOptions{};
    countOptions.ApiVersion = EOS_LOBBYSEARCH_GETSEARCHRESULTCOUNT_API_LATEST;
    const uint32_t count = EOS_LobbySearch_GetSearchResultCount(search, &countOptions);
    for (uint32_t i = 0; i < count; ++i) {
      LobbyInfo lobby;
      if (readResult(search, i, localId, own, lobby)) lobbies.push_back(std::move(lobby));
    }
  }
  EOS_LobbySearch_Release(search);
  const size_t listed = lobbies.size();
  {
    std::lock_guard<std::mutex> guard(worker.lock);
    worker.lobbies = std::move(lobbies);
  }
  setLanStatus(lobbyCountText(listed), false, worker);
}

std::string readLobbyAttribute(EOS_HLobbyDetails details, const char* key, int64_t* integer) {
  EOS_LobbyDetails_CopyAttributeByKeyOptions options{};
  options.ApiVersion = EOS_LOBBYDETAILS_COPYATTRIBUTEBYKEY_API_LATEST;
  options.AttrKey = key;
  EOS_Lobby_Attribute* attribute = nullptr;
  std::string text;
  if (EOS_LobbyDetails_CopyAttributeByKey(details, &options, &attribute) == EOS_Success && attribute != nullptr &&
      attribute->Data != nullptr) {
    const EOS_Lobby_AttributeData& data = *attribute->Data;
    if (data.ValueType == EOS_AT_STRING && data.Value.AsUtf8 != nullptr) text = data.Value.AsUtf8;
    else if (data.ValueType == EOS_AT_INT64 && integer != nullptr) *integer = data.Value.AsInt64;
  }
  if (attribute != nullptr) EOS_Lobby_Attribute_Release(attribute);
  return text;
}

// ---------------------------------------------------------------------------
// The rules of the list
// ---------------------------------------------------------------------------
bool lobbyFromFacts(const LobbyFacts& facts, const std::string& localUserId, const std::vector<PrivateNetwork>& own,
                    LobbyInfo& lobby) {
  const bool thisPc = !localUserId.empty() && localUserId == facts.ownerId;
  bool onThisNetwork = thisPc;
  if (!thisPc) {
    if (facts.ownerId.empty()) return false;
    onThisNetwork = sharesNetwork(parseNetworkList(facts.lan), own);
  }
  if (facts.availableSlots < 1 || facts.list == 0 || !onThisNetwork) return false;
  lobby.ownerId = facts.ownerId;
  lobby.code = facts.code;
  lobby.name = facts.name.empty() ? "Player" : facts.name;
  lobby.delay = clampLobbyDelay(facts.delay);
  lobby.availableSlots = facts.availableSlots > INT_MAX ? INT_MAX : static_cast<int>(facts.availableSlots);
  lobby.isThisPc = thisPc;
  return true;
}

int clampLobbyDelay(int64_t delay) { return delay < 1 ? 1 : delay > 10 ? 10 : static_cast<int>(delay); }

std::string joinCodeOf(const LobbyInfo& lobby) {
  return lobby.code.size() == 8 ? formatJoinCode(lobby.code, true) : lobby.ownerId;
}

void applyJoinSettings(LauncherSettings& settings, const LobbyInfo& lobby) {
  settings.net_mode = kNetJoin;
  settings.net_code = joinCodeOf(lobby);
  settings.net_delay = lobby.delay;
}

std::string lobbyCountText(size_t count) {
  if (count == 0) return tr("No one on your network is hosting right now.");
  return trn("%lu game on your network.", "%lu games on your network.", static_cast<unsigned long>(count),
             static_cast<unsigned long>(count));

}

}  // namespace launcher
