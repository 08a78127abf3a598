// qln_setup as a user runs it: the real program, its exit code, its exact standard
// output and standard error, and the files it leaves behind.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "common/progress_reader.h"
#include "setup/copier.h"
#include "setup/iso9660.h"
#include "support/programs.h"
#include "support/temp_folder.h"
#include "test_iso.h"
#include "test_support.h"

using namespace launcher;

namespace {

namespace fs = std::filesystem;
using setuptest::Bytes;
using testing_support::ProgramRun;
using testing_support::TempFolder;

const std::string kSetup = QLN_SETUP_BINARY;
const std::string kUsage =
    "usage: qln_setup <disc.iso | disc folder> <game folder>\n"
    "       qln_setup --check <disc.iso | disc folder>\n";
const std::string kDiscOk = "Disc OK: Hearthmoor (Europe, SLES_246.80)\n";
const std::string kNoExe =
    "This disc has no SLES_246.80. Quillon needs Hearthmoor for PlayStation 2, PAL (Europe) release.\n";
const std::string kOtherVersion = "SLES_246.80 on this disc is a different version than the one Quillon supports.\n";
const std::string kNotImage = "This is not a readable PS2 disc image (ISO 9660, 2048-byte sectors): ";
// The lines that follow a refusal and say what is wrong.
const std::string kNotAnImageOfAnyForm =
    "It is neither an ISO 9660 image, a CHD, a cue sheet nor a raw image of 2352-byte sectors.\n";
const std::string kBadFolders =
    "Its ISO 9660 folders are damaged, or name files that would land outside the game folder.\n";
const std::string kNotPs2 = "This is not a PlayStation 2 game disc.\n";

// The copy tests need a build that accepts the stand-in executable (the default
// QLN_EXPECTED_SHA1); a packager's build with the real digest skips them.
#define REQUIRE_STANDIN_DIGEST()                                                                      \
  if (!QLN_SETUP_ACCEPTS_STANDIN) {                                                                   \
    GTEST_SKIP() << "QLN_EXPECTED_SHA1 is not the stand-in's digest, so no test disc can pass the check"; \
  }

ProgramRun runSetup(const std::vector<std::string>& args, bool merge = false) {
  std::vector<std::string> argv{kSetup};
  argv.insert(argv.end(), args.begin(), args.end());
  testing_support::RunOptions options;
  options.mergeStreams = merge;
  options.env = {"LANGUAGE=en"};  // the English texts, whatever the machine's language
  return testing_support::runProgram(argv, options);
}

// Runs qln_setup with files limited to `kib` KiB. The shell leaves SIGXFSZ as it is:
// qln_setup itself ignores it, so a write past the limit fails with EFBIG as on a full
// disk instead of killing the program.
ProgramRun runSetupWithFileLimit(int kib, const std::vector<std::string>& args) {
  std::vector<std::string> argv{"/bin/sh", "-c",
                                "ulimit -f " + std::to_string(kib) + " && exec \"$0\" \"$@\"", kSetup};
  argv.insert(argv.end(), args.begin(), args.end());
  return testing_support::runProgram(argv);
}

// Runs qln_setup as a user whom permission bits stop: root drops to nobody with
// setpriv (util-linux). Returns false when that is not possible here.
bool runSetupUnprivileged(const std::vector<std::string>& args, ProgramRun& result) {
  std::vector<std::string> argv;
  if (setuptest::bypassesPermissions()) {
    if (!setuptest::haveTool("setpriv")) return false;
    argv = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", kSetup};
  } else {
    argv = {kSetup};
  }
  argv.insert(argv.end(), args.begin(), args.end());
  result = testing_support::runProgram(argv);
  return true;
}

// The disc tree of the copy tests: names as ISO 9660 level 1 keeps them.
void writeDiscTree(const fs::path& root) {
  fs::create_directories(root / "DATA" / "SUB" / "DEEPER");
  fs::create_directories(root / "MOVIES");
  fs::create_directories(root / "EMPTYDIR");
  setuptest::writeFile(root / "SLES_246.80", setuptest::standinExecutable());
  setuptest::writeText(root / "README", "read me\n");  // recorded as README.;1
  setuptest::writeText(root / "A.B", "ab");
  setuptest::writeFile(root / "DATA" / "TEN.BIN", setuptest::patternBytes(10u << 20, 1));
  setuptest::writeFile(root / "DATA" / "SUB" / "EMPTY.DAT", {});
  setuptest::writeFile(root / "DATA" / "SUB" / "DEEPER" / "LEVEL.DAT", setuptest::patternBytes(5000, 2));
  setuptest::writeFile(root / "MOVIES" / "INTRO.PSS", setuptest::patternBytes(300000, 3));
}

// Builds a plain ISO 9660 image of tree with genisoimage or xorriso.
bool makeImage(const std::string& tool, const fs::path& tree, const fs::path& iso) {
  std::vector<std::string> argv;
  if (tool == "xorriso") {
    argv = {"xorriso", "-as", "mkisofs", "-quiet", "-o", iso.string(), tree.string()};
  } else {
    argv = {tool, "-quiet", "-o", iso.string(), tree.string()};
  }
  return testing_support::runProgram(argv).exitCode == 0;
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t nl = text.find('\n'); nl != std::string::npos; nl = text.find('\n', start)) {
    out.push_back(text.substr(start, nl - start));
    start = nl + 1;
  }
  return out;
}

