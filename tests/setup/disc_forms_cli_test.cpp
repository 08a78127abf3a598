// qln_setup reading the forms players keep their discs in, as a user runs it: raw
// .bin images with and without their .cue, CHDs of every kind chdman writes, a drive
// (a loop device), each copied into a game folder and compared byte for byte with
// what the ISO they were made from gives; then damaged and hostile images of each
// form, which end with exit code 2 and a line that says what is wrong.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "setup/disc_image.h"
#include "setup/iso9660.h"
#include "support/programs.h"
#include "support/temp_folder.h"
#include "test_discs.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using setuptest::Bytes;
using testing_support::ProgramRun;
using testing_support::TempFolder;

const std::string kSetup = QLN_SETUP_BINARY;
const std::string kDiscOk = "Disc OK: Hearthmoor (Europe, SLES_246.80)\n";
const std::string kNotImage = "This is not a readable PS2 disc image (ISO 9660, 2048-byte sectors): ";

#define REQUIRE_STANDIN_DIGEST()                                                                      \
  if (!QLN_SETUP_ACCEPTS_STANDIN) {                                                                   \
    GTEST_SKIP() << "QLN_EXPECTED_SHA1 is not the stand-in's digest, so no test disc can pass the check"; \
  }
#define REQUIRE_CHDMAN() \
  if (!disctest::haveChdman()) FAIL() << "chdman is not installed (scripts/fetch_deps.sh --with-tests installs mame-tools)"

ProgramRun runSetup(const std::vector<std::string>& args) {
  std::vector<std::string> argv{kSetup};
  argv.insert(argv.end(), args.begin(), args.end());
  return testing_support::runProgram(argv);
}

// A small disc: the stand-in executable, SYSTEM.CNF, a file over many CHD hunks and
// long enough for a CHD read to be split in two halves, an empty file, nested folders.
void writeDiscTree(const fs::path& root) {
  fs::create_directories(root / "DATA" / "SUB");
  fs::create_directories(root / "MOVIES");
  setuptest::writeFile(root / "SLES_246.80", setuptest::standinExecutable());
  setuptest::writeText(root / "SYSTEM.CNF", "BOOT2 = cdrom0:\\SLES_246.80;1\r\nVMODE = PAL\r\n");
  setuptest::writeFile(root / "DATA" / "BIG.BIN", setuptest::patternBytes(1500000, 11));
  setuptest::writeFile(root / "DATA" / "SUB" / "EMPTY.DAT", {});
  setuptest::writeFile(root / "MOVIES" / "INTRO.PSS", setuptest::patternBytes(150000, 12));
}

// The test disc as an ISO and in the raw forms, made once per test program; its
// CHDs are made by chdman (the slow part) only when a test asks for one.
struct Forms {
  TempFolder dir;
  Bytes iso;
  std::map<std::string, std::string> copied;  // the game folder the ISO gives
  std::string problem;                          // why the disc could not be made
  std::map<std::string, bool> chdsMade;

  // Makes the CHD of that name (see chdArguments) unless it is there; false when
  // chdman failed.
  bool chd(const std::string& name);
};

std::string tocLength(size_t sectors) {
  // mm:ss:ff, 75 frames a second
  const auto two = [](size_t n) { return std::string(n < 10 ? "0" : "") + std::to_string(n); };
  return two(sectors / 4500) + ":" + two(sectors / 75 % 60) + ":" + two(sectors % 75);
}

// chdman's arguments for each CHD the tests use: every kind it writes.
std::vector<std::string> chdArguments(const std::string& name, const fs::path& d) {
  const std::string iso = (d / "disc.iso").string();
  if (name == "cd.chd") return {"createcd", "-i", iso};  // MODE1 frames, LZMA, zlib and FLAC
  if (name == "cd-none.chd") return {"createcd", "-c", "none", "-i", iso};
  if (name == "cd-mode1raw.chd") return {"createcd", "-i", (d / "mode1.cue").string()};
  if (name == "cd-mode2raw.chd") return {"createcd", "-i", (d / "mode2.cue").string()};
  if (name == "cd-subcode.chd") return {"createcd", "-i", (d / "subcode.toc").string()};
  if (name == "raw.chd") return {"createraw", "-hs", "4096", "-us", "2048", "-i", iso};
  if (name == "hd.chd") return {"createhd", "-ss", "2048", "-i", iso};
  return {};
}

bool Forms::chd(const std::string& name) {
  if (chdsMade.count(name) != 0) return chdsMade[name];
  std::vector<std::string> args = chdArguments(name, dir.path());
  args.insert(args.end(), {"-o", (dir / name).string()});
  return chdsMade[name] = disctest::chdman(args);
}

