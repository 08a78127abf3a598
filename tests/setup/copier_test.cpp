// The copier: progress lines, the .part file and its rename, and every failure it
// reports, through the kernel copy and through the plain buffer path alike.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>

#include "setup/copier.h"
#include "setup/disc_folder.h"
#include "setup/iso9660.h"
#include "support/temp_folder.h"
#include "test_iso.h"
#include "test_support.h"
#include "setup/verify.h"

namespace {

namespace fs = std::filesystem;
using setup::DiscEntry;
using setuptest::Bytes;
using testing_support::TempFolder;

constexpr size_t kMiB = 1u << 20;

// Standard output and error of one copy, kept in temporary files.
struct Captured {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> out{std::tmpfile(), &std::fclose};
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> err{std::tmpfile(), &std::fclose};
  setup::SetupStreams streams() const { return {out.get(), err.get()}; }
  static std::string text(std::FILE* f) {
    std::fflush(f);
    std::string s;
    std::rewind(f);
    for (int c = std::fgetc(f); c != EOF; c = std::fgetc(f)) s += static_cast<char>(c);
    return s;
  }
  std::string outText() const { return text(out.get()); }
  std::string errText() const { return text(err.get()); }
};

// A disc listed from an image file on disk, so the kernel copy path can run.
struct Disc {
  setup::DiscSource source;
  std::vector<DiscEntry> entries;
};

Disc imageDisc(const fs::path& iso) {
  Disc disc;
  EXPECT_TRUE(setup::listDiscImage(iso, disc.source, disc.entries));
  return disc;
}

Disc folderDisc(const fs::path& folder) {
  Disc disc;
  EXPECT_TRUE(setup::listDiscFolder(folder, disc.entries));
  return disc;
}

const bool kBothPaths[] = {true, false};

// A disc listed from an image held in bytes, read through the given image.
Disc memoryDisc(std::unique_ptr<setup::ImageBytes> image) {
  Disc disc;
  EXPECT_TRUE(setup::listImageBytes(*image, disc.entries));
  disc.source.image = std::move(image);
  return disc;
}

// An image in memory whose reads in [badBegin, badEnd) fail, like a scratch on the
// disc. With wait set, a read there first waits (up to a few seconds) for some read
// past the scratch, so the copy has run ahead of the failing file when it fails.
class ScratchedImage final : public setup::ImageBytes {
 public:
  ScratchedImage(const Bytes& bytes, uint64_t badBegin, uint64_t badEnd, bool wait)
      : bytes_(bytes),
        memory_({reinterpret_cast<const std::byte*>(bytes_.data()), bytes_.size()}),
        badBegin_(badBegin),
        badEnd_(badEnd),
        wait_(wait) {}
  size_t readAt(uint64_t offset, std::byte* out, size_t n) override {
    std::unique_lock<std::mutex> lock(mutex_);
    if (offset < badEnd_ && offset + n > badBegin_) {
      if (wait_) readPast_.wait_for(lock, std::chrono::seconds(5), [this] { return sawReadPast_; });
      return 0;
    }
    if (offset >= badEnd_) {
      sawReadPast_ = true;
      readPast_.notify_all();
    }
    return memory_.readAt(offset, out, n);
  }
  uint64_t size() const override { return bytes_.size(); }
  bool sawReadPast() {
    std::lock_guard<std::mutex> lock(mutex_);
    return sawReadPast_;
  }

 private:
  const Bytes bytes_;
  setup::MemoryImage memory_;
  const uint64_t badBegin_;
  const uint64_t badEnd_;
  const bool wait_;
  std::mutex mutex_;
  std::condition_variable readPast_;
  bool sawReadPast_ = false;
};

// While it lives, no file this process writes may grow past `bytes`: a write beyond
// fails with EFBIG, as on a full disk. SIGXFSZ, which would end the process, is
// ignored meanwhile, as qln_setup ignores it. Keep it around the copy alone, so the
// test's own output is not cut.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    EXPECT_EQ(::getrlimit(RLIMIT_FSIZE, &saved_), 0);
    savedHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved_;
    limited.rlim_cur = std::min(bytes, saved_.rlim_max);
    EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, savedHandler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  void (*savedHandler_)(int) = SIG_DFL;
};

// The options that copy one entry after another, the reference for copying ahead.
setup::CopyOptions oneAtATime(bool kernel = true) {
  setup::CopyOptions options;
  options.kernelCopy = kernel;
  options.workers = 1;
  return options;
}