// The regular files under folder, as paths relative to it with "/" between parts,
// sorted; the memory card folders' contents left out.
std::vector<std::string> filesUnder(const fs::path& folder) {
  std::vector<std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    const std::string relative = e.path().lexically_relative(folder).generic_string();
    if (e.is_regular_file() && relative.rfind("mc0/", 0) != 0 && relative.rfind("mc1/", 0) != 0) {
      files.push_back(relative);
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Checks the lines of a successful run: after the disc line come step lines and
// progress lines, one step line for each file the game folder got from the disc,
// percentages that never go down, and the closing pair.
void expectSuccessfulOutput(const ProgramRun& r, const fs::path& game) {
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err, "");
  const std::vector<std::string> out = lines(r.out);
  ASSERT_GE(out.size(), 3u);
  EXPECT_EQ(out.front() + "\n", kDiscOk);
  EXPECT_EQ(out[out.size() - 2], "PROGRESS 100");
  EXPECT_EQ(out.back(), "Game files ready in " + game.string());
  int last = -1;
  std::vector<std::string> stepped;
  for (size_t i = 1; i + 1 < out.size(); ++i) {
    if (out[i].rfind("STEP ", 0) == 0) {
      ASSERT_EQ(out[i].rfind("STEP Copying ", 0), 0u) << out[i];
      stepped.push_back(out[i].substr(13));
      continue;
    }
    ASSERT_EQ(out[i].rfind("PROGRESS ", 0), 0u) << out[i];
    const int percent = std::stoi(out[i].substr(9));
    EXPECT_EQ(out[i], "PROGRESS " + std::to_string(percent));
    EXPECT_GE(percent, last);
    EXPECT_LE(percent, 100);
    last = percent;
  }
  std::sort(stepped.begin(), stepped.end());
  EXPECT_EQ(stepped, filesUnder(game));
}

// The game folder as the disc tree plus the two memory card folders.
std::map<std::string, std::string> expectedGameFolder(const fs::path& tree) {
  auto expected = setuptest::snapshotTree(tree);
  expected["mc0"] = "<folder>";
  expected["mc1"] = "<folder>";
  return expected;
}

// ---------------------------------------------------------------------------
// Command line
// ---------------------------------------------------------------------------

TEST(QlnSetupCliTest, WrongArgumentCountsPrintUsage) {
  const std::vector<std::vector<std::string>> cases = {{}, {"disc.iso"}, {"--check"}, {"a", "b", "c"},
                                                       {"--check", "disc", "game"}};
  for (const auto& args : cases) {
    SCOPED_TRACE(std::to_string(args.size()) + " arguments");
    const ProgramRun r = runSetup(args);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, kUsage);
  }
}

TEST(QlnSetupCliTest, CheckOnlyWritesNothing) {
  REQUIRE_STANDIN_DIGEST();
  TempFolder dir;
  writeDiscTree(dir / "disc");
  ASSERT_TRUE(makeImage("genisoimage", dir / "disc", dir / "disc.iso"));
  const auto before = setuptest::snapshotTree(dir.path());
  for (const auto& [disc, form] : {std::pair{"disc", "disc folder"}, std::pair{"disc.iso", "ISO image"}}) {
    SCOPED_TRACE(disc);
    const ProgramRun r = runSetup({"--check", (dir / disc).string()});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, kDiscOk);
    // What was checked, on its own line after the confirmation.
    EXPECT_EQ(r.err, std::string("Disc OK: SLES_246.80 (Europe), read from ") + form + ".\n");
  }
  EXPECT_EQ(setuptest::snapshotTree(dir.path()), before);
}

// ---------------------------------------------------------------------------
// Failures before the copy
// ---------------------------------------------------------------------------

