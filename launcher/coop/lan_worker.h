// The LAN lobby browser's background side: one worker thread per launcher run
// that signs in, searches the lobbies of our bucket when asked, and keeps the
// games hosted on this PC's own networks. The UI thread starts it, asks for
// refreshes, reads its status and list, and stops it at exit.
//
// Lobby names, codes and owner ids come from other players' games: they are
// only ever shown as plain text or handed to the game as one environment
// value each (see applyJoinSettings).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "coop/lan_state.h"
#include "coop/networks.h"

namespace launcher {

struct LauncherSettings;

// Starts the worker with this eos.ini unless one was started before in this
// run. When no thread can be had the status line says so (an error).
void startLanWorker(const std::filesystem::path& eosIni, LanWorker& worker);
// Asks for a new search. After a thread that could not be created, or a
// sign-in that failed, starts the worker again instead.
void requestLanRefresh(LanWorker& worker);
// After a failed sign-in: signs in again on a new run of the worker.
void retryLanSignIn(LanWorker& worker);
// The last run ended on a failed sign-in (its text is the status line).
bool lanSignInFailed(LanWorker& worker);
// Signing in, searching, or a refresh asked for and not yet taken.
bool isLanBusy(LanWorker& worker);
// Asks the worker to end and, when one was started, waits until it has.
void stopLanWorker(LanWorker& worker);
std::vector<LobbyInfo> copyLobbyList(LanWorker& worker);

// One search, on the worker thread after a successful sign-in.
void searchLanLobbies(LanWorker& worker);

// The attribute's text when it is a string. A 64-bit integer goes to
// `integer` when one is given (the text is then empty); anything else, or a
// failed copy, gives empty text. The copy is always released.
std::string readLobbyAttribute(EOS_HLobbyDetails details, const char* key, int64_t* integer = nullptr);

// ---------------------------------------------------------------------------
// The rules of the list, apart from the SDK
// ---------------------------------------------------------------------------

// What one search result says, as read from the SDK.
struct LobbyFacts {
  std::string ownerId;  // empty when the lobby has no owner or the id cannot be read
  uint32_t availableSlots = 0;
  std::string name;
  std::string code;
  int64_t list = 1;   // "LIST"; 0 hides the lobby
  int64_t delay = 3;  // "DELAY" before clamping
  std::string lan;    // "LAN", this host's networks in text form
};

// The listed game for one result, or false when it is not shown: not this PC's
// and without an owner, without a free slot, hidden by "LIST", or not on one of
// `own` networks. This PC's own lobby counts as on the network.
bool lobbyFromFacts(const LobbyFacts& facts, const std::string& localUserId, const std::vector<PrivateNetwork>& own,
                    LobbyInfo& lobby);

int clampLobbyDelay(int64_t delay);  // 1..10

// What Join passes as the join code: the lobby's code as "XXXX-XXXX" when it
// has exactly 8 characters, otherwise the host's product user id.
std::string joinCodeOf(const LobbyInfo& lobby);

// Join's settings: join mode, that code and the host's input delay.
void applyJoinSettings(LauncherSettings& settings, const LobbyInfo& lobby);

// "No one on your network is hosting right now.", "1 game on your network.", "n games ...".
std::string lobbyCountText(size_t count);

}  // namespace launcher