const DiscEntry* findEntry(const std::vector<DiscEntry>& entries, const std::string& path) {
  for (const DiscEntry& e : entries) {
    if (e.relativePath == path) return &e;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// Successful copies
// ---------------------------------------------------------------------------

TEST(CopierTest, TenMebibyteFileWritesOneLinePerChunk) {
  TempFolder dir;
  const Bytes data = setuptest::patternBytes(10 * kMiB, 5);
  fs::create_directories(dir / "disc");
  setuptest::writeFile(dir / "disc" / "MOVIE.PSS", data);
  setuptest::writeFile(dir / "image.iso", isotest::buildIso({{"MOVIE.PSS", false, data, 0}}));
  setuptest::writeFile(dir / "folders.iso", isotest::buildIso({{"MOVIE.PSS", false, data, 0}, {"EXTRA", true, {}, 0}}));
  struct Case {
    const char* name;  // also the image's file name, or "folder"
    const char* lines;
  };
  const Case cases[] = {
      {"folder", "STEP Copying MOVIE.PSS\nPROGRESS 40\nPROGRESS 80\nPROGRESS 100\n"},
      {"image.iso", "STEP Copying MOVIE.PSS\nPROGRESS 40\nPROGRESS 80\nPROGRESS 100\n"},
      // The folder's directory extent counts in the total but is not copied, so the
      // copy ends below 100 (the program's closing line follows). The folder has no
      // step line.
      {"folders.iso", "STEP Copying MOVIE.PSS\nPROGRESS 39\nPROGRESS 79\nPROGRESS 99\n"},
  };
  for (const Case& c : cases) {
    for (bool kernel : kBothPaths) {
      SCOPED_TRACE(std::string(c.name) + (kernel ? ", kernel copy" : ", buffer copy"));
      const bool image = std::string(c.name) != "folder";
      const Disc disc = image ? imageDisc(dir / c.name) : folderDisc(dir / "disc");
      const fs::path game = dir / ("game_" + std::string(c.name) + (kernel ? "_k" : "_b"));
      fs::create_directories(game);
      Captured cap;
      ASSERT_TRUE(setup::copyDiscEntries(disc.entries, disc.source, game, cap.streams(), {kernel}));
      EXPECT_EQ(cap.outText(), c.lines);
      EXPECT_EQ(cap.errText(), "");
      EXPECT_EQ(setuptest::readFile(game / "MOVIE.PSS"), data);
      EXPECT_FALSE(fs::exists(game / "MOVIE.PSS.part"));
    }
  }
}

TEST(CopierTest, TreeWithFilesAroundTheChunkSizeIsCopiedExactly) {
  TempFolder dir;
  const std::vector<isotest::Node> nodes = {
      {"SLES_246.80", false, setuptest::standinExecutable(), 0},
      {"DATA", true, {}, 0},
      {"DATA/CHUNK_M1.BIN", false, setuptest::patternBytes(setup::kChunkSize - 1, 1), 0},
      {"DATA/CHUNK.BIN", false, setuptest::patternBytes(setup::kChunkSize, 2), 0},
      {"DATA/EMPTY.DAT", false, {}, 0},
      {"DATA/DEEP", true, {}, 0},
      {"DATA/DEEP/CHUNK_P1.BIN", false, setuptest::patternBytes(setup::kChunkSize + 1, 3), 0},
      // A file in two extents with a gap between them: copied as one file.
      {"SPLIT.BIN", false, setuptest::patternBytes(setup::kChunkSize + 5000, 4), 2 * isotest::kSector},
      {"EMPTYDIR", true, {}, 0},
  };
  setuptest::writeFile(dir / "tree.iso", isotest::buildIso(nodes));
  std::string firstOut;
  for (bool kernel : kBothPaths) {
    SCOPED_TRACE(kernel ? "kernel copy" : "buffer copy");
    const Disc disc = imageDisc(dir / "tree.iso");
    const fs::path game = dir / (kernel ? "game_k" : "game_b");
    Captured cap;
    ASSERT_TRUE(setup::copyDiscEntries(disc.entries, disc.source, game, cap.streams(), {kernel}));
    for (const isotest::Node& n : nodes) {
      SCOPED_TRACE(n.path);
      if (n.isFolder) {
        EXPECT_TRUE(fs::is_directory(game / n.path));
      } else {
        EXPECT_EQ(setuptest::readFile(game / n.path), n.data);
      }
    }
    // Both paths count the same chunks, so they write the same lines.
    if (firstOut.empty()) firstOut = cap.outText();
    EXPECT_EQ(cap.outText(), firstOut);
  }
}

TEST(CopierTest, LinesOnlyWhenTheWholePercentageChanges) {
  // Chunks of 1, 1, 1 and 997 bytes of 1000: 0 %, 0 %, 0 %, 100 %.
  TempFolder dir;
  Bytes image = isotest::buildIso({{"A", false, {1}, 0}, {"B", false, {2}, 0}, {"C", false, {3}, 0},
                                   {"D", false, setuptest::patternBytes(997, 1), 0}});
  setuptest::writeFile(dir / "d.iso", image);
  const Disc disc = imageDisc(dir / "d.iso");
  Captured cap;
  ASSERT_TRUE(setup::copyDiscEntries(disc.entries, disc.source, dir / "game", cap.streams()));
  EXPECT_EQ(cap.outText(), "STEP Copying A\nPROGRESS 0\nSTEP Copying B\nSTEP Copying C\nSTEP Copying D\nPROGRESS 100\n");
}

TEST(CopierTest, EmptyFilesAndATotalOfZero) {
  TempFolder dir;
  fs::create_directories(dir / "disc" / "SUB");
  setuptest::writeFile(dir / "disc" / "EMPTY.DAT", {});
  setuptest::writeFile(dir / "disc" / "SUB" / "ALSO.DAT", {});
  const Disc disc = folderDisc(dir / "disc");
  EXPECT_EQ(setup::totalSize(disc.entries), 0u);
  // The folder lists in the operating system's order; each file's step line comes in
  // that order, and ONE.BIN's progress line (below) right after its own.
  const auto stepsWith100After = [](const std::vector<DiscEntry>& entries, const std::string& moving) {
    std::string lines;
    for (const DiscEntry& e : entries) {
      if (!e.isFolder) lines += "STEP Copying " + e.relativePath + "\n";
      if (e.relativePath == moving) lines += "PROGRESS 100\n";
    }
    return lines;
  };
  Captured cap;
  ASSERT_TRUE(setup::copyDiscEntries(disc.entries, disc.source, dir / "game", cap.streams()));
  // An empty file moves no chunk, so it writes its step line and no progress line.
  EXPECT_EQ(cap.outText(), stepsWith100After(disc.entries, ""));
  EXPECT_TRUE(fs::is_regular_file(dir / "game" / "EMPTY.DAT"));
  EXPECT_EQ(fs::file_size(dir / "game" / "SUB" / "ALSO.DAT"), 0u);

  // A one-byte file is the whole total: its only chunk writes 100.
  setuptest::writeFile(dir / "disc" / "ONE.BIN", {7});
  const Disc one = folderDisc(dir / "disc");
  Captured cap2;
  ASSERT_TRUE(setup::copyDiscEntries(one.entries, one.source, dir / "game2", cap2.streams()));
  EXPECT_EQ(cap2.outText(), stepsWith100After(one.entries, "ONE.BIN"));
}

TEST(CopierTest, ExistingFilesAreReplacedAndOthersKept) {
  TempFolder dir;
  fs::create_directories(dir / "disc");
  fs::create_directories(dir / "game");
  setuptest::writeFile(dir / "disc" / "A.BIN", setuptest::patternBytes(100, 1));
  setuptest::writeText(dir / "game" / "A.BIN", "an older, longer copy of the file .......................................");
  setuptest::writeText(dir / "game" / "A.BIN.part", "left over from an interrupted run");
  setuptest::writeText(dir / "game" / "SAVE.DAT", "not on the disc");
  const Disc disc = folderDisc(dir / "disc");
  Captured cap;
  ASSERT_TRUE(setup::copyDiscEntries(disc.entries, disc.source, dir / "game", cap.streams()));
  EXPECT_EQ(setuptest::readFile(dir / "game" / "A.BIN"), setuptest::patternBytes(100, 1));
  EXPECT_FALSE(fs::exists(dir / "game" / "A.BIN.part"));
  EXPECT_EQ(setuptest::readFile(dir / "game" / "SAVE.DAT").size(), 15u);
}

// ---------------------------------------------------------------------------
// Failures
// ---------------------------------------------------------------------------

TEST(CopierTest, ImageCutShortInALaterFile) {
  TempFolder dir;
  const Bytes first = setuptest::patternBytes(6 * kMiB, 1);
  const Bytes second = setuptest::patternBytes(3 * kMiB, 2);
  Bytes image = isotest::buildIso({{"A.BIN", false, first, 0}, {"B.BIN", false, second, 0}});
  image.resize(image.size() - 2 * kMiB);  // B.BIN's second half is gone
  setuptest::writeFile(dir / "cut.iso", image);
  for (bool kernel : kBothPaths) {
    SCOPED_TRACE(kernel ? "kernel copy" : "buffer copy");
    const Disc disc = imageDisc(dir / "cut.iso");
    const fs::path game = dir / (kernel ? "game_k" : "game_b");
    fs::create_directories(game);
    setuptest::writeText(game / "B.BIN", "from an earlier run");
    Captured cap;
    EXPECT_FALSE(setup::copyDiscEntries(disc.entries, disc.source, game, cap.streams(), {kernel}));
    EXPECT_EQ(cap.errText(), "Copying B.BIN failed (disc image truncated or disk full?)\nThe disc image could not be read to the end of this file.\n");
    // A.BIN's two chunks were counted; B.BIN's only chunk was short and was not.
    const uint64_t total = setup::totalSize(disc.entries);
    EXPECT_EQ(cap.outText(), "STEP Copying A.BIN\nPROGRESS " + std::to_string(4 * kMiB * 100 / total) +
                                 "\nPROGRESS " + std::to_string(6 * kMiB * 100 / total) + "\nSTEP Copying B.BIN\n");
    EXPECT_EQ(setuptest::readFile(game / "A.BIN"), first);
    EXPECT_EQ(setuptest::readFile(game / "B.BIN").size(), 19u);  // the earlier copy stays
    EXPECT_FALSE(fs::exists(game / "B.BIN.part"));
  }
}

TEST(CopierTest, WriteErrorCountsTheChunkThenFails) {
  TempFolder dir;
  fs::create_directories(dir / "disc");
  setuptest::writeFile(dir / "disc" / "A.BIN", setuptest::patternBytes(1000, 1));
  for (bool kernel : kBothPaths) {
    SCOPED_TRACE(kernel ? "kernel copy" : "buffer copy");
    const fs::path game = dir / (kernel ? "game_k" : "game_b");
    fs::create_directories(game);
    const Disc disc = folderDisc(dir / "disc");
    Captured cap;
    bool copied = true;
    {
      // The disk is full after 512 bytes of the file.
      FileSizeLimit limit(512);
      copied = setup::copyDiscEntries(disc.entries, disc.source, game, cap.streams(), {kernel});
    }
    EXPECT_FALSE(copied);
    // The progress line of the failed chunk comes first, then the failure.
    EXPECT_EQ(cap.outText(), "STEP Copying A.BIN\nPROGRESS 100\n");
    EXPECT_EQ(cap.errText(), "Copying A.BIN failed (disc image truncated or disk full?)\nThe system said: File too large.\n");
    EXPECT_FALSE(fs::exists(fs::symlink_status(game / "A.BIN.part")));
    EXPECT_FALSE(fs::exists(game / "A.BIN"));
  }
}

// A NAME.part already in the game folder, whatever it is, is removed and the file
// made anew. Written through, a link would have the copy empty and overwrite the file
// it names, outside the game folder too, or create one there.
TEST(CopierTest, TemporaryFileInTheWayIsReplacedNotWrittenThrough) {
  struct Case {
    const char* name;
    void (*prepare)(const fs::path& dir);  // dir holds game/ and outside/
  };
  const Case cases[] = {
      // Regression: the copy used to empty and fill the file the link names.
      {"a link to a file outside the game folder",
       [](const fs::path& d) { fs::create_symlink(d / "outside" / "KEEP.TXT", d / "game" / "A.BIN.part"); }},
      {"a link to a file outside that does not exist",
       [](const fs::path& d) { fs::create_symlink(d / "outside" / "NEW.TXT", d / "game" / "A.BIN.part"); }},
      {"a link to a device that is always full",
       [](const fs::path& d) { fs::create_symlink("/dev/full", d / "game" / "A.BIN.part"); }},
      // Renamed into place, the link would have left A.BIN a link to itself.
      {"a link to the target", [](const fs::path& d) { fs::create_symlink("A.BIN", d / "game" / "A.BIN.part"); }},
      {"a second name of a file outside",
       [](const fs::path& d) { fs::create_hard_link(d / "outside" / "KEEP.TXT", d / "game" / "A.BIN.part"); }},
  };
  const Bytes data = setuptest::patternBytes(1000, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder dir;
    fs::create_directories(dir / "disc");
    fs::create_directories(dir / "game");
    fs::create_directories(dir / "outside");
    setuptest::writeFile(dir / "disc" / "A.BIN", data);
    setuptest::writeText(dir / "game" / "A.BIN", "from an earlier run");
    setuptest::writeText(dir / "outside" / "KEEP.TXT", "not the game's");
    c.prepare(dir.path());
    const auto outside = setuptest::snapshotTree(dir / "outside");
    const Disc disc = folderDisc(dir / "disc");
    Captured cap;
    EXPECT_TRUE(setup::copyDiscEntries(disc.entries, disc.source, dir / "game", cap.streams()));
    EXPECT_EQ(cap.outText(), "STEP Copying A.BIN\nPROGRESS 100\n");
    EXPECT_EQ(cap.errText(), "");
    EXPECT_FALSE(fs::is_symlink(dir / "game" / "A.BIN"));
    EXPECT_EQ(setuptest::describeBytes(setuptest::readFile(dir / "game" / "A.BIN")), setuptest::describeBytes(data));
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "game" / "A.BIN.part")));
    EXPECT_EQ(setuptest::snapshotTree(dir / "outside"), outside);
  }
}