TEST(QlnSetupCliTest, DiscsThatFailBeforeTheCopy) {
  REQUIRE_STANDIN_DIGEST();
  const Bytes exe = setuptest::standinExecutable();
  Bytes otherExe = exe;
  otherExe[100] ^= 0x01;
  // The other executable's SHA-1 as sha1sum gives it.
  std::string otherDigest;
  {
    TempFolder scratch;
    setuptest::writeFile(scratch / "exe", otherExe);
    otherDigest = testing_support::runProgram({"sha1sum", (scratch / "exe").string()}).out.substr(0, 40);
    ASSERT_EQ(otherDigest.size(), 40u);
  }
  const auto bytesOf = [](const std::string& text) { return Bytes(text.begin(), text.end()); };
  struct Case {
    const char* name;
    std::function<void(const fs::path& dir)> prepare;  // makes dir/disc (and anything else)
    std::string disc;                                   // the disc argument, relative to dir
    std::string game;                                   // the game folder argument, relative to dir
    int exitCode;
    std::string out;
    std::string err;  // DIR stands for the test folder
  };
  const auto image = [](std::vector<isotest::Node> nodes) {
    return [nodes](const fs::path& dir) { setuptest::writeFile(dir / "disc", isotest::buildIso(nodes)); };
  };
  const auto folder = [exe](const fs::path& dir) {
    fs::create_directories(dir / "disc");
    setuptest::writeFile(dir / "disc" / "SLES_246.80", exe);
  };
  const Case cases[] = {
      {"disc path that does not exist", [](const fs::path&) {}, "disc", "game", 2, "",
       kNotImage + "DIR/disc\nNo such file or directory\n"},
      {"a text file", [](const fs::path& d) { setuptest::writeText(d / "disc", "hello\n"); }, "disc", "game", 2, "",
       kNotImage + "DIR/disc\n" + kNotAnImageOfAnyForm},
      {"--check compared exactly", folder, "--CHECK", "disc", 2, "", kNotImage + "--CHECK\nNo such file or directory\n"},
      {"a name that climbs out of the game folder",
       image({{"SLES_246.80", false, exe, 0}, {"..", true, {}, 0}}), "disc", "game", 2, "",
       kNotImage + "DIR/disc\n" + kBadFolders},
      // Regression: overlapping folders read over and over (a hang with large ones).
      {"folders that overlap",
       [](const fs::path& d) { setuptest::writeFile(d / "disc", isotest::overlappingFoldersImage(200, 256)); }, "disc",
       "game", 2, "", kNotImage + "DIR/disc\n" + kBadFolders},
      {"disc folder given as the game folder", folder, "disc", "disc", 1, "",
       "The disc folder and the game folder are the same folder.\n"},
      {"game folder a link to the disc folder",
       [folder](const fs::path& d) {
         folder(d);
         fs::create_directory_symlink("disc", d / "game");
       },
       "disc", "game", 1, "", "The disc folder and the game folder are the same folder.\n"},
      {"disc folder that cannot be listed",
       [folder](const fs::path& d) {
         folder(d);
         ASSERT_EQ(::mkfifo((d / "disc" / "PIPE").c_str(), 0600), 0);
       },
       "disc", "game", 1, "", "Could not read the folder DIR/disc\n"
                              "PIPE is a FIFO (named pipe), not a file: a disc holds only files and folders.\n"},
      {"no executable", image({{"DATA", true, {}, 0}, {"DATA/SLES_246.80", false, exe, 0}}), "disc", "game", 3, "",
       kNoExe + kNotPs2},
      {"executable in lower case", image({{"sles_246.80", false, exe, 0}}), "disc", "game", 3, "", kNoExe + kNotPs2},
      {"another game's disc",
       image({{"SYSTEM.CNF", false, bytesOf("BOOT2 = cdrom0:\\SLUS_209.46;1\r\nVMODE = NTSC\r\n"), 0},
              {"SLUS_209.46", false, exe, 0}}),
       "disc", "game", 3, "", kNoExe + "This disc is SLUS_209.46 (North America).\n"},
      {"another game's disc folder, names in lower case",
       [](const fs::path& d) {
         fs::create_directories(d / "disc");
         setuptest::writeText(d / "disc" / "system.cnf", "BOOT2 = cdrom0:\\SLPM_650.01;1\n");
       },
       "disc", "game", 3, "", kNoExe + "This disc is SLPM_650.01 (Japan).\n"},
      {"a first-generation PlayStation disc",
       image({{"SYSTEM.CNF", false, bytesOf("BOOT = cdrom:\\SLUS_005.94;1\r\n"), 0}}), "disc", "game", 3, "",
       kNoExe + kNotPs2},
      {"executable one bit off", image({{"SLES_246.80", false, otherExe, 0}}), "disc", "game", 3, "",
       kOtherVersion + "Its SHA-1 is " + otherDigest +
           ": the dump is damaged or modified, or it is another printing of the disc.\n"},
      {"image cut in the middle of the executable",
       [exe](const fs::path& d) {
         Bytes iso = isotest::buildIso({{"SLES_246.80", false, exe, 0}});
         iso.resize(iso.size() - 1000);
         setuptest::writeFile(d / "disc", iso);
       },
       "disc", "game", 1, "", "Could not read SLES_246.80 from the disc.\n"},
      {"game folder a link to nothing",
       [folder](const fs::path& d) {
         folder(d);
         fs::create_directory_symlink("gone", d / "game");
       },
       "disc", "game", 1, kDiscOk, "Could not create DIR/game: it is a link to gone, which does not exist\n"},
      {"game folder that cannot be created",
       [folder](const fs::path& d) {
         folder(d);
         setuptest::writeText(d / "file", "x");
       },
       "disc", "file/game", 1, kDiscOk, "Could not create DIR/file/game: Not a directory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder dir;
    c.prepare(dir.path());
    const std::string disc = c.disc.rfind("--", 0) == 0 ? c.disc : (dir / c.disc).string();
    const ProgramRun r = runSetup({disc, (dir / c.game).string()});
    std::string err = c.err;
    if (const size_t at = err.find("DIR"); at != std::string::npos) err.replace(at, 3, dir.path().string());
    EXPECT_EQ(r.exitCode, c.exitCode);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, err);
    // Nothing was copied: no game folder appeared (the link case had one already).
    if (c.exitCode != 1 || c.out.empty()) {
      EXPECT_TRUE(!fs::exists(dir / "game") || fs::is_symlink(dir / "game")) << "a game folder was created";
    }
  }
}