Forms& forms() {
  static Forms* made = [] {
    auto* f = new Forms;
    const fs::path& d = f->dir.path();
    writeDiscTree(d / "tree");
    if (testing_support::runProgram({"genisoimage", "-quiet", "-o", (d / "disc.iso").string(), (d / "tree").string()})
            .exitCode != 0) {
      f->problem = "genisoimage failed";
      return f;
    }
    f->iso = setuptest::readFile(d / "disc.iso");
    const ProgramRun r = runSetup({(d / "disc.iso").string(), (d / "game-iso").string()});
    if (r.exitCode != 0) {
      f->problem = "the ISO itself does not copy: " + r.err;
      return f;
    }
    f->copied = setuptest::snapshotTree(d / "game-iso");
    disctest::writeBinCue(f->iso, 1, d / "mode1.bin", d / "mode1.cue");
    disctest::writeBinCue(f->iso, 2, d / "mode2.bin", d / "mode2.cue");
    // Raw sectors with 96 bytes of subcode after each, which a cdrdao TOC file can
    // hand to chdman (a cue sheet cannot).
    Bytes withSubcode;
    const Bytes raw = disctest::rawSectorsFromIso(f->iso, 1);
    for (size_t at = 0; at < raw.size(); at += 2352) {
      withSubcode.insert(withSubcode.end(), raw.begin() + at, raw.begin() + at + 2352);
      for (int i = 0; i < 96; ++i) withSubcode.push_back(static_cast<uint8_t>((at / 2352 + i) & 0x3F));
    }
    setuptest::writeFile(d / "subcode.bin", withSubcode);
    setuptest::writeText(d / "subcode.toc", "CD_ROM\n\nTRACK MODE1_RAW RW_RAW\nDATAFILE \"subcode.bin\" " +
                                                tocLength(f->iso.size() / 2048) + "\n");
    return f;
  }();
  return *made;
}

// ---------------------------------------------------------------------------
// Every form gives what the ISO gives
// ---------------------------------------------------------------------------

TEST(DiscFormsCliTest, EveryFormCopiesWhatTheIsoGivesAndCheckNamesIt) {
  REQUIRE_STANDIN_DIGEST();
  REQUIRE_CHDMAN();
  Forms& f = forms();
  ASSERT_EQ(f.problem, "");
  struct Form {
    std::string name;  // file name in the forms' folder
    std::string says;  // what --check says it read it from
  };
  const Form all[] = {
      {"tree", "disc folder"},
      {"disc.iso", "ISO image"},
      {"mode1.bin", "raw image of 2352-byte sectors"},
      {"mode2.bin", "raw image of 2352-byte sectors"},
      {"mode1.cue", "cue sheet and its raw image"},
      {"mode2.cue", "cue sheet and its raw image"},
      {"cd.chd", "CHD"},
      {"cd-none.chd", "CHD"},
      {"cd-mode1raw.chd", "CHD"},
      {"cd-mode2raw.chd", "CHD"},
      {"cd-subcode.chd", "CHD"},
      {"raw.chd", "CHD"},
      {"hd.chd", "CHD"},
  };
  for (const Form& form : all) {
    SCOPED_TRACE(form.name);
    if (form.name.find(".chd") != std::string::npos) {
      ASSERT_TRUE(f.chd(form.name)) << "chdman failed";
    }
    const fs::path game = f.dir / ("game-" + form.name);
    const ProgramRun r = runSetup({(f.dir / form.name).string(), game.string()});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.rfind(kDiscOk, 0), 0u);
    EXPECT_NE(r.out.find("PROGRESS 100\nGame files ready in " + game.string() + "\n"), std::string::npos);
    EXPECT_EQ(setuptest::snapshotTree(game), f.copied);
    fs::remove_all(game);
    const ProgramRun check = runSetup({"--check", (f.dir / form.name).string()});
    EXPECT_EQ(check.exitCode, 0);
    EXPECT_EQ(check.out, kDiscOk);
    EXPECT_EQ(check.err, "Disc OK: SLES_246.80 (Europe), read from " + form.says + ".\n");
  }
}

// ---------------------------------------------------------------------------
// Damaged and hostile images
// ---------------------------------------------------------------------------

// Where `needle` first lies in `hay`, or npos.
size_t findBytes(const Bytes& hay, const Bytes& needle) {
  const auto it = std::search(hay.begin(), hay.end(), needle.begin(), needle.end());
  return it == hay.end() ? std::string::npos : static_cast<size_t>(it - hay.begin());
}