TEST(CopierTest, FailuresToCreateOrPlaceFiles) {
  struct Case {
    const char* name;
    void (*prepare)(const fs::path& game);
    const char* error;  // with GAME standing for the game folder
    const char* leftOver;  // a file that must remain, or ""
  };
  const Case cases[] = {
      {"a file where a disc folder goes", [](const fs::path& g) { setuptest::writeText(g / "DATA", "x"); },
       "Could not create GAME/DATA: File exists\n", ""},
      {"a folder where the temporary file goes",
       [](const fs::path& g) { fs::create_directories(g / "SLES_246.80.part" / "x"); },
       "Could not write GAME/SLES_246.80\nThe system said: Is a directory.\n", ""},
      // The rename fails: the complete .part file stays beside the target.
      {"a non-empty folder where a disc file goes",
       [](const fs::path& g) { fs::create_directories(g / "SLES_246.80" / "x"); },
       "Could not write GAME/SLES_246.80: Is a directory\n", "SLES_246.80.part"},
  };
  TempFolder dir;
  fs::create_directories(dir / "disc" / "DATA");
  setuptest::writeFile(dir / "disc" / "SLES_246.80", setuptest::standinExecutable());
  setuptest::writeFile(dir / "disc" / "DATA" / "F.BIN", {1, 2});
  setuptest::writeFile(dir / "d.iso", isotest::buildIso({{"SLES_246.80", false, setuptest::standinExecutable(), 0},
                                                        {"DATA", true, {}, 0},
                                                        {"DATA/F.BIN", false, {1, 2}, 0}}));
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path game = dir / ("game" + std::to_string(n++));
    fs::create_directories(game);
    c.prepare(game);
    const Disc disc = imageDisc(dir / "d.iso");
    Captured cap;
    EXPECT_FALSE(setup::copyDiscEntries(disc.entries, disc.source, game, cap.streams()));
    std::string expected = c.error;
    expected.replace(expected.find("GAME"), 4, game.string());
    EXPECT_EQ(cap.errText(), expected);
    if (*c.leftOver) {
      EXPECT_EQ(setuptest::readFile(game / c.leftOver), setuptest::standinExecutable());
    }
  }
}