TEST(QlnSetupCliTest, DiscLineLeavesBeforeALaterError) {
  REQUIRE_STANDIN_DIGEST();
  // Both streams into one file, as a script passing them on to a log does.
  TempFolder dir;
  fs::create_directories(dir / "disc");
  setuptest::writeFile(dir / "disc" / "SLES_246.80", setuptest::standinExecutable());
  setuptest::writeText(dir / "file", "x");
  const ProgramRun r = runSetup({(dir / "disc").string(), (dir / "file" / "game").string()}, /*merge=*/true);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, kDiscOk + "Could not create " + (dir / "file" / "game").string() + ": Not a directory\n");
}

// ---------------------------------------------------------------------------
// Copies
// ---------------------------------------------------------------------------

TEST(QlnSetupCliTest, CopiesEveryFileOfRealImagesAndFolders) {
  REQUIRE_STANDIN_DIGEST();
  TempFolder dir;
  writeDiscTree(dir / "tree");
  const auto expected = expectedGameFolder(dir / "tree");
  std::vector<std::string> discs = {"tree"};
  for (const char* tool : {"genisoimage", "xorriso"}) {
    if (!setuptest::haveTool(tool)) {
      ADD_FAILURE() << tool << " is not installed (scripts/fetch_deps.sh installs it)";
      continue;
    }
    ASSERT_TRUE(makeImage(tool, dir / "tree", dir / (std::string(tool) + ".iso")));
    discs.push_back(std::string(tool) + ".iso");
  }
  for (const std::string& disc : discs) {
    SCOPED_TRACE(disc);
    const fs::path game = dir / ("game-" + disc) / "nested" / "folder";  // created with its parents
    const ProgramRun r = runSetup({(dir / disc).string(), game.string()});
    expectSuccessfulOutput(r, game);
    EXPECT_EQ(setuptest::snapshotTree(game), expected);
    // Another reader of the same image agrees byte for byte.
    if (disc != "tree" && setuptest::haveTool("bsdtar")) {
      const fs::path other = dir / ("bsdtar-" + disc);
      fs::create_directories(other);
      ASSERT_EQ(
          testing_support::runProgram({"bsdtar", "-xf", (dir / disc).string(), "-C", other.string()}).exitCode, 0);
      auto extracted = setuptest::snapshotTree(other);
      extracted["mc0"] = extracted["mc1"] = "<folder>";
      EXPECT_EQ(setuptest::snapshotTree(game), extracted);
    }
  }
}

