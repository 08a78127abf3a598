// The launcher's own sign-in to the online services, independent of the game:
// SDK start, a platform from the IDs in eos.ini, an anonymous device-ID login
// (creating the user the first time), and the lobby interface for the search.
// Everything here runs on the LAN worker thread.
#pragma once

#include <string>

#include "coop/lan_state.h"

namespace launcher {

// Ticks the SDK every 5 ms until the completion record says done (true), or
// until a stop request ends the wait (false).
bool waitForEosCompletion(LanWorker& worker);

// A sign-in's outcome: signed in, or the text that says why not. A stop
// request ends a sign-in with no text: there is nothing to show.
struct SignIn {
  bool signedIn = false;
  std::string failure;

  explicit operator bool() const { return signedIn; }
};

// The whole sign-in with the worker's eos.ini. Signed in with the platform,
// the interfaces and the local product user id set; otherwise the platform is
// released and the failure comes back for the worker to post. The SDK stays
// started after a failure: it cannot be started again once shut down, and a
// later sign-in (Try again) needs it. Posts nothing itself.
SignIn signInToEos(LanWorker& worker);

// Releases the platform (when there is one) and clears the handles.
void releaseEosPlatform(EosContext& eos);
// Releases the platform and shuts the SDK down when it was started.
void shutDownEos(EosContext& eos);

// Clears the completion record and points the completion callbacks at it;
// called on the worker thread just before each request is issued.
void expectEosCompletion(LanWorker& worker);
// The lobby search's completion callback (the sign-in's own are private).
void onEosLobbyFind(const EOS_LobbySearch_FindCallbackInfo* info);

// Sleeps for `ms`, ended early by a stop request; an interrupted wait sleeps on
// for the time left.
void lanSleep(LanWorker& worker, int ms);

}  // namespace launcher