// 64 bytes from the middle of DATA/BIG.BIN, to find that file's data in an image.
Bytes bigFileSample() {
  const Bytes big = setuptest::patternBytes(1500000, 11);
  return Bytes(big.begin() + 400000, big.begin() + 400064);
}

uint64_t getBe(const Bytes& b, size_t at, int bytes) {
  uint64_t value = 0;
  for (int i = 0; i < bytes; ++i) value = value << 8 | b[at + static_cast<size_t>(i)];
  return value;
}

void putBe(Bytes& b, size_t at, uint64_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i, value >>= 8) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value);
}

TEST(DiscFormsCliTest, DamagedImagesEndWithTheirOwnLine) {
  REQUIRE_STANDIN_DIGEST();
  REQUIRE_CHDMAN();
  Forms& f = forms();
  ASSERT_EQ(f.problem, "");
  ASSERT_TRUE(f.chd("cd.chd") && f.chd("raw.chd")) << "chdman failed";
  const Bytes cd = setuptest::readFile(f.dir / "cd.chd");
  // A compressed CHD: its map keeps a checksum of every hunk (an uncompressed one
  // keeps none). The test file's data does not compress, so it lies there as is.
  const Bytes raw = setuptest::readFile(f.dir / "raw.chd");
  const Bytes mode2 = setuptest::readFile(f.dir / "mode2.bin");
  const std::string copyFailed = "Copying DATA/BIG.BIN failed (disc image truncated or disk full?)\n";
  struct Case {
    const char* name;
    std::function<void(const fs::path& disc)> write;  // writes the disc file
    int exitCode;
    std::string errStart;  // DISC stands for the disc's path
    std::string lastLine;  // how the second line starts
  };
  const Case cases[] = {
      {"a hunk whose checksum is wrong",
       [&](const fs::path& disc) {
         Bytes b = raw;
         const size_t at = findBytes(b, bigFileSample());
         ASSERT_NE(at, std::string::npos);
         b[at + 10] ^= 0x01;
         setuptest::writeFile(disc, b);
       },
       2, kDiscOk, "The CHD is damaged: hunk "},
      {"a CHD cut in half",
       [&](const fs::path& disc) { setuptest::writeFile(disc, Bytes(cd.begin(), cd.begin() + cd.size() / 2)); }, 2,
       kNotImage + "DISC\n", "The CHD header is damaged: its map or metadata lies outside the file"},
      {"a header claiming a terabyte",
       [&](const fs::path& disc) {
         Bytes b = cd;
         putBe(b, 32, 1ull << 40, 8);
         setuptest::writeFile(disc, b);
       },
       2, kNotImage + "DISC\n", "The CHD header is damaged: it claims 1099511627776 bytes of disc."},
      {"a header with hunks of no bytes",
       [&](const fs::path& disc) {
         Bytes b = cd;
         putBe(b, 56, 0, 4);
         setuptest::writeFile(disc, b);
       },
       2, kNotImage + "DISC\n", "The CHD header is damaged: its hunk size 0 or unit size 2448 is impossible."},
      {"a track list claiming more frames than the hunks hold",
       [&](const fs::path& disc) {
         Bytes b = cd;
         const std::string key = "FRAMES:";
         size_t at = findBytes(b, Bytes(key.begin(), key.end()));
         ASSERT_NE(at, std::string::npos);
         for (at += key.size(); b[at] >= '0' && b[at] <= '9'; ++at) b[at] = '9';
         setuptest::writeFile(disc, b);
       },
       2, kNotImage + "DISC\n", "The CHD is damaged: its data track runs past its last hunk."},
      // Regression (found by the fuzzer): libchdr shifted by a negative amount.
      {"a hunk map asking for 200-bit fields",
       [&](const fs::path& disc) {
         Bytes b = cd;
         b[getBe(b, 40, 8) + 12] = 200;
         setuptest::writeFile(disc, b);
       },
       2, kNotImage + "DISC\n", "The CHD is damaged: its hunk map's header is impossible."},
      // Regression (found by the fuzzer): a metadata link that reads as a
      // negative offset made our seek negate INT64_MIN.
      {"a metadata chain linking below the file's start",
       [&](const fs::path& disc) {
         Bytes b = cd;
         const size_t meta = getBe(b, 48, 8);
         putBe(b, meta, 0x514C4E30, 4);  // a tag nobody looks for: the search follows the link
         putBe(b, meta + 8, 0x8000000000000000ull, 8);
         setuptest::writeFile(disc, b);
       },
       2, kNotImage + "DISC\n", "It is neither an ISO 9660 image, a CHD, a cue sheet nor a raw image"},
      {"a CHD of version 4",
       [&](const fs::path& disc) {
         Bytes b = cd;
         putBe(b, 12, 4, 4);
         setuptest::writeFile(disc, b);
       },
       2, kNotImage + "DISC\n", "This CHD is version 4; qln_setup reads version 5"},
      {"a CHD that needs a parent",
       [&](const fs::path& disc) {
         Bytes b = cd;
         b[110] = 0x42;
         setuptest::writeFile(disc, b);
       },
       2, kNotImage + "DISC\n", "This CHD holds only the changes to a parent CHD"},
      {"a mode 2 form 2 sector in a file",
       [&](const fs::path& disc) {
         Bytes b = mode2;
         const size_t at = findBytes(b, bigFileSample());
         ASSERT_NE(at, std::string::npos);
         b[at / 2352 * 2352 + 18] |= 0x20;
         setuptest::writeFile(disc, b);
       },
       2, kDiscOk, "Sector "},
      {"a raw image cut in a file",
       [&](const fs::path& disc) {
         const size_t at = findBytes(mode2, bigFileSample());
         ASSERT_NE(at, std::string::npos);
         setuptest::writeFile(disc, Bytes(mode2.begin(), mode2.begin() + static_cast<long>(at)));
       },
       1, kDiscOk, "The disc image could not be read to the end of this file."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder dir;
    c.write(dir / "disc");
    if (testing::Test::HasFatalFailure()) return;
    const ProgramRun r = runSetup({(dir / "disc").string(), (dir / "game").string()});
    std::string errStart = c.errStart;
    if (const size_t at = errStart.find("DISC"); at != std::string::npos) errStart.replace(at, 4, (dir / "disc").string());
    EXPECT_EQ(r.exitCode, c.exitCode);
    if (errStart == kDiscOk) {
      // Found during the copy: the disc line and progress went out, then the copy's
      // message, then the line about the image.
      EXPECT_EQ(r.out.rfind(kDiscOk, 0), 0u);
      EXPECT_EQ(r.err.rfind(copyFailed, 0), 0u) << r.err;
      const std::string rest = r.err.substr(std::min(r.err.size(), copyFailed.size()));
      EXPECT_EQ(rest.rfind(c.lastLine, 0), 0u) << r.err;
      EXPECT_EQ(std::count(rest.begin(), rest.end(), '\n'), c.lastLine.empty() ? 0 : 1) << r.err;
      EXPECT_FALSE(fs::exists(dir / "game" / "DATA" / "BIG.BIN"));
      EXPECT_FALSE(fs::exists(dir / "game" / "DATA" / "BIG.BIN.part"));
    } else {
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err.rfind(errStart, 0), 0u) << r.err;
      const std::string rest = r.err.substr(std::min(r.err.size(), errStart.size()));
      EXPECT_EQ(rest.rfind(c.lastLine, 0), 0u) << r.err;
      EXPECT_EQ(std::count(rest.begin(), rest.end(), '\n'), 1) << r.err;
      EXPECT_FALSE(fs::exists(dir / "game"));
    }
  }
}