// A "STEP Copying <path>" line for each file, in the order the image lists them (a
// folder's records by name, a folder's contents right after its own record), before
// that file's progress line and after the previous file's. Every file moves in one
// chunk, so the whole output is known; the copy runs ahead on the program's worker
// threads, and the lines still come in this order. The launcher's reader of the
// output then shows the last file and 100 %.
TEST(QlnSetupCliTest, StepLineForEachFileInListOrderBeforeItsProgress) {
  REQUIRE_STANDIN_DIGEST();
  struct File {
    const char* path;
    size_t size;
  };
  const File files[] = {
      {"DATA/A.BIN", 700000},
      {"DATA/SUB/B.BIN", 1200000},
      {"DATA/SUB/DEEPER/C.BIN", 900000},
      {"DATA/SUB/EMPTY.DAT", 0},  // no progress line of its own
      {"MOVIES/INTRO.PSS", 2000000},
      {"SLES_246.80", 0},  // the stand-in executable, its own 2048 bytes
      {"TAIL.BIN", 300000},
  };
  TempFolder dir;
  uint32_t seed = 1;
  for (const File& f : files) {
    fs::create_directories((dir / "tree" / f.path).parent_path());
    setuptest::writeFile(dir / "tree" / f.path, std::string(f.path) == "SLES_246.80"
                                                    ? setuptest::standinExecutable()
                                                    : setuptest::patternBytes(f.size, seed++));
  }
  for (const char* tool : {"genisoimage", "xorriso"}) {
    SCOPED_TRACE(tool);
    if (!setuptest::haveTool(tool)) {
      ADD_FAILURE() << tool << " is not installed (scripts/fetch_deps.sh installs it)";
      continue;
    }
    const fs::path iso = dir / (std::string(tool) + ".iso");
    ASSERT_TRUE(makeImage(tool, dir / "tree", iso));
    // The total counts the folders' directory extents too, as the image records them.
    setup::DiscSource source;
    std::vector<setup::DiscEntry> entries;
    ASSERT_TRUE(setup::listDiscImage(iso, source, entries));
    const uint64_t total = setup::totalSize(entries);
    const fs::path game = dir / ("game-" + std::string(tool));
    std::string expected = kDiscOk;
    uint64_t done = 0;
    int last = -1;
    for (const File& f : files) {
      expected += "STEP Copying " + std::string(f.path) + "\n";
      done += fs::file_size(dir / "tree" / f.path);
      const int percent = static_cast<int>(done * 100 / total);
      if (done > 0 && percent != last) expected += "PROGRESS " + std::to_string(percent) + "\n";
      last = percent;
    }
    expected += "PROGRESS 100\nGame files ready in " + game.string() + "\n";
    const ProgramRun r = runSetup({iso.string(), game.string()});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, expected);
    EXPECT_EQ(setuptest::snapshotTree(game), expectedGameFolder(dir / "tree"));

    setuptest::writeText(dir / "build_output.txt", r.out);
    const ProgressSummary shown = readWholeProgressFile(dir / "build_output.txt");
    EXPECT_EQ(shown.step, "Copying TAIL.BIN");
    EXPECT_FLOAT_EQ(shown.fraction, 1.0f);
    EXPECT_EQ(shown.lastMessage, "Game files ready in " + game.string());
  }
}

TEST(QlnSetupCliTest, RunningTwiceReplacesEveryFile) {
  REQUIRE_STANDIN_DIGEST();
  TempFolder dir;
  writeDiscTree(dir / "tree");
  ASSERT_TRUE(makeImage("genisoimage", dir / "tree", dir / "disc.iso"));
  const fs::path game = dir / "game";
  const ProgramRun first = runSetup({(dir / "disc.iso").string(), game.string()});
  expectSuccessfulOutput(first, game);
  EXPECT_EQ(setuptest::snapshotTree(game), expectedGameFolder(dir / "tree"));
  setuptest::writeText(game / "mc0" / "SAVE.BIN", "a memory card");
  const auto before = setuptest::snapshotTree(game);
  std::map<std::string, ino_t> inodes;
  for (const auto& e : fs::recursive_directory_iterator(game)) {
    struct stat st {};
    ::stat(e.path().c_str(), &st);
    if (e.is_regular_file()) inodes[e.path().string()] = st.st_ino;
  }
  const ProgramRun second = runSetup({(dir / "disc.iso").string(), game.string()});
  EXPECT_EQ(second.out, first.out);
  EXPECT_EQ(second.exitCode, 0);
  EXPECT_EQ(setuptest::snapshotTree(game), before);
  // Each disc file was written anew and renamed into place; the save stayed.
  for (const auto& [path, inode] : inodes) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    if (path.find("/mc0/") == std::string::npos) {
      EXPECT_NE(st.st_ino, inode) << path << " was not replaced";
    } else {
      EXPECT_EQ(st.st_ino, inode) << path;
    }
  }
}

