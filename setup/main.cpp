// qln_setup: reads the game disc (an ISO 9660 image or an extracted disc folder),
// checks that its SLES_246.80 is the supported version and copies the disc's files
// into the game folder, reporting progress on standard output as a "STEP Copying
// <path>" line per file and "PROGRESS n" lines (buffered, and flushed at least every
// tenth of a second and before any message on standard error).
// Exit codes: 0 done, 1 command line or input/output, 2 not a readable image, 3 wrong
// or missing game executable. The image may be an ISO, a CHD, a raw .bin with or
// without its .cue, or a drive; a failure's message may be followed by one more line
// that says what exactly is wrong.
#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "setup/copier.h"
#include "setup/disc_image.h"
#include "setup/disc_serial.h"
#include "setup/disc_folder.h"
#include "setup/report.h"
#include "setup/verify.h"
#include "base/translate.h"

namespace {

using namespace setup;

// The SHA-1 digest of the supported release of the game executable, set when the
// project is configured (QLN_EXPECTED_SHA1). Nothing else in the program knows it.
constexpr std::string_view kExpectedDigest = QLN_EXPECTED_SHA1;

// TRANSLATORS: the command line's form; translate the words in angle brackets only.
constexpr const char* kUsage = N_(
    "usage: qln_setup <disc.iso | disc folder> <game folder>\n"
    "       qln_setup --check <disc.iso | disc folder>\n");

enum SetupExit { kExitDone = 0, kExitFailure = 1, kExitNotAnImage = 2, kExitWrongDisc = 3, kExitBusy = 4 };

struct SetupRun {
  bool checkOnly = false;
  std::string discPath;
  std::string gameFolder;  // empty in check-only mode
  DiscSource source;
  std::vector<DiscEntry> entries;
  SetupStreams streams;
  FolderLock lock;         // held on the game folder from the moment it exists
};

// The line that follows a message and says what exactly is wrong.
void reportDetail(const SetupRun& run, const std::string& detail) { setup::reportDetail(run.streams, detail); }

std::optional<FolderId> folderId(const std::string& path) {
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
  return FolderId{st.st_dev, st.st_ino};
}

// Steps 2 and 3: decide the source and list it. Returns an exit code, or -1 to go on.
int listDisc(SetupRun& run) {
  const std::optional<FolderId> disc = folderId(run.discPath);
  if (!disc) {
    // Anything that is not a directory (a file, a device, a missing path) is an image.
    ImageTrouble trouble;
    if (listDiscImageOfAnyForm(run.discPath, run.source, run.entries, trouble)) return -1;
    if (trouble.emptyDrive) {
      reportError(run.streams, trf("There is no disc in %s.\n", run.discPath.c_str()));
      return kExitNotAnImage;
    }
    reportError(run.streams,
                trf("This is not a readable PS2 disc image (ISO 9660, 2048-byte sectors): %s\n", run.discPath.c_str()));
    reportDetail(run, trouble.detail);
    return kExitNotAnImage;
  }
  const std::optional<FolderId> game = folderId(run.gameFolder);
  if (game && game->device == disc->device && game->inode == disc->inode) {
    reportError(run.streams, tr("The disc folder and the game folder are the same folder.\n"));
    return kExitFailure;
  }
  // A game folder inside the disc folder is our output, not part of the disc.
  FolderNotes notes;
  const bool listed = listDiscFolder(run.discPath, run.entries, game, &notes);
  for (const std::string& skipped : notes.skipped) reportDetail(run, skipped);
  if (listed) return -1;
  reportError(run.streams, trf("Could not read the folder %s\n", run.discPath.c_str()));
  reportDetail(run, notes.problem);
  return kExitFailure;
}

// After a read of the disc failed: an image whose content is damaged (a CHD hunk, a
// raw sector) is not a readable image, said on its own line; otherwise the failure
// keeps its code.
int damagedImageExit(const SetupRun& run, int code) {
  const std::string damage = run.source.damage();
  if (damage.empty()) return code;
  reportDetail(run, damage);
  return kExitNotAnImage;
}

// Step 4. Returns an exit code, or -1 when the executable is the supported one.
int checkGameExecutable(SetupRun& run) {
  const std::string exe(kGameExecutable);
  std::string digest;
  switch (verifyGameExecutable(run.entries, run.source, kExpectedDigest, &digest)) {
    case VerifyResult::Verified:
      return -1;
    case VerifyResult::Missing:
      reportError(run.streams,
                  trf("This disc has no %s. Quillon needs Hearthmoor for PlayStation 2, PAL (Europe) release.\n",
                      exe.c_str()));
      reportDetail(run, describeOtherDisc(run.entries, run.source));
      return kExitWrongDisc;
    case VerifyResult::Unreadable:
      reportError(run.streams, trf("Could not read %s from the disc.\n", exe.c_str()));
      return damagedImageExit(run, kExitFailure);
    case VerifyResult::OtherVersion:
      reportError(run.streams,
                  trf("%s on this disc is a different version than the one Quillon supports.\n", exe.c_str()));
      reportDetail(run, trf("Its SHA-1 is %s: the dump is damaged or modified, or it is another printing of the disc.",
                            digest.c_str()));
      return kExitWrongDisc;
  }
  return kExitFailure;
}

// One copy into a game folder at a time: a second qln_setup on the same folder
// would remove the first one's temporary files and rename what it finds. True
// when we hold the folder's lock, or could not take it for another reason than
// a copy running (the copy then says what is wrong with the folder).
bool lockGameFolder(SetupRun& run) {
  if (run.lock.state() == FolderLock::State::Held) return true;
  run.lock = FolderLock::take(run.gameFolder);
  if (run.lock.state() != FolderLock::State::Busy) return true;
  reportError(run.streams, trf("Another qln_setup is copying into %s right now.\n", run.gameFolder.c_str()));
  reportDetail(run, tr("Wait until it has finished, or stop it, then run qln_setup again."));
  return false;
}

// Steps 6 to 8.
int copyGameFiles(SetupRun& run) {
  std::string reason;
  if (!makeFolders(run.gameFolder, reason)) {
    reportError(run.streams, trf("Could not create %s: %s\n", run.gameFolder.c_str(), reason.c_str()));
    return kExitFailure;
  }
  if (!lockGameFolder(run)) return kExitBusy;
  if (!copyDiscEntries(run.entries, run.source, run.gameFolder, run.streams)) {
    return damagedImageExit(run, kExitFailure);
  }
  // The game's two memory card folders; it makes do without them, so failures pass.
  const std::filesystem::path game(run.gameFolder);
  makeFolders(game / "mc0", reason);
  makeFolders(game / "mc1", reason);
  reportProgress(run.streams, 100);
  // The launcher knows this line by its start (the same text, translated alike).
  reportLine(run.streams, trf("Game files ready in %s\n", run.gameFolder.c_str()));
  return kExitDone;
}

// How the step and progress lines are written. Normally they are buffered and
// flushed at least every OutputPacer::kInterval. The copy's benchmark sets
// QLN_BENCH_SETUP_LINES to "none" (no step lines) or "each" (every line flushed as
// it is written) to measure what the lines cost; nothing else reads it.
void chooseLineWriting(SetupStreams& streams, OutputPacer& pacer) {
  const char* mode = std::getenv("QLN_BENCH_SETUP_LINES");
  const std::string_view bench = mode != nullptr ? mode : "";
  streams.pacer = bench == "each" ? nullptr : &pacer;
  streams.stepLines = bench != "none";
}

int runSetup(int argc, char** argv) {
  SetupRun run;
  OutputPacer pacer(run.streams.out);  // flushes the rest when the run returns
  chooseLineWriting(run.streams, pacer);
  if (argc != 3) {
    reportError(run.streams, tr(kUsage));
    return kExitFailure;
  }
  run.checkOnly = std::strcmp(argv[1], "--check") == 0;
  run.discPath = run.checkOnly ? argv[2] : argv[1];
  run.gameFolder = run.checkOnly ? "" : argv[2];

  // A game folder that exists already is refused at once while another copy
  // runs into it; one we make is locked as soon as it is made.
  std::error_code ec;
  if (!run.checkOnly && std::filesystem::is_directory(run.gameFolder, ec) && !lockGameFolder(run)) {
    return kExitBusy;
  }
  if (const int code = listDisc(run); code >= 0) return code;
  if (const int code = checkGameExecutable(run); code >= 0) return code;
  // The launcher knows this line by its start (the same text, translated alike).
  reportLine(run.streams, trf("Disc OK: Hearthmoor (Europe, %s)\n", std::string(kGameExecutable).c_str()));
  if (run.checkOnly) {
    // What was checked, for the player who asked: the verified executable is the serial.
    const std::string serial(kGameExecutable);
    // TRANSLATORS: %1$s is the serial, %2$s its region ("Europe"), %3$s the disc's form ("ISO image").
    reportDetail(run, trf("Disc OK: %s (%s), read from %s.", serial.c_str(),
                          tr(std::string(regionOfSerial(serial)).c_str()), tr(discFormName(run.source.form))));
    return kExitDone;
  }
  return copyGameFiles(run);
}

}  // namespace

int main(int argc, char** argv) {
  // Standard error is unbuffered already; say so rather than rely on it.
  std::setvbuf(stderr, nullptr, _IONBF, 0);
  // A write past the file size limit then fails like a full disk, with its message,
  // instead of killing the program in the middle of a file.
  std::signal(SIGXFSZ, SIG_IGN);
  // The human lines in the player's language: the catalogues lie beside the
  // program, and the launcher that starts us passes its language as LANGUAGE.
  std::error_code ec;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
  startTranslations(ec ? std::string("locale") : (program.parent_path() / "locale").string(), "");
  return runSetup(argc, argv);

}
