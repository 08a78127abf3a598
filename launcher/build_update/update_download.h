// The update download and the hand-off: the setup program is fetched into a
// private folder, checked (size, and the SHA-256 digest when the release gives
// one), made executable, started detached, and the launcher quits.
#pragma once

#include <filesystem>
#include <string>

struct LauncherState;
struct UpdateInfo;

inline constexpr const char* kIncompleteDownload = "The download is incomplete. Try again.";

// The file name of a download URL: everything after its last "/".
std::string downloadFileName(const std::string& url);

// Where the setup is written while it downloads: beside downloadTarget, under
// a name that is not the target's, so nothing can start a half file.
std::filesystem::path partialDownloadFile(const std::filesystem::path& target);

// The frame loop's part of the Update button: a private folder for the
// download, downloadTarget in it, the error cleared, the state Downloading.
// When no private folder can be made the state stays Available with the error
// set, and false is returned.
bool prepareUpdateDownload(UpdateInfo& info);

// The Update button: prepareUpdateDownload, then the download thread.
void beginUpdateDownload(UpdateInfo& info);

// The download thread's work, on the calling thread.
void runUpdateDownload(UpdateInfo& info);

// Starts runUpdateDownload for the process's UpdateInfo on a detached thread.
void startUpdateDownload();

// At the start of a frame with the state Downloaded: starts the setup, then
// asks the loop to quit; when it cannot start, the status says why and the
// state returns to Available.
void handOffUpdate(LauncherState& state, UpdateInfo& info);
