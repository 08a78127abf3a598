// One launcher per launcher folder. Two launchers in one folder would each
// remove the other's disc copy and write over the other's settings, so the
// first holds a lock on launcher.lock in the folder for as long as it runs
// (the system lets go of it when the process ends, however it ends) and
// listens on launcher.sock beside it. A second start finds the lock taken,
// knocks on that socket, which brings the first launcher's window to the
// front, and ends without opening a window or touching anything else in the
// folder. The build's supervisor and qln_setup take no part: they are not
// launchers.
#pragma once

#include <atomic>
#include <filesystem>
#include <memory>

namespace launcher {

class LauncherFolderClaim {
 public:
  enum class Result {
    kFirst,     // ours now: the lock is held and the socket listens
    kTaken,     // another launcher runs in this folder
    kUnguarded  // the folder cannot hold the lock (read-only, say): go on alone
  };

  LauncherFolderClaim();
  LauncherFolderClaim(const LauncherFolderClaim&) = delete;
  LauncherFolderClaim& operator=(const LauncherFolderClaim&) = delete;

  // Takes the folder's lock and, when it is ours, starts listening for the
  // knocks of later launchers (each one wakes the frame loop).
  Result claim(const std::filesystem::path& folder);

  // True once for every knock since the last call.
  bool takeShowRequest();

  // Stops listening and removes the socket; the lock stays held. For the
  // close, before the window goes: no knock wakes a loop that has ended.
  void stopListening();

  // Stops listening, removes the socket and lets go of the lock, in that
  // order, so a launcher that takes the lock next keeps its own socket. For a
  // launcher that starts another one in its folder (going back to the kept
  // version) and then closes; claim() takes the folder again.
  void release();

  // As release().
  ~LauncherFolderClaim();

 private:
  struct Listener;
  int folderFd_ = -1;
  int lockFd_ = -1;
  std::unique_ptr<Listener> listener_;
};

// A later launcher: asks the one that holds `folder` to show its window.
// Tries for up to `seconds` (the first may still be starting); false when no
// launcher answered.
bool askRunningLauncherToShow(const std::filesystem::path& folder, double seconds);

}  // namespace launcher