TEST(CopierTest, ReadOnlyGameFolder) {
  if (setuptest::bypassesPermissions()) {
    GTEST_SKIP() << "running as root, where permission bits do not stop writing; "
                    "the command-line test covers this as an unprivileged user";
  }
  TempFolder dir;
  fs::create_directories(dir / "disc");
  fs::create_directories(dir / "game");
  setuptest::writeFile(dir / "disc" / "A.BIN", {1});
  ::chmod((dir / "game").c_str(), 0555);
  const Disc disc = folderDisc(dir / "disc");
  Captured cap;
  EXPECT_FALSE(setup::copyDiscEntries(disc.entries, disc.source, dir / "game", cap.streams()));
  EXPECT_EQ(cap.errText(), "Could not write " + (dir / "game" / "A.BIN").string() + "\nThe system said: Permission denied.\n");
}

// ---------------------------------------------------------------------------
// Copying ahead
// ---------------------------------------------------------------------------

// Files after a failing one are copied ahead before the failure is known. Whatever
// fails, the output and the game folder must be exactly those of a copy made one
// entry at a time: nothing of the later entries stays, and a later file left by an
// earlier run keeps its contents.
TEST(CopierTest, AFailureUndoesWhatWasCopiedAhead) {
  std::vector<isotest::Node> nodes = {{"SLES_246.80", false, setuptest::standinExecutable(), 0}, {"A", true, {}, 0}};
  for (int i = 0; i < 8; ++i) nodes.push_back({"A/F" + std::to_string(i) + ".BIN", false, setuptest::patternBytes(50000, i), 0});
  nodes.push_back({"BAD.BIN", false, setuptest::patternBytes(6 * kMiB, 40), 0});
  nodes.push_back({"LATER", true, {}, 0});
  nodes.push_back({"LATER/DEEP", true, {}, 0});
  for (int i = 0; i < 30; ++i) {
    nodes.push_back({"LATER/DEEP/G" + std::to_string(i) + ".BIN", false, setuptest::patternBytes(70000, 50 + i), 0});
  }
  nodes.push_back({"Z.BIN", false, setuptest::patternBytes(3 * kMiB, 90), 0});
  const Bytes image = isotest::buildIso(nodes);

  struct Case {
    const char* name;
    bool scratch;  // BAD.BIN's second chunk cannot be read
    void (*prepare)(const fs::path& game);
    rlim_t fileLimit;   // files may not grow past this; 0: no limit
    const char* error;  // with GAME standing for the game folder
  };
  const Case cases[] = {
      {"a scratch in the middle of a file", true, nullptr, 0,
       "Copying BAD.BIN failed (disc image truncated or disk full?)\nThe disc image could not be read to the end of this file.\n"},
      {"a folder where the temporary file goes", false,
       [](const fs::path& g) { fs::create_directories(g / "BAD.BIN.part" / "x"); }, 0,
       "Could not write GAME/BAD.BIN\nThe system said: Is a directory.\n"},
      // Only BAD.BIN (6 MiB) is larger than 5 MiB: the disk is full in its second chunk.
      {"a temporary file that cannot be written", false, nullptr, 5 * kMiB,
       "Copying BAD.BIN failed (disc image truncated or disk full?)\nThe system said: File too large.\n"},
      {"a file where a later folder goes", false, [](const fs::path& g) { setuptest::writeText(g / "LATER", "x"); }, 0,
       "Could not create GAME/LATER: File exists\n"},
  };
  TempFolder dir;
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path one = dir / ("one" + std::to_string(n));
    const fs::path ahead = dir / ("ahead" + std::to_string(n++));
    std::string out[2], err[2];
    bool copied[2] = {true, true};
    bool sawReadPast = false;
    for (int run = 0; run < 2; ++run) {
      const fs::path game = run == 0 ? one : ahead;
      fs::create_directories(game);
      setuptest::writeText(game / "Z.BIN", "from an earlier run");
      if (c.prepare) c.prepare(game);
      std::vector<DiscEntry> listed;
      setup::MemoryImage plain({reinterpret_cast<const std::byte*>(image.data()), image.size()});
      ASSERT_TRUE(setup::listImageBytes(plain, listed));
      const DiscEntry* bad = findEntry(listed, "BAD.BIN");
      ASSERT_NE(bad, nullptr);
      const uint64_t badBegin = c.scratch ? bad->offset + 4 * kMiB : UINT64_MAX;
      auto scratched = std::make_unique<ScratchedImage>(image, badBegin, bad->offset + bad->size, run == 1);
      ScratchedImage* watch = scratched.get();
      const Disc disc = memoryDisc(std::move(scratched));
      Captured cap;
      {
        std::unique_ptr<FileSizeLimit> limit;
        if (c.fileLimit != 0) limit = std::make_unique<FileSizeLimit>(c.fileLimit);
        copied[run] = setup::copyDiscEntries(disc.entries, disc.source, game, cap.streams(),
                                             run == 0 ? oneAtATime() : setup::CopyOptions{});
      }
      out[run] = cap.outText();
      err[run] = cap.errText();
      if (run == 1) sawReadPast = watch->sawReadPast();
    }
    EXPECT_FALSE(copied[0]);
    EXPECT_FALSE(copied[1]);
    std::string expected = c.error;
    if (const size_t at = expected.find("GAME"); at != std::string::npos) expected.replace(at, 4, ahead.string());
    EXPECT_EQ(err[1], expected);
    EXPECT_EQ(out[1], out[0]);
    EXPECT_EQ(setuptest::snapshotTree(ahead), setuptest::snapshotTree(one));
    EXPECT_EQ(setuptest::readFile(ahead / "Z.BIN").size(), 19u);
    EXPECT_TRUE(fs::exists(ahead / "A" / "F7.BIN"));
    if (c.scratch) {
      // Proof that this case ran ahead: a file after BAD.BIN was read before it failed.
      EXPECT_TRUE(sawReadPast);
      EXPECT_FALSE(fs::exists(ahead / "LATER"));
    }
  }
}