// A qln_setup started in the background whose standard output is a pipe of one
// page that the test reads only when asked: once it is full, the copy waits in
// the middle, with the game folder's lock held.
class HeldCopy {
 public:
  HeldCopy(const std::vector<std::string>& args, const fs::path& errFile) {
    int fds[2] = {-1, -1};
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    ::fcntl(fds[0], F_SETPIPE_SZ, 4096);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<std::string> all{kSetup};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (::posix_spawn(&pid_, kSetup.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    out_ = fds[0];
  }
  ~HeldCopy() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) ::close(out_);
  }
  bool started() const { return pid_ > 0; }

  // Reads until a line starting with `prefix` has come; false at the end of the output.
  bool readUntil(const std::string& prefix) {
    for (;;) {
      for (size_t nl = text_.find('\n', scanned_); nl != std::string::npos; nl = text_.find('\n', scanned_)) {
        const std::string line = text_.substr(scanned_, nl - scanned_);
        scanned_ = nl + 1;
        if (line.rfind(prefix, 0) == 0) return true;
      }
      if (!readSome()) return false;
    }
  }
  // Reads the rest of the output, then waits for the exit code.
  int finish() {
    while (readSome()) {
    }
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  void kill() {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  bool readSome() {
    char buffer[4096];
    const ssize_t n = ::read(out_, buffer, sizeof buffer);
    if (n <= 0) return false;
    text_.append(buffer, static_cast<size_t>(n));
    return true;
  }
  pid_t pid_ = -1;
  int out_ = -1;
  std::string text_;
  size_t scanned_ = 0;
};

// A disc whose many files give many step lines: more than a page of output.
void writeDiscWithManyFiles(const fs::path& root) {
  fs::create_directories(root / "DATA");
  setuptest::writeFile(root / "SLES_246.80", setuptest::standinExecutable());
  for (int i = 0; i < 300; ++i) {
    setuptest::writeFile(root / "DATA" / ("PART_OF_THE_GAME_" + std::to_string(1000 + i) + ".BIN"),
                         setuptest::patternBytes(9000 + static_cast<size_t>(i), static_cast<uint32_t>(i)));
  }
}

// Two copies into one game folder (two launchers, or a player running qln_setup
// twice) once left files cut short under their final names: one run removed the
// other's temporary files and renamed what it found. The second run is refused
// at once, whether the folder was there before or made by the first run; a copy
// that was killed blocks nobody.
TEST(QlnSetupCliTest, OneCopyIntoAGameFolderAtATime) {
  REQUIRE_STANDIN_DIGEST();
  TempFolder dir;
  writeDiscWithManyFiles(dir / "tree");
  ASSERT_TRUE(makeImage("genisoimage", dir / "tree", dir / "disc.iso"));
  const std::string iso = (dir / "disc.iso").string();
  const std::string busy = "Another qln_setup is copying into ";
  // What one copy alone makes of this disc (its names are those of the image).
  expectSuccessfulOutput(runSetup({iso, (dir / "alone").string()}), dir / "alone");
  const auto alone = setuptest::snapshotTree(dir / "alone");
  for (const bool folderExists : {false, true}) {
    SCOPED_TRACE(folderExists ? "the game folder existed" : "the first run made the game folder");
    const fs::path game = dir / (folderExists ? "existing" : "new");
    if (folderExists) fs::create_directories(game);
    HeldCopy first({iso, game.string()}, dir / "first.err");
    ASSERT_TRUE(first.started());
    ASSERT_TRUE(first.readUntil("STEP Copying"));  // the copy has begun: the lock is held

    const ProgramRun second = runSetup({iso, game.string()});
    EXPECT_EQ(second.exitCode, 4);
    EXPECT_EQ(second.out, "");
    EXPECT_EQ(second.err, busy + game.string() + " right now.\n" +
                              "Wait until it has finished, or stop it, then run qln_setup again.\n");

    EXPECT_EQ(first.finish(), 0) << testing_support::readFile(dir / "first.err");
    EXPECT_TRUE(setuptest::snapshotTree(game) == alone);
  }

  // A copy killed in the middle leaves the lock to the next one, which completes
  // the folder over the killed copy's temporary files.
  const fs::path game = dir / "killed";
  HeldCopy killed({iso, game.string()}, dir / "killed.err");
  ASSERT_TRUE(killed.started());
  ASSERT_TRUE(killed.readUntil("STEP Copying"));
  killed.kill();
  const ProgramRun next = runSetup({iso, game.string()});
  expectSuccessfulOutput(next, game);
  EXPECT_TRUE(setuptest::snapshotTree(game) == alone);
}

TEST(QlnSetupCliTest, GameFolderInsideTheDiscFolder) {
  REQUIRE_STANDIN_DIGEST();
  // A second run must not copy the first run's game folder into itself.
  TempFolder dir;
  writeDiscTree(dir / "disc");
  const fs::path game = dir / "disc" / "game";
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE("run " + std::to_string(run + 1));
    expectSuccessfulOutput(runSetup({(dir / "disc").string(), game.string()}), game);
    EXPECT_FALSE(fs::exists(game / "game"));
    EXPECT_EQ(setuptest::readFile(game / "DATA" / "TEN.BIN").size(), 10u << 20);
  }
}

// Links that stay inside the disc folder are copied as what they name. Links that
// lead out of it (a planted DATA/x -> /etc/shadow, run as root) are left out, each
// named on standard error, and the copy goes on; nothing outside is read or written.
TEST(QlnSetupCliTest, LinksInTheDiscFolderStayInsideTheGameFolder) {
  REQUIRE_STANDIN_DIGEST();
  TempFolder dir;
  fs::create_directories(dir / "disc" / "DATA");
  fs::create_directories(dir / "outside");
  setuptest::writeFile(dir / "disc" / "SLES_246.80", setuptest::standinExecutable());
  setuptest::writeText(dir / "disc" / "DATA" / "IN.TXT", "inside");
  setuptest::writeText(dir / "outside" / "OTHER.TXT", "outside");
  fs::create_symlink("IN.TXT", dir / "disc" / "DATA" / "SAME.TXT");
  fs::create_directory_symlink("DATA", dir / "disc" / "ALSO");
  fs::create_directory_symlink("../outside", dir / "disc" / "OUT");
  fs::create_symlink("/etc/shadow", dir / "disc" / "DATA" / "x");
  const auto outsideBefore = setuptest::snapshotTree(dir / "outside");
  const ProgramRun r = runSetup({(dir / "disc").string(), (dir / "game").string()});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  std::vector<std::string> err = lines(r.err);
  std::sort(err.begin(), err.end());
  EXPECT_EQ(err, (std::vector<std::string>{"Skipped DATA/x, a link to /etc/shadow outside the disc folder.",
                                           "Skipped OUT, a link to ../outside outside the disc folder."}));
  EXPECT_EQ(setuptest::readFile(dir / "game" / "DATA" / "SAME.TXT").size(), 6u);
  // The folder link becomes an empty folder, as it is not entered.
  EXPECT_TRUE(fs::is_directory(dir / "game" / "ALSO") && !fs::is_symlink(dir / "game" / "ALSO"));
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "game" / "OUT")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "game" / "DATA" / "x")));
  EXPECT_EQ(setuptest::snapshotTree(dir / "outside"), outsideBefore);
  EXPECT_EQ(lines(r.out).back(), "Game files ready in " + (dir / "game").string());
}