TEST(DiscFormsCliTest, CueSheetsFindTheirFileOnlyBesideThem) {
  REQUIRE_STANDIN_DIGEST();
  Forms& f = forms();
  ASSERT_EQ(f.problem, "");
  TempFolder dir;
  fs::create_directories(dir / "cues");
  disctest::writeBinCue(f.iso, 2, dir / "game.bin", dir / "unused.cue");
  // The bin lies one folder up; the cue's climbing path is taken as the name alone.
  setuptest::writeText(dir / "cues" / "climb.cue", "FILE \"../game.bin\" BINARY\nTRACK 01 MODE2/2352\nINDEX 01 00:00:00\n");
  ProgramRun r = runSetup({"--check", (dir / "cues" / "climb.cue").string()});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, kNotImage + (dir / "cues" / "climb.cue").string() + "\nThe cue sheet's file " +
                       (dir / "cues" / "game.bin").string() + " cannot be opened: No such file or directory.\n");
  // A Windows path to a file that is beside the cue finds it.
  setuptest::writeText(dir / "windows.cue", "FILE \"D:\\dumps\\game.bin\" BINARY\nTRACK 01 MODE2/2352\nINDEX 01 00:00:00\n");
  r = runSetup({"--check", (dir / "windows.cue").string()});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, kDiscOk);
}