// Where two entries write one name, whichever copy finishes last wins; copied ahead,
// that could be the wrong one, or one name could be written by two copies at once.
// Such discs, and game folders where a link the player made gives a folder two
// names, must come out exactly as a copy one entry at a time leaves them.
TEST(CopierTest, EntriesThatShareANameComeOutAsCopiedOneAtATime) {
  struct Case {
    const char* name;
    std::vector<isotest::Node> nodes;
    void (*prepare)(const fs::path& game);
  };
  const Case cases[] = {
      // The second entry's temporary file is the first entry's name.
      {"a file and another named like its temporary file",
       {{"Y.part", false, setuptest::patternBytes(3 * kMiB, 1), 0}, {"Y", false, setuptest::patternBytes(2 * kMiB, 2), 0}},
       nullptr},
      {"one name twice in a folder",
       {{"DUP.BIN", false, setuptest::patternBytes(5 * kMiB, 3), 0}, {"DUP.BIN", false, setuptest::patternBytes(kMiB, 4), 0}},
       nullptr},
      {"a folder the player linked to another",
       {{"A", true, {}, 0},
        {"A/F.BIN", false, setuptest::patternBytes(9 * kMiB, 5), 0},
        {"B", true, {}, 0},
        {"B/F.BIN", false, setuptest::patternBytes(2 * kMiB, 6), 0}},
       [](const fs::path& g) {
         fs::create_directories(g / "A");
         fs::create_directory_symlink("A", g / "B");
       }},
      // Regression: DATA/X.BIN and X.BIN are one file. The game folder was known by its
      // identity only once a file at its top was claimed, by then X.BIN itself, so
      // X.BIN was copied while DATA/X.BIN still was: into the same .part file.
      {"a folder the player linked to the game folder itself",
       {{"DATA", true, {}, 0},
        {"DATA/X.BIN", false, setuptest::patternBytes(9 * kMiB, 7), 0},
        {"X.BIN", false, setuptest::patternBytes(2 * kMiB, 8), 0}},
       [](const fs::path& g) { fs::create_directory_symlink(".", g / "DATA"); }},
  };
  TempFolder dir;
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setuptest::writeFile(dir / "d.iso", isotest::buildIso(c.nodes));
    std::string reference;
    std::map<std::string, std::string> referenceTree;
    // Several runs ahead, as a race need not show on the first.
    for (int run = 0; run < 4; ++run) {
      SCOPED_TRACE("run " + std::to_string(run));
      const fs::path game = dir / ("game" + std::to_string(n++));
      fs::create_directories(game);
      if (c.prepare) c.prepare(game);
      const Disc disc = imageDisc(dir / "d.iso");
      Captured cap;
      const bool copied = setup::copyDiscEntries(disc.entries, disc.source, game, cap.streams(),
                                                 run == 0 ? oneAtATime() : setup::CopyOptions{});
      const std::string result = (copied ? "copied\n" : "failed\n") + cap.outText() + cap.errText();
      if (run == 0) {
        reference = result;
        referenceTree = setuptest::snapshotTree(game);
        continue;
      }
      EXPECT_EQ(result, reference);
      EXPECT_EQ(setuptest::snapshotTree(game), referenceTree);
    }
  }
}

