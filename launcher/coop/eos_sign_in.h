// The launcher's own sign-in to the online services, independent of the game:
// SDK start, a platform from the IDs in eos.ini, an anonymous device-ID login
// (creating the user the first time), and the lobby interface for the search.
// Everything here runs on the LAN worker thread.
#pragma once

#include "coop/lan_state.h"

namespace launcher {

// Ticks the SDK every 5 ms until the completion record says done (true), or
// until a stop request ends the wait (false).
bool waitForEosCompletion(LanWorker& worker);

// The whole sign-in with the worker's eos.ini. True with the platform, the
// interfaces and the local product user id set; false after posting the
// failure (a stop request posts nothing), with the platform released. The SDK
// stays started after a failure: it cannot be started again once shut down,
// and a later sign-in (Try again) needs it.
bool signInToEos(LanWorker& worker);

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
