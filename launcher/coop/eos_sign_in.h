// The launcher's own sign-in to the online services, independent of the game:
// SDK start, a platform from the IDs in eos.ini, an anonymous device-ID login
// (creating the user the first time), and the lobby interface for the search.
// Everything here runs on the LAN worker thread.
#pragma once

#include "coop/lan_state.h"

// Ticks the SDK every 5 ms until the completion record says done (true), or
// until a stop request ends the wait (false).
bool waitForEosCompletion(LanWorker& worker);

// The whole sign-in with the worker's eos.ini. True with the platform, the
// interfaces and the local product user id set; false after posting the
// failure (a stop request posts nothing), with the SDK shut down except when
// it never started.
bool signInToEos(LanWorker& worker);

// Releases the platform (when there is one), clears the handle and shuts the SDK down.
void shutDownEos(EosContext& eos);

// Clears the completion record and points the completion callbacks at it;
// called on the worker thread just before each request is issued.
void expectEosCompletion(LanWorker& worker);
// The lobby search's completion callback (the sign-in's own are private).
void onEosLobbyFind(const EOS_LobbySearch_FindCallbackInfo* info);

// Sleeps for `ms`, ended early by a stop request; an interrupted wait sleeps on
// for the time left.
void lanSleep(LanWorker& worker, int ms);