// Regression (found by the fuzzer): a CD CHD decoded from memory asked the memory
// image to copy nothing into no buffer, which the sanitizers stop on.
TEST(DiscFormsCliTest, CdChdDecodedFromMemoryListsLikeItsIso) {
  REQUIRE_CHDMAN();
  Forms& f = forms();
  ASSERT_EQ(f.problem, "");
  ASSERT_TRUE(f.chd("cd.chd")) << "chdman failed";
  const Bytes chd = setuptest::readFile(f.dir / "cd.chd");
  setup::DiscForm form = setup::DiscForm::Iso;
  std::string why;
  std::unique_ptr<setup::ImageBytes> image =
      setup::decodeImage(std::make_unique<setup::MemoryImage>(std::as_bytes(std::span(chd))), f.dir.path(), form, why);
  ASSERT_TRUE(image) << why;
  EXPECT_EQ(form, setup::DiscForm::Chd);
  EXPECT_EQ(image->size(), f.iso.size());
  std::vector<setup::DiscEntry> fromChd;
  std::vector<setup::DiscEntry> fromIso;
  ASSERT_TRUE(setup::listImageBytes(*image, fromChd, &why)) << why;
  setup::MemoryImage iso(std::as_bytes(std::span(f.iso)));
  ASSERT_TRUE(setup::listImageBytes(iso, fromIso));
  ASSERT_EQ(fromChd.size(), fromIso.size());
  for (size_t i = 0; i < fromChd.size(); ++i) EXPECT_EQ(fromChd[i].relativePath, fromIso[i].relativePath);
}

// ---------------------------------------------------------------------------
// Drives
// ---------------------------------------------------------------------------

// Runs losetup; its standard output, or nothing with why set when it fails.
std::optional<std::string> losetup(const std::vector<std::string>& args, std::string& why) {
  std::vector<std::string> argv{"losetup"};
  argv.insert(argv.end(), args.begin(), args.end());
  const ProgramRun r = testing_support::runProgram(argv);
  if (r.exitCode != 0) {
    why = "losetup " + args.front() + " failed here (" + (r.err.empty() ? "not allowed?" : r.err) + ")";
    return std::nullopt;
  }
  std::string out = r.out;
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

TEST(DiscFormsCliTest, ADriveReadsAsAnImageAndAnEmptyOneSaysSo) {
  REQUIRE_STANDIN_DIGEST();
  Forms& f = forms();
  ASSERT_EQ(f.problem, "");
  if (!setuptest::haveTool("losetup")) GTEST_SKIP() << "losetup is not installed";
  std::string why;
  const std::optional<std::string> device =
      losetup({"--find", "--show", "--read-only", (f.dir / "disc.iso").string()}, why);
  if (!device) GTEST_SKIP() << why << ": no loop device to test a drive with";
  TempFolder dir;
  const ProgramRun copy = runSetup({*device, (dir / "game").string()});
  const ProgramRun check = runSetup({"--check", *device});
  losetup({"--detach", *device}, why);
  EXPECT_EQ(copy.exitCode, 0) << copy.err;
  EXPECT_EQ(setuptest::snapshotTree(dir / "game"), f.copied);
  EXPECT_EQ(check.err, "Disc OK: SLES_246.80 (Europe), read from disc drive.\n");
  // A loop device with no file behind it is a drive without a disc.
  const std::optional<std::string> empty = losetup({"--find"}, why);
  if (!empty) GTEST_SKIP() << why;
  const ProgramRun r = runSetup({"--check", *empty});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "There is no disc in " + *empty + ".\n");
}

// ---------------------------------------------------------------------------
// What qln_setup needs at run time
// ---------------------------------------------------------------------------

TEST(DiscFormsCliTest, NeedsOnlyTheCAndCppRuntime) {
  const ProgramRun r = testing_support::runProgram({"ldd", kSetup});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const char* allowed[] = {"linux-vdso.so", "libstdc++.so", "libm.so", "libgcc_s.so", "libc.so", "ld-linux",
                           // the sanitizer builds add their runtimes
                           "libasan.so", "libubsan.so", "libtsan.so"};
  size_t start = 0;
  for (size_t nl = r.out.find('\n'); nl != std::string::npos; start = nl + 1, nl = r.out.find('\n', start)) {
    const std::string line = r.out.substr(start, nl - start);
    const bool known = std::any_of(std::begin(allowed), std::end(allowed),
                                   [&](const char* name) { return line.find(name) != std::string::npos; });
    EXPECT_TRUE(known) << "qln_setup needs " << line;
  }
}

}  // namespace