// A copy never gets wider permissions than its source, whatever the umask allows.
TEST(QlnSetupCliTest, CopiesKeepTheirSourcesNarrowPermissions) {
  REQUIRE_STANDIN_DIGEST();
  struct Case {
    const char* name;
    mode_t source;
    mode_t copy;  // under the usual umask 022
  };
  const Case cases[] = {
      {"owner only", 0600, 0600},
      {"read-only for everyone", 0444, 0444},
      {"open to all", 0666, 0644},
      {"executable", 0750, 0640},
  };
  TempFolder dir;
  fs::create_directories(dir / "disc");
  setuptest::writeFile(dir / "disc" / "SLES_246.80", setuptest::standinExecutable());
  for (const Case& c : cases) {
    const fs::path file = dir / "disc" / (std::string(c.name) + ".BIN");
    setuptest::writeText(file, c.name);
    ASSERT_EQ(::chmod(file.c_str(), c.source), 0);
  }
  const mode_t saved = ::umask(022);
  const ProgramRun r = runSetup({(dir / "disc").string(), (dir / "game").string()});
  ::umask(saved);
  expectSuccessfulOutput(r, dir / "game");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    struct stat st {};
    ASSERT_EQ(::stat((dir / "game" / (std::string(c.name) + ".BIN")).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.copy);
  }
}

// ---------------------------------------------------------------------------
// Failures during the copy
// ---------------------------------------------------------------------------

