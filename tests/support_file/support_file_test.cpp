// The support file as a helper opens it: written into a launcher folder with
// planted secrets, unpacked with the real tar, checked for every item and for
// the absence of every secret; the masking and the machine facts on small
// fixtures; a folder that cannot take it gives the reason and leaves nothing.
#include <sys/mount.h>

#include <ctime>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/programs.h"
#include "support/temp_folder.h"
#include "support_file/support_file.h"

namespace {

using namespace launcher;
using testing_support::readFile;
using testing_support::runProgram;
using testing_support::TempFolder;
using testing_support::writeFile;

// These values are planted in the fixtures and then searched for in every unpacked file; any match
// fails the test.
constexpr const char* kHome = "/home/tester";
constexpr const char* kJoinCode = "QLN-7G4K-PX2M-88RA";
constexpr const char* kCoopName = "Ravenna";
constexpr const char* kEosSecret = "s3cr3t-Cl1ent-Value";

// ---------------------------------------------------------------------------
// Masking
// ---------------------------------------------------------------------------
TEST(SupportFile, MaskingHidesTheHomeFolderTheCodeAndTheNameOnly) {
  SecretMask mask;
  mask.home = kHome;
  mask.secrets = {kJoinCode};
  mask.names = {"Al"};
  struct Case {
    const char* name;
    const char* text;
    const char* masked;
  };
  // "/home/testers/x" and "/home/tester.old" show that the home folder is replaced only where it
  // ends at a path boundary. "Alpha" keeps its "Al" while the lone word "Al" is masked.
  const Case cases[] = {
      {"home folder and below", "/home/tester/Games/x and /home/tester", "~/Games/x and ~"},
      {"a longer home of someone else stays", "/home/testers/x /home/tester.old", "/home/testers/x /home/tester.old"},
      {"join code inside other text", "ZEPH_NETPLAY_CODE=QLN-7G4K-PX2M-88RA;", "ZEPH_NETPLAY_CODE=[hidden];"},
      {"a name as a word", "net_name = Al\nAlpha says hi to Al.", "net_name = [co-op name]\nAlpha says hi to [co-op name]."},
      {"nothing to mask", "plain line\n", "plain line\n"},
  };
  for (const Case& c : cases) {
    // Labels each failure with its case, since all the cases share one EXPECT.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(maskSecrets(c.text, mask), c.masked);
  }
}

// ---------------------------------------------------------------------------
// The machine's facts
// ---------------------------------------------------------------------------
TEST(SupportFile, SystemTextTellsTheInstructionSetsTheCpuLacks) {
  SystemSources s;
  s.osRelease = "NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n";
  // Two "processor" blocks give "2 threads". Only the first block lists flags, and they lack avx2,
  // fma, bmi1, bmi2 and f16c, which produces the expected missing list in that order.
  s.cpuinfo =
      "processor\t: 0\nmodel name\t: Intel(R) Core(TM) i5-2500K CPU @ 3.30GHz\n"
      "flags\t\t: fpu sse4_1 sse4_2 popcnt avx\n\nprocessor\t: 1\nmodel name\t: Intel(R) Core(TM) i5-2500K\n";
  s.meminfo = "MemTotal:       16318480 kB\nMemAvailable:   9000000 kB\n";
  s.kernel = "Linux 6.1.0-18-amd64 #1 SMP x86_64";
  WindowFacts w;
  w.glRenderer = "llvmpipe (LLVM 15.0.6, 256 bits)";
  w.glVersion = "4.5 (Core Profile) Mesa 22.3.6";
  w.glVendor = "Mesa";
  w.screenWidth = 1280;
  w.screenHeight = 800;
  // Printed with two decimals, so 1.5 shows as "scale 1.50".
  w.scale = 1.5f;
  w.steamDeck = true;
  const std::string text = systemText(s, w);
  // These are substring checks, so an entry such as "GL renderer: llvmpipe" needs only to begin
  // its line.
  for (const char* line : {"Distribution: Debian GNU/Linux 12 (bookworm)\n",
                           "CPU: Intel(R) Core(TM) i5-2500K CPU @ 3.30GHz (2 threads)\n",
                           "Missing instruction sets the game may need: AVX2, FMA, BMI1, BMI2, F16C\n",
                           "Memory: 16318480 kB total, 9000000 kB available\n", "GL renderer: llvmpipe",
                           "Screen: 1280x800, scale 1.50\n", "Session: desktop\n", "Steam Deck: yes\n",
                           "Flatpak: no\n", "Kernel: Linux 6.1.0-18-amd64"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n--- in ---\n" << text;
  }
  // "avx" is in the flags, "avx2" is not: a word match, not a prefix match.
  EXPECT_NE(text.find(" AVX yes, AVX2 no,"), std::string::npos) << text;
}

// ---------------------------------------------------------------------------
// The whole file, opened with tar
// ---------------------------------------------------------------------------
struct LauncherFolder {
  TempFolder dir;
  // This uses `dir`, so `dir` must stay declared above `exe`; members are built in declaration
  // order.
  fs::path exe = dir / "extracted" / "SLES_246.80";
  LauncherFolder() {
    // The literal is split because "\x7fELF" would read E and F as more hex digits of the escape.
    writeFile(exe, "\x7f" "ELF not the real game");
    // Holds the home folder, the co-op name and the join code to be masked. The segfault line must
    // come through masking unchanged.
    writeFile(dir / "run_log.txt", std::string("ps2EntryRunner started in ") + kHome +
                                       "/Games/quillon\nZEPH_NETPLAY_NAME=" + kCoopName + "\nZEPH_NETPLAY_CODE=" +
                                       kJoinCode + "\nsegfault at 0x10\n");
    writeFile(dir / "build_output.txt", std::string("STEP Compiling\nEOS secret leaked: ") + kEosSecret + "\n");
    writeFile(dir / "build_status.txt", "exit_code = 0\n");
    writeFile(dir / "launcher.ini", std::string("net_name = ") + kCoopName + "\nnet_code = " + kJoinCode +
                                        "\nelf = " + kHome + "/Games/quillon/extracted/SLES_246.80\n");
    writeFile(dir / "version.txt", "1.4.2\n");
    // eos.ini is handed to secretMaskFor so that its values get masked, and it must not be packed
    // itself.
    writeFile(dir / "eos.ini", std::string("client_id = xyzClientId42\nclient_secret = ") + kEosSecret + "\n");
    // setup_output.txt is missing: contents.txt says so.
  }
  SupportInputs inputs() const {
    SupportInputs in;
    in.launcherFolder = dir.path();
    in.gameExecutable = exe;
    in.setupTool = QLN_SETUP_PATH;
    ModInfo mod;
    mod.folderName = "hd-fonts";
    mod.name = "HD fonts";
    mod.version = "2.1";
    mod.priority = 5;
    mod.fileCount = 12;
    mod.textureCount = 40;
    // A disabled mod appears as "off", followed by its priority 5, 12 files and 40 textures, as
    // checked on the mods.txt line below.
    mod.enabled = false;
    in.mods = {mod};
    in.window.glRenderer = "llvmpipe";
    in.mask = secretMaskFor(kHome, kJoinCode, kCoopName, dir / "eos.ini");
    return in;
  }
};

TEST(SupportFile, OpenedWithTarItHoldsEveryItemAndNoSecret) {
  LauncherFolder f;
  const std::vector<SupportEntry> entries = gatherSupportFiles(f.inputs());
  const std::time_t now = std::time(nullptr);
  // `now` is kept so that the expected name can be built again with supportFileName(now).
  const SupportSaved saved = writeSupportArchive(f.dir.path(), entries, now);
  ASSERT_TRUE(saved.ok()) << saved.error;
  EXPECT_EQ(saved.file, f.dir / supportFileName(now));
  // rfind with position 0 can only match at the start, which makes this a starts-with test.
  EXPECT_EQ(saved.file.filename().string().rfind("quillon-support-", 0), 0u);

  TempFolder out;
  const auto untar = runProgram({"tar", "-xzf", saved.file.string(), "-C", out.path().string()});
  ASSERT_EQ(untar.exitCode, 0) << untar.err;
  // Removing the last 7 characters drops ".tar.gz", so "quillon-support-X.tar.gz" becomes
  // "quillon-support-X", the folder expected inside the archive.
  const std::string stem = saved.file.filename().string().substr(0, saved.file.filename().string().size() - 7);
  const fs::path inside = out / stem;
  for (const char* name : {"run_log.txt", "build_output.txt", "build_status.txt", "launcher.ini", "version.txt",
                           "game_files_check.txt", "mods.txt", "system.txt", "contents.txt"}) {
    EXPECT_TRUE(fs::is_regular_file(inside / name)) << name;
  }
  EXPECT_FALSE(fs::exists(inside / "eos.ini"));
  EXPECT_NE(readFile(inside / "contents.txt").find("setup_output.txt: not present"), std::string::npos);
  EXPECT_NE(readFile(inside / "game_files_check.txt").find("qln_setup --check"), std::string::npos);
  EXPECT_NE(readFile(inside / "game_files_check.txt").find("(exit code"), std::string::npos);
  EXPECT_NE(readFile(inside / "mods.txt").find("off         5     12        40  2.1  hd-fonts (HD fonts)"),
            std::string::npos)
      << readFile(inside / "mods.txt");
  EXPECT_NE(readFile(inside / "run_log.txt").find("~/Games/quillon"), std::string::npos);
  EXPECT_NE(readFile(inside / "run_log.txt").find("segfault at 0x10"), std::string::npos);

  // No secret in any file, whatever its name.
  for (const auto& e : fs::recursive_directory_iterator(out.path())) {
    if (!e.is_regular_file()) continue;
    const std::string bytes = readFile(e.path());
    for (const char* secret : {kJoinCode, kCoopName, kEosSecret, "xyzClientId42", kHome}) {
      EXPECT_EQ(bytes.find(secret), std::string::npos) << secret << " in " << e.path().filename();
    }
  }
  // Nothing else was left beside it.
  for (const auto& e : fs::directory_iterator(f.dir.path())) {
    EXPECT_EQ(e.path().filename().string().find(".partial"), std::string::npos) << e.path();
  }
}

TEST(SupportFile, AFolderThatCannotTakeItGivesItsReasonAndLeavesNothing) {
  LauncherFolder f;
  const std::vector<SupportEntry> entries = {{"run_log.txt", std::string(600 * 1024, 'x')}};
  // The target folder "gone" does not exist, and the expected reason is the system's text for that
  // error.
  const SupportSaved missing = writeSupportArchive(f.dir / "gone", entries, std::time(nullptr));
  EXPECT_FALSE(missing.ok());
  EXPECT_EQ(missing.error, "No such file or directory");

  TempFolder mountPoint;
  // When the mount fails the test is skipped, and both temporary folders are still removed.
  if (::mount("tmpfs", mountPoint.path().c_str(), "tmpfs", 0, "size=16k") != 0) {
    GTEST_SKIP() << "mounting a small tmpfs needs root (CAP_SYS_ADMIN); the full-disk case is not run here";
  }
  // Random bytes do not compress: the archive cannot fit in 16 KiB.
  std::string noise(200 * 1024, '\0');
  // A linear congruential step with a fixed seed, keeping only the top byte of each state. The
  // same noise comes out on every run.
  uint32_t x = 12345;
  for (char& c : noise) c = static_cast<char>((x = x * 1664525u + 1013904223u) >> 24);
  // 200 KiB of noise cannot fit on a 16 KiB tmpfs.
  const SupportSaved full = writeSupportArchive(mountPoint.path(), {{"run_log.txt", noise}}, std::time(nullptr));
  EXPECT_FALSE(full.ok());
  EXPECT_EQ(full.error, "No space left on device");
  // Zero entries shows that the failed write removed its partial file from the full disk.
  EXPECT_EQ(std::distance(fs::directory_iterator(mountPoint.path()), fs::directory_iterator()), 0);
  ::umount2(mountPoint.path().c_str(), MNT_DETACH);
}

}  // namespace
