// The backup of the memory cards before a game start, from a launcher folder:
// the start waits for it with a status line, a second start with nothing
// changed makes no second backup, and a backup that fails asks the player,
// who may start anyway or go back.
#include <string>

#include <gtest/gtest.h>

#include "support/programs.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ProgramRun;
using testing_support::readFile;
using testing_support::runProgram;
using testing_support::TempFolder;
using testing_support::writeFile;

struct Folder {
  TempFolder root;
  fs::path launcher = root / "launcher";
  fs::path game = root / "game" / "SLES_246.80";
  Folder() {
    fs::create_directories(launcher);
    fs::copy_file(QLN_SAVE_START_PROBE, launcher / "QuillonLauncher");
    // Each start appends one "started" line to starts.txt beside the script, so the file's line
    // count is the number of game starts.
    writeFile(launcher / "ps2EntryRunner", "#!/bin/sh\necho started >> \"$(dirname \"$0\")/starts.txt\"\n");
    fs::permissions(launcher / "ps2EntryRunner", fs::perms::owner_all);
    writeFile(game, "\x7f" "ELF stand-in");
    fs::create_directories(root / "game" / "mc1");
  }
  // The answer goes in as the probe's second argument only when given; without it the probe leaves
  // any question unanswered.
  ProgramRun play(const char* answer = nullptr) {
    std::vector<std::string> args = {game.string()};
    if (answer) args.push_back(answer);
    return runProgram(launcher / "QuillonLauncher", args);
  }
  // Counts entries in backups whose names do not start with '.'; through the error_code overload,
  // a missing folder or a file in its place gives 0 instead of throwing.
  size_t backups() const {
    size_t n = 0;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(launcher / "backups", ec)) n += e.path().filename().string()[0] != '.';
    return n;
  }
};

// The block a probe printed for one press of Play.
std::string press(const std::string& out, const char* which) {
  // Takes from "-- first" up to the next "-- " marker, e.g. the whole first block when the output
  // also holds "-- second", or up to the end for the last block.
  const size_t from = out.find(std::string("-- ") + which);
  const size_t to = out.find("-- ", from + 3);
  return from == std::string::npos ? "" : out.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

TEST(SaveStart, TheGameStartsAfterItsBackupAndASecondStartMakesNoOther) {
  Folder f;
  // A non-empty card in mc0 gives the first Play something to back up, so it has to wait.
  writeFile(f.root / "game" / "mc0" / "Mcd001.ps2", std::string(64 * 1024, 's'));
  const ProgramRun run = f.play();
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string first = press(run.out, "first");
  EXPECT_NE(first.find("waiting=1\nstatus_while=Backing up your saves...\n"), std::string::npos) << first;
  EXPECT_NE(first.find("failure_dialog=0"), std::string::npos) << first;
  EXPECT_NE(first.find("status=\nstarted=1"), std::string::npos) << first;
  EXPECT_NE(press(run.out, "second").find("started=1"), std::string::npos) << run.out;
  // Two lines mean both presses started the game, while the single backup shows the unchanged
  // cards were not copied again.
  EXPECT_EQ(readFile(f.launcher / "starts.txt"), "started\nstarted\n");
  EXPECT_EQ(f.backups(), 1u);
}

TEST(SaveStart, EmptyCardsStartAtOnceWithoutABackup) {
  Folder f;
  // No card file is written here, so there is nothing to back up.
  const ProgramRun run = f.play();
  EXPECT_NE(press(run.out, "first").find("waiting=0"), std::string::npos) << run.out;
  EXPECT_NE(press(run.out, "first").find("started=1"), std::string::npos) << run.out;
  EXPECT_FALSE(fs::exists(f.launcher / "backups"));
}

TEST(SaveStart, AFailedBackupAsksAndThePlayerMayStartAnywayOrGoBack) {
  struct Case {
    const char* name;
    const char* answer;
    bool started;
  };
  const Case cases[] = {{"play anyway", "play-anyway", true}, {"back", "back", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Folder f;
    writeFile(f.root / "game" / "mc0" / "Mcd001.ps2", "save");
    // A plain file where the backups folder would go makes the backup fail.
    writeFile(f.launcher / "backups", "a file where the backups folder should be");
    const ProgramRun run = f.play(c.answer);
    const std::string first = press(run.out, "first");
    EXPECT_NE(first.find("failure_dialog=1\nfailure=Your saves could not be backed up: "), std::string::npos)
        << first;
    EXPECT_NE(first.find(std::string("started=") + (c.started ? "1" : "0")), std::string::npos) << first;
    if (!c.started) {
      EXPECT_NE(first.find("status=Your saves could not be backed up: "), std::string::npos) << first;
    }
    // Whichever way the player answers, the card itself stays as it was.
    EXPECT_EQ(readFile(f.root / "game" / "mc0" / "Mcd001.ps2"), "save");
  }
}

}  // namespace