TEST(QlnSetupCliTest, ImageCutInALaterFile) {
  REQUIRE_STANDIN_DIGEST();
  TempFolder dir;
  const Bytes exe = setuptest::standinExecutable();
  const Bytes later = setuptest::patternBytes(6u << 20, 9);
  Bytes iso = isotest::buildIso({{"SLES_246.80", false, exe, 0}, {"LATER.BIN", false, later, 0}});
  iso.resize(iso.size() - (1u << 20));  // LATER.BIN's second chunk is short
  setuptest::writeFile(dir / "disc.iso", iso);
  const fs::path game = dir / "game";
  // Both streams into one file: the disc line and the progress lines reach it before
  // the failure message.
  const ProgramRun r = runSetup({(dir / "disc.iso").string(), game.string()}, /*merge=*/true);
  EXPECT_EQ(r.exitCode, 1);
  const uint64_t total = exe.size() + later.size();
  const std::string first = std::to_string((exe.size()) * 100 / total);
  const std::string second = std::to_string((exe.size() + (4u << 20)) * 100 / total);
  EXPECT_EQ(r.out, kDiscOk + "STEP Copying SLES_246.80\nPROGRESS " + first + "\nSTEP Copying LATER.BIN\nPROGRESS " +
                       second + "\nCopying LATER.BIN failed (disc image truncated or disk full?)\nThe disc image could not be read to the end of this file.\n");
  EXPECT_EQ(setuptest::readFile(game / "SLES_246.80"), exe);
  EXPECT_FALSE(fs::exists(game / "LATER.BIN"));
  EXPECT_FALSE(fs::exists(game / "LATER.BIN.part"));
}

TEST(QlnSetupCliTest, FullDisk) {
  REQUIRE_STANDIN_DIGEST();
  TempFolder dir;
  writeDiscTree(dir / "tree");
  ASSERT_TRUE(makeImage("genisoimage", dir / "tree", dir / "disc.iso"));
  const fs::path game = dir / "game";
  // 2 MiB per file: the small files fit, the 10 MiB one does not.
  const ProgramRun r = runSetupWithFileLimit(2048, {(dir / "disc.iso").string(), game.string()});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "Copying DATA/TEN.BIN failed (disc image truncated or disk full?)\n"
                   "The system said: File too large.\n");
  EXPECT_EQ(r.out.rfind(kDiscOk, 0), 0u);
  EXPECT_FALSE(fs::exists(game / "DATA" / "TEN.BIN.part"));
  EXPECT_FALSE(fs::exists(game / "DATA" / "TEN.BIN"));
  // Files before it in the list are complete.
  EXPECT_EQ(setuptest::readFile(game / "A.B").size(), 2u);
}

TEST(QlnSetupCliTest, ReadOnlyGameFolder) {
  REQUIRE_STANDIN_DIGEST();
  TempFolder dir;
  fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
  setuptest::writeFile(dir / "disc.iso", isotest::buildIso({{"SLES_246.80", false, setuptest::standinExecutable(), 0},
                                                           {"DATA", true, {}, 0},
                                                           {"DATA/F.BIN", false, {1}, 0}}));
  ::chmod((dir / "disc.iso").c_str(), 0644);
  fs::create_directories(dir / "game");
  ::chmod((dir / "game").c_str(), 0555);
  ProgramRun r;
  if (!runSetupUnprivileged({(dir / "disc.iso").string(), (dir / "game").string()}, r)) {
    GTEST_SKIP() << "running as root without setpriv: cannot make a folder read-only for the program";
  }
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, kDiscOk + "STEP Copying SLES_246.80\n");
  EXPECT_EQ(r.err, "Could not write " + (dir / "game" / "SLES_246.80").string() + "\nThe system said: Permission denied.\n");
  EXPECT_TRUE(fs::is_empty(dir / "game"));
}

TEST(QlnSetupCliTest, DiscFolderWithAnUnreadableSubfolder) {
  REQUIRE_STANDIN_DIGEST();
  TempFolder dir;
  fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
  fs::create_directories(dir / "disc" / "LOCKED");
  setuptest::writeFile(dir / "disc" / "SLES_246.80", setuptest::standinExecutable());
  ::chmod((dir / "disc").c_str(), 0755);
  ::chmod((dir / "disc" / "LOCKED").c_str(), 0);
  ProgramRun r;
  if (!runSetupUnprivileged({(dir / "disc").string(), (dir / "game").string()}, r)) {
    GTEST_SKIP() << "running as root without setpriv: cannot make a folder unreadable for the program";
  }
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Could not read the folder " + (dir / "disc").string() + "\nCould not open LOCKED: Permission denied.\n");
}

// ---------------------------------------------------------------------------
// The stand-in executable
// ---------------------------------------------------------------------------

TEST(QlnSetupCliTest, StandinScriptWritesTheTestsStandin) {
  TempFolder dir;
  const ProgramRun r =
      testing_support::runProgram({"bash", std::string(QLN_SOURCE_DIR) + "/scripts/make_standin_elf.sh",
                                   (dir / "SLES_246.80").string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const Bytes written = setuptest::readFile(dir / "SLES_246.80");
  EXPECT_EQ(written, setuptest::standinExecutable());
  ASSERT_GE(written.size(), 4u);
  EXPECT_EQ(std::string(written.begin(), written.begin() + 4), "\x7F" "ELF");
}

}  // namespace