// ---------------------------------------------------------------------------
// Copying on one thread
// ---------------------------------------------------------------------------

// A stream that notes, each time a line is flushed into it, how long the watched file
// is at that moment (-1 when it is not there).
struct SizeAtEachLine {
  fs::path watched;
  std::string text;
  std::vector<long long> sizes;

  static ssize_t write(void* cookie, const char* data, size_t n) {
    auto* self = static_cast<SizeAtEachLine*>(cookie);
    self->text.append(data, n);
    struct stat st {};
    self->sizes.push_back(::stat(self->watched.c_str(), &st) == 0 ? st.st_size : -1);
    return static_cast<ssize_t>(n);
  }
};

// Regression: copied on the calling thread alone, a file reported its chunks only once
// it was complete. Its lines must come as each 4 MiB chunk lands, as in the threaded
// copy, so a reader sees a long file advance. Its step line comes before its copy
// begins (no .part file yet), and the next file's after it is in place.
TEST(CopierTest, OneThreadReportsEachChunkAsItLands) {
  struct Case {
    const char* name;
    std::vector<isotest::Node> nodes;
    setup::CopyOptions options;
    const char* text;
    std::vector<long long> sizes;  // of MOVIE.PSS.part as each line comes
  };
  const Bytes movie = setuptest::patternBytes(10 * kMiB, 5);
  const char* movieLines = "STEP Copying MOVIE.PSS\nPROGRESS 40\nPROGRESS 80\nPROGRESS 100\n";
  const std::vector<long long> movieSizes = {-1, 4 * kMiB, 8 * kMiB, 10 * kMiB};
  std::vector<long long> thenRenamed = movieSizes;
  thenRenamed.push_back(-1);
  const Case cases[] = {
      {"no second thread", {{"MOVIE.PSS", false, movie, 0}}, oneAtATime(), movieLines, movieSizes},
      {"names that share a file where case is ignored",
       {{"MOVIE.PSS", false, movie, 0}, {"movie.pss", false, {}, 0}},
       setup::CopyOptions{},
       "STEP Copying MOVIE.PSS\nPROGRESS 40\nPROGRESS 80\nPROGRESS 100\nSTEP Copying movie.pss\n",
       thenRenamed},
  };
  TempFolder dir;
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path iso = dir / ("d" + std::to_string(n) + ".iso");
    const fs::path game = dir / ("game" + std::to_string(n++));
    setuptest::writeFile(iso, isotest::buildIso(c.nodes));
    const Disc disc = imageDisc(iso);
    SizeAtEachLine watch{game / "MOVIE.PSS.part", {}, {}};
    std::FILE* out = ::fopencookie(&watch, "w", {nullptr, &SizeAtEachLine::write, nullptr, nullptr});
    ASSERT_NE(out, nullptr);
    Captured cap;
    EXPECT_TRUE(setup::copyDiscEntries(disc.entries, disc.source, game, {out, cap.err.get()}, c.options));
    std::fclose(out);
    EXPECT_EQ(watch.text, c.text);
    EXPECT_EQ(watch.sizes, c.sizes);
    EXPECT_EQ(cap.errText(), "");
    EXPECT_EQ(setuptest::readFile(game / "MOVIE.PSS"), movie);
  }
}

