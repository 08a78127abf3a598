// The update download and the hand-off: the setup program is fetched into a
// private folder, checked (size, the SHA-256 digest when the release gives
// one, and its signature by the release key), made executable, started
// detached in the launcher folder, and the launcher quits. The player may
// cancel the download until the setup starts.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "base/translate.h"  // Required for: N_
#include "build_update/http_fetch.h"

namespace launcher {

struct LauncherState;
struct UpdateInfo;

// Why a finished download is not started: it is shorter or longer than the
// release announced (a retry may help), its SHA-256 digest is not the one the
// release announced (a retry fetches the same wrong file), or the release gives
// a digest of a kind we cannot check. (English here; stored translated.)
inline constexpr const char* kIncompleteDownload = N_("The download is incomplete. Try again.");
inline constexpr const char* kWrongDigestDownload =
    N_("The downloaded file is not the one the release announced (its SHA-256 digest differs). It was not started.");
inline constexpr const char* kUncheckableDownload =
    N_("The release gives a digest the launcher cannot check. The download was not started.");

// Why a setup that is what the release announced is still not started: its
// signature is missing, made with another key, or does not fit the file; or
// the signature could not be fetched (the text then names its address).
inline constexpr const char* kUnsignedDownload =
    N_("The download is not signed by Quillon's release key. It was not started.");
// TRANSLATORS: %s is the address of the signature.
inline constexpr const char* kSignatureNotFetched =
    N_("The download was not started: its signature could not be fetched from %s");

// A signature file is a few hundred bytes; a reply larger than this is none.
inline constexpr uint64_t kSignatureMaxBytes = 64 * 1024;

// What the setup finds in its environment: the launcher folder it updates.
inline constexpr const char* kUpdateFolderVariable = "QUILLON_UPDATE_FOLDER";

// Each download gets a folder of its own in the system temporary folder: this
// prefix and the six characters mkdtemp adds.
inline constexpr const char* kUpdateFolderPrefix = "quillon-update-";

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
void beginUpdateDownload(const std::shared_ptr<UpdateInfo>& info);

// The download thread's work, on the calling thread. After the setup, its
// signature (signatureUrl) is fetched into memory and checked against
// releaseKey; without a good one the setup is not kept. A failed or cancelled
// attempt removes its private folder with whatever the tool left in it; a
// cancelled one then publishes Available with no error.
void runUpdateDownload(UpdateInfo& info, const FetchLimits& limits = {});

// Starts runUpdateDownload on a detached thread, which keeps the record alive
// until it ends. When no thread can be made the download has failed: its folder is removed,
// downloadError says "Cannot start the download: " and why, and the state is
// Available again.
void startUpdateDownload(const std::shared_ptr<UpdateInfo>& info);

// Start-up: removes the private download folders that earlier runs left in
// tempFolder (a setup that was started keeps its folder) once they are older
// than maxAge. Only folders named as ours and owned by this user go, and no
// link is followed: a link named like one of ours stays, and so does what any
// link inside points to. Returns how many folders were removed.
int removeStaleUpdateFolders(const std::filesystem::path& tempFolder,
                             std::chrono::seconds maxAge = std::chrono::hours(24));

// The same for the folders a fetch into memory left (kFetchFolderPrefix),
// when a launcher was killed during a fetch: a fetch lasts seconds, so an hour
// leaves alone only those of a fetch still running in another launcher.
int removeStaleFetchFolders(const std::filesystem::path& tempFolder,
                            std::chrono::seconds maxAge = std::chrono::hours(1));

// Cancel beside the download bar: asks the download to stop. The worker stops
// the tool, removes the partial file and its folder and returns the update to
// Available without an error; a download already complete is not started.
// Does nothing unless the update is Downloading or Downloaded.
void cancelUpdateDownload(UpdateInfo& info);

// Cancel was asked and the update is still on its way back to Available.
bool cancelPending(const UpdateInfo& info);

// At the start of a frame with the state Downloaded: starts the setup with no
// arguments, detached, in the launcher folder and with that folder (absolute)
// in QUILLON_UPDATE_FOLDER, then asks the loop to quit; when it cannot start,
// the status says why and the state returns to Available. After Cancel the
// setup is removed instead.
void handOffUpdate(LauncherState& state, UpdateInfo& info);

}  // namespace launcher
