// Setting the game files up from the player's disc inside the launcher: the
// launcher runs qln_setup (beside it in the launcher folder) on a disc image,
// a folder holding an extracted disc or a drive, follows its progress lines
// as the build's are followed, and puts the copy in place as the folder
// "extracted" there, where the search for the game executable finds it.
//
// The copy goes first into "extracted.partial", so a cancelled or failed
// setup is removed whole without touching anything that was there before; a
// finished one is renamed to "extracted" (an earlier, different "extracted"
// is kept as "extracted.old"). An "extracted" that is a link keeps pointing
// where it did: the copy goes to the folder it points to, the partial copy
// beside that folder. Everything here runs on the frame loop's thread; the
// copy itself runs in qln_setup, in a session of its own under the supervisor
// that also runs the build (build_update/build_supervisor.h) when the program
// names one (DiscSetupRun::supervisor), which keeps its pids and exit status
// in setup_status.txt beside setup_output.txt. So a copy outlives a launcher
// that is killed, and the next launcher follows it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "base/translate.h"  // N_

namespace launcher {

struct LauncherState;

// How often the output of a running setup is re-read, in seconds.
inline constexpr double kDiscSetupReadInterval = 0.3;

// What the bar shows before qln_setup names its first file.
inline constexpr const char* kReadingTheDisc = N_("Reading the disc");

// The picker's rule: a file whose name ends like a disc image qln_setup reads
// (.iso, .bin, .img, .cue, .chd, any letter case), or a folder that holds a
// file named like the game executable (an extracted disc).
bool isDiscImageName(const std::string& fileName);
bool discSetupChoosable(const std::filesystem::path& path, bool isFolder);

bool discSetupRunning(const LauncherState& state);

// The folder qln_setup lies in and copies into: the launcher folder, unless
// the run names another.
std::filesystem::path discSetupFolder(const LauncherState& state);

// qln_setup lies in that folder.
bool setupToolPresent(const LauncherState& state);

// "Set up from disc..." is offered: no game executable is known, neither a
// setup nor a build runs, and qln_setup is there (`toolPresent`).
bool discSetupOffered(const LauncherState& state, bool toolPresent);

// Starts qln_setup on `disc` into extracted.partial (a leftover of an earlier
// setup that never finished is removed first), its output into
// setup_output.txt. A start that fails becomes the error status.
void startDiscSetup(LauncherState& state, const std::filesystem::path& disc);

// Stops the copy; the partial copy is removed once qln_setup has ended.
void cancelDiscSetup(LauncherState& state);

// When the launcher closes: a copy nobody would put in place is stopped
// (waiting up to `seconds` for qln_setup to end) and removed.
void abandonDiscSetup(LauncherState& state, double seconds = 3.0);

// At start-up: follows a copy that an earlier launcher started and that still
// runs, with its bar and Cancel as if we had started it; or finishes one that
// ended while no launcher watched it (once): a good copy is put in place, a
// failure shown and its partial copy removed.
void followRunningSetup(LauncherState& state);

// Once per frame while a setup runs: re-reads the output at most every 0.3 s
// (`now` is the frame loop's clock in seconds); when qln_setup has ended,
// puts a good copy in place and finds the game executable in it, or removes
// the partial copy and shows why it failed.
void pollDiscSetup(LauncherState& state, double now);

// qln_setup's own messages in a finished run's output: every line that is
// neither a progress nor a step line, nor the confirmations of a good disc
// and a good copy, one a line. A failure is such a line, often followed by
// one that says what exactly is wrong.
std::string setupMessages(const std::filesystem::path& outputFile);

// What a failed setup says: qln_setup's messages as they stand, or, when it
// left none, what its exit code says. Lines as in setupMessages; the status
// shows them on one line, "  -  " between them.
std::string setupFailureText(int32_t exitCode, const std::string& messages);
std::string setupFailureStatus(const std::string& failure);

// Moves a complete copy from `staging` to `extracted`. An `extracted` that
// does not exist or is empty is replaced; any other is first renamed to
// "<extracted>.old" (or ".old2", ".old3"... when that name is taken), which
// `keptAs` then names. False with `error` when a rename fails; nothing is
// removed then.
bool installSetUpFiles(const std::filesystem::path& staging, const std::filesystem::path& extracted,
                       std::filesystem::path& keptAs, std::string& error);

}  // namespace launcher