TEST(CopierTest, MakeFolders) {
  TempFolder dir;
  std::string reason;
  EXPECT_TRUE(setup::makeFolders(dir / "a" / "b" / "c", reason));
  EXPECT_TRUE(fs::is_directory(dir / "a" / "b" / "c"));
  EXPECT_TRUE(setup::makeFolders(dir / "a" / "b", reason));  // existing is fine
  EXPECT_TRUE(setup::makeFolders((dir / "a").string() + "/", reason));
  setuptest::writeText(dir / "file", "x");
  EXPECT_FALSE(setup::makeFolders(dir / "file" / "sub", reason));
  EXPECT_EQ(reason, "Not a directory");
}

}  // namespace

// ---------------------------------------------------------------------------
// Paced output
// ---------------------------------------------------------------------------

namespace pacing {

// An image in memory whose reads wait until the test opens the gate: a copy held in
// the middle, as behind a slow drive.
class GatedImage final : public setup::ImageBytes {
 public:
  explicit GatedImage(const Bytes& bytes)
      : bytes_(bytes), memory_({reinterpret_cast<const std::byte*>(bytes_.data()), bytes_.size()}) {}
  size_t readAt(uint64_t offset, std::byte* out, size_t n) override {
    std::unique_lock<std::mutex> lock(mutex_);
    if (held_) opened_.wait(lock, [this] { return !gated_; });
    return memory_.readAt(offset, out, n);
  }
  uint64_t size() const override { return bytes_.size(); }
  void hold() {
    std::lock_guard<std::mutex> lock(mutex_);
    held_ = true;
  }
  void open() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      gated_ = false;
    }
    opened_.notify_all();
  }

 private:
  Bytes bytes_;
  setup::MemoryImage memory_;
  std::mutex mutex_;
  std::condition_variable opened_;
  bool held_ = false;  // set once the disc is listed: listing reads freely
  bool gated_ = true;
};

// Counts the writes that reach the file underneath a stdio stream.
// The pacer's thread and the copy's both write through the stream. The C
// library already calls us one at a time, under the stream's own lock; the
// ThreadSanitizer build cannot see that lock inside the library, so we take
// one of our own that it can see.
struct CountedWrites {
  std::mutex mutex;
  std::string bytes;
  int writes = 0;
  static ssize_t write(void* cookie, const char* data, size_t size) {
    auto* self = static_cast<CountedWrites*>(cookie);
    std::lock_guard<std::mutex> lock(self->mutex);
    self->bytes.append(data, size);
    ++self->writes;
    return static_cast<ssize_t>(size);
  }
};

}  // namespace pacing

// A line the copy wrote reaches the reader while the copy is held, though nothing
// else is written after it: the pacer flushes it within its interval.
TEST(CopierTest, PacedLinesReachTheReaderWhileTheCopyIsHeld) {
  const Bytes image = isotest::buildIso({{"A.BIN", false, setuptest::patternBytes(100000, 1), 0}});
  auto gated = std::make_unique<pacing::GatedImage>(image);
  pacing::GatedImage* gate = gated.get();
  const Disc disc = memoryDisc(std::move(gated));
  gate->hold();
  int fds[2] = {-1, -1};
  ASSERT_EQ(::pipe(fds), 0);
  std::FILE* out = ::fdopen(fds[1], "w");
  ASSERT_NE(out, nullptr);
  ASSERT_EQ(std::setvbuf(out, nullptr, _IOFBF, 64 * 1024), 0);  // as stdout into a pipe or a file
  TempFolder dir;
  Captured cap;
  bool copied = false;
  std::string seen;
  {
    setup::OutputPacer pacer(out);
    setup::SetupStreams streams{out, cap.err.get(), &pacer};
    std::thread copy([&] { copied = setup::copyDiscEntries(disc.entries, disc.source, dir / "game", streams); });
    // The bound is generous for a slow machine; the pacer's interval is 100 ms.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (seen.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      pollfd p{fds[0], POLLIN, 0};
      if (::poll(&p, 1, 200) <= 0) continue;
      char buffer[256];
      const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
      if (n > 0) seen.append(buffer, static_cast<size_t>(n));
    }
    gate->open();
    copy.join();
  }
  std::fclose(out);
  EXPECT_EQ(seen, "STEP Copying A.BIN\n") << "the step line stayed in the buffer while the copy was held";
  EXPECT_TRUE(copied);
  char buffer[256];
  for (ssize_t n = ::read(fds[0], buffer, sizeof buffer); n > 0; n = ::read(fds[0], buffer, sizeof buffer)) {
    seen.append(buffer, static_cast<size_t>(n));
  }
  ::close(fds[0]);
  EXPECT_EQ(seen, "STEP Copying A.BIN\nPROGRESS 100\n");
}

// Thousands of small files: paced, the lines are the same bytes as when each is
// flushed, in far fewer writes (the cost of a write per line was a quarter of the
// copy's time through a pipe).
TEST(CopierTest, PacedLinesAreTheSameBytesInFewWrites) {
  std::vector<isotest::Node> nodes = {{"DATA", true, {}, 0}};
  for (int i = 0; i < 2000; ++i) nodes.push_back({"DATA/F" + std::to_string(i) + ".BIN", false, setuptest::patternBytes(1, i), 0});
  TempFolder dir;
  setuptest::writeFile(dir / "many.iso", isotest::buildIso(nodes));
  std::string text[2];
  int writes[2] = {0, 0};
  for (int paced = 0; paced < 2; ++paced) {
    SCOPED_TRACE(paced ? "paced" : "flushed line by line");
    const Disc disc = imageDisc(dir / "many.iso");
    pacing::CountedWrites counted;
    std::FILE* out = ::fopencookie(&counted, "w", {nullptr, &pacing::CountedWrites::write, nullptr, nullptr});
    ASSERT_NE(out, nullptr);
    Captured cap;
    {
      setup::OutputPacer pacer(out);
      const setup::SetupStreams streams{out, cap.err.get(), paced ? &pacer : nullptr};
      EXPECT_TRUE(setup::copyDiscEntries(disc.entries, disc.source, dir / ("game" + std::to_string(paced)), streams));
    }
    std::fclose(out);
    text[paced] = counted.bytes;
    writes[paced] = counted.writes;
  }
  EXPECT_EQ(text[1], text[0]);
  const size_t lines = static_cast<size_t>(std::count(text[0].begin(), text[0].end(), '\n'));
  EXPECT_GE(lines, 2000u);
  EXPECT_GE(static_cast<size_t>(writes[0]), lines);
  // One write per buffer's worth, plus one per interval of a slow run at most.
  EXPECT_LT(static_cast<size_t>(writes[1]), lines / 10) << writes[1] << " writes for " << lines << " lines";
}
