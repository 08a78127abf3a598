// The image reader: names as recorded by real tools, records and extents of hostile
// images (each case damages one byte of a valid image), the depth and size limits,
// multi-extent files, and images made by xorriso and genisoimage.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "setup/iso9660.h"
#include "support/programs.h"
#include "support/temp_folder.h"
#include "test_iso.h"
#include "test_support.h"

namespace {

using isotest::Bytes;
using isotest::kSector;
using isotest::Node;
using setup::DiscEntry;
using testing_support::TempFolder;

std::vector<DiscEntry> list(const Bytes& image, bool& ok) {
  setup::MemoryImage bytes(std::as_bytes(std::span(image)));
  std::vector<DiscEntry> entries;
  ok = setup::listImageBytes(bytes, entries);
  return entries;
}

// "path" for a file, "path/" for a folder, in list order.
std::vector<std::string> paths(const std::vector<DiscEntry>& entries) {
  std::vector<std::string> out;
  for (const DiscEntry& e : entries) out.push_back(e.relativePath + (e.isFolder ? "/" : ""));
  return out;
}

// An image whose root directory holds exactly these records (files point at sector 40).
Bytes rootImage(const std::vector<Bytes>& records) {
  Bytes image;
  const uint32_t length = isotest::directorySectors(records) * kSector;
  isotest::writePvd(image, isotest::kRootSector, length);
  isotest::writeDirectory(image, isotest::kRootSector, isotest::kRootSector, records);
  image.resize(41 * kSector, 0);
  return image;
}

Bytes fileRecord(std::string_view name) { return isotest::record(name, 40, 5, 0); }

// A folder chain D/D/.../D `depth` levels deep below the root, with one file at the bottom.
std::vector<Node> nestedTree(int depth) {
  std::vector<Node> nodes;
  std::string path;
  for (int i = 0; i < depth; ++i) {
    path += (path.empty() ? "" : "/") + std::string("D");
    nodes.push_back({path, true, {}, 0});
  }
  nodes.push_back({path + "/LEAF.TXT", false, {'x'}, 0});
  return nodes;
}

// A small valid tree used as the base of the hostile cases.
Bytes baseImage() {
  return isotest::buildIso({{"SLES_246.80", false, {1, 2, 3}, 0},
                            {"DATA", true, {}, 0},
                            {"DATA/FILE.BIN", false, {4, 5}, 0}});
}

// An image in memory that counts the bytes the reader takes from it.
class CountingImage final : public setup::ImageBytes {
 public:
  explicit CountingImage(const Bytes& image) : memory_(std::as_bytes(std::span(image))) {}
  size_t readAt(uint64_t offset, std::byte* out, size_t n) override {
    const size_t got = memory_.readAt(offset, out, n);
    read_ += got;
    return got;
  }
  uint64_t size() const override { return memory_.size(); }
  uint64_t bytesRead() const { return read_; }

 private:
  setup::MemoryImage memory_;
  uint64_t read_ = 0;
};

size_t rootRecord(const Bytes& image, std::string_view path) {
  const size_t at = isotest::findRecord(image, path);
  EXPECT_NE(at, 0u) << path;
  return at;
}

// ---------------------------------------------------------------------------
// Valid images
// ---------------------------------------------------------------------------

TEST(ImageReaderTest, RecordedNamesBecomeEntryNames) {
  struct Case {
    const char* name;
    std::string recorded;
    std::string listed;
  };
  const Case cases[] = {
      {"version suffix goes", "FILE.BIN;1", "FILE.BIN"},
      {"final dot of a name without extension goes", "README.;1", "README"},
      {"only the one final dot goes", "A.B.;1", "A.B"},
      {"name without suffix stays", "PLAIN", "PLAIN"},
      {"cut at the first semicolon", "X.Y;1;2", "X.Y"},
      {"letter case stays", "sles_246.80;1", "sles_246.80"},
      {"bytes from 128 stay", "CAF\xE9.TXT;1", "CAF\xE9.TXT"},
      {"dots inside stay", "..A;1", "..A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool ok = false;
    const auto entries = list(rootImage({fileRecord(c.recorded)}), ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].relativePath, c.listed);
    EXPECT_FALSE(entries[0].isFolder);
    EXPECT_EQ(entries[0].offset, 40u * kSector);
    EXPECT_EQ(entries[0].size, 5u);
  }
}

TEST(ImageReaderTest, EmptyRootListsNothing) {
  bool ok = false;
  const auto entries = list(rootImage({}), ok);
  EXPECT_TRUE(ok);
  EXPECT_TRUE(entries.empty());
}

TEST(ImageReaderTest, TreeIsListedDepthFirstInRecordOrder) {
  const Bytes image = isotest::buildIso({{"B.TXT", false, {1}, 0},
                                         {"DATA", true, {}, 0},
                                         {"DATA/SUB", true, {}, 0},
                                         {"DATA/SUB/DEEP.BIN", false, {2, 3}, 0},
                                         {"DATA/EMPTY.DAT", false, {}, 0},
                                         {"A.TXT", false, {4}, 0},
                                         {"MOVIES", true, {}, 0}});
  bool ok = false;
  const auto entries = list(image, ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(paths(entries), (std::vector<std::string>{"B.TXT", "DATA/", "DATA/SUB/", "DATA/SUB/DEEP.BIN",
                                                      "DATA/EMPTY.DAT", "A.TXT", "MOVIES/"}));
  // A folder's size is its directory extent's length; its offset is where that lies.
  EXPECT_EQ(entries[1].size, kSector);
  EXPECT_EQ(entries[1].offset, isotest::getLe32(image, isotest::findRecord(image, "DATA") + 2) * uint64_t{kSector});
  EXPECT_EQ(entries[4].size, 0u);
}

TEST(ImageReaderTest, ZeroPaddingSkipsToTheNextSector) {
  // Enough records to fill two sectors: the writer pads the first one with zeros.
  std::vector<Bytes> records;
  std::vector<std::string> expected;
  for (int i = 0; i < 60; ++i) {
    const std::string name = "FILE" + std::to_string(100 + i) + ".BIN";
    records.push_back(fileRecord(name + ";1"));
    expected.push_back(name);
  }
  Bytes image = rootImage(records);
  ASSERT_GT(isotest::getLe32(image, 16 * kSector + 156 + 10), kSector);
  bool ok = false;
  EXPECT_EQ(paths(list(image, ok)), expected);
  EXPECT_TRUE(ok);

  // A zero length byte in the middle of a sector ends that sector: whatever follows
  // in it (here bytes that would fail as a record) is not read.
  Bytes padded = rootImage({fileRecord("A;1"), fileRecord("B;1")});
  const size_t b = isotest::findRecord(padded, "B");
  std::fill(padded.begin() + b, padded.begin() + (b / kSector + 1) * kSector, uint8_t{0x05});
  padded[b] = 0;
  EXPECT_EQ(paths(list(padded, ok)), (std::vector<std::string>{"A"}));
  EXPECT_TRUE(ok);
}

TEST(ImageReaderTest, ThirtyTwoLevelsAreReadThirtyThreeAreNot) {
  bool ok = false;
  const auto entries = list(isotest::buildIso(nestedTree(32)), ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(entries.size(), 33u);
  list(isotest::buildIso(nestedTree(33)), ok);
  EXPECT_FALSE(ok);
}

TEST(ImageReaderTest, MultiExtentFileIsOneEntryOverBothParts) {
  // The parts of a file recorded in two extents (as tools do for files of 4 GiB and
  // more) are one file: listing them as two entries of one path would let the
  // second part's copy replace the first's.
  const Bytes data = setuptest::patternBytes(3 * kSector + 100, 7);
  const Bytes image = isotest::buildIso({{"BIG.BIN", false, data, 2 * kSector}, {"AFTER.TXT", false, {9}, 0}});
  bool ok = false;
  auto entries = list(image, ok);
  ASSERT_TRUE(ok);
  ASSERT_EQ(paths(entries), (std::vector<std::string>{"BIG.BIN", "AFTER.TXT"}));
  EXPECT_EQ(entries[0].size, data.size());
  ASSERT_EQ(entries[0].extents.size(), 2u);

  setup::DiscSource source;
  source.image = std::make_unique<setup::MemoryImage>(std::as_bytes(std::span(image)));
  setup::EntryData reader;
  ASSERT_TRUE(setup::openEntryData(source, entries[0], reader));
  Bytes read(data.size());
  ASSERT_TRUE(setup::readEntryBytes(reader, 0, reinterpret_cast<std::byte*>(read.data()), read.size()));
  EXPECT_EQ(read, data);
}

// ---------------------------------------------------------------------------
// Images that are not readable
// ---------------------------------------------------------------------------

TEST(ImageReaderTest, DamagedImagesFail) {
  struct Case {
    const char* name;
    std::function<void(Bytes&)> damage;
  };
  const size_t pvd = 16 * kSector;
  const Case cases[] = {
      {"file shorter than sector 16", [](Bytes& b) { b.resize(16 * kSector + kSector - 1); }},
      {"empty file", [](Bytes& b) { b.clear(); }},
      {"root directory past the end", [](Bytes& b) { b.resize(17 * kSector); }},
      {"descriptor type 2", [&](Bytes& b) { b[pvd] = 2; }},
      {"identifier CD002", [&](Bytes& b) { b[pvd + 5] = '2'; }},
      {"block size 512", [&](Bytes& b) { isotest::putLe16(b, pvd + 128, 512); }},
      {"block size 2352", [&](Bytes& b) { isotest::putLe16(b, pvd + 128, 2352); }},
      {"root extent over 64 MiB", [&](Bytes& b) { isotest::putBoth32(b, pvd + 156 + 10, (64u << 20) + kSector); }},
      {"record length 20", [](Bytes& b) { b[rootRecord(b, "SLES_246.80")] = 20; }},
      {"record length 33", [](Bytes& b) { b[rootRecord(b, "SLES_246.80")] = 33; }},
      {"record past the extent",
       [&](Bytes& b) {
         // The root's last record (DATA) ends one byte after the length the root
         // claims: its pad byte is outside, its name still inside.
         const size_t data = rootRecord(b, "DATA");
         isotest::putBoth32(b, pvd + 156 + 10, static_cast<uint32_t>(data % kSector + b[data] - 1));
       }},
      {"name longer than the record", [](Bytes& b) { b[rootRecord(b, "SLES_246.80") + 32] = 40; }},
      {"subfolder extent past the end",
       [](Bytes& b) { isotest::putBoth32(b, rootRecord(b, "DATA") + 2, 100000); }},
      {"subfolder cut short", [](Bytes& b) { b.resize(b.size() - 3 * kSector); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes image = baseImage();
    c.damage(image);
    bool ok = true;
    const auto entries = list(image, ok);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(entries.empty());  // a partial list is never handed out
  }
}

TEST(ImageReaderTest, NamesThatCouldLeaveTheGameFolderFail) {
  struct Case {
    const char* name;
    std::string recorded;
  };
  const Case cases[] = {
      {"dot dot", ".."},
      {"dot dot with version", "..;1"},
      {"three dots, which lose their final dot", "...;1"},
      {"dot", "."},
      {"empty after the version cut", ";1"},
      {"dot alone after the version cut", ".;1"},
      {"slash", "A/B;1"},
      {"slash at the start", "/ETC;1"},
      {"backslash", "A\\B;1"},
      {"colon", "C:X;1"},
      {"control byte 0x1F", "A\x1F;1"},
      {"line feed", "A\nB;1"},
      {"zero byte inside", std::string("AB\0C;1", 6)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (uint8_t flags : {uint8_t{0}, isotest::kFlagFolder}) {
      bool ok = true;
      list(rootImage({fileRecord("GOOD.TXT;1"), isotest::record(c.recorded, 40, flags ? 0 : 5, flags)}), ok);
      EXPECT_FALSE(ok) << "flags " << int(flags);
    }
  }
}

TEST(ImageReaderTest, DirectoryLoopsAndBrokenChainsFail) {
  struct Case {
    const char* name;
    std::function<Bytes()> make;
  };
  const Case cases[] = {
      // Walking a folder that points back at the root would list the tree again on
      // every level down to the depth limit.
      {"folder whose extent is the root's",
       [] {
         Bytes b = baseImage();
         isotest::putBoth32(b, rootRecord(b, "DATA") + 2, isotest::kRootSector);
         isotest::putBoth32(b, rootRecord(b, "DATA") + 10, isotest::getLe32(b, 16 * kSector + 156 + 10));
         return b;
       }},
      {"two folders sharing one extent",
       [] {
         return rootImage({isotest::record("X", 40, kSector, isotest::kFlagFolder),
                           isotest::record("Y", 40, kSector, isotest::kFlagFolder)});
       }},
      {"multi-extent chain ending with the directory",
       [] { return rootImage({isotest::record("A.BIN;1", 40, kSector, isotest::kFlagMultiExtent)}); }},
      {"multi-extent chain continued by another name",
       [] {
         return rootImage({isotest::record("A.BIN;1", 40, kSector, isotest::kFlagMultiExtent), fileRecord("B.BIN;1")});
       }},
      {"multi-extent chain continued by a folder",
       [] {
         return rootImage({isotest::record("A.BIN;1", 40, kSector, isotest::kFlagMultiExtent),
                           isotest::record("A.BIN;1", 40, 0, isotest::kFlagFolder)});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool ok = true;
    list(c.make(), ok);
    EXPECT_FALSE(ok);
  }
  // Zero-length folders hold no records, so sharing an extent is harmless there.
  bool ok = false;
  list(rootImage({isotest::record("X", 40, 0, isotest::kFlagFolder), isotest::record("Y", 40, 0, isotest::kFlagFolder)}),
       ok);
  EXPECT_TRUE(ok);
}

// Regression: folders whose extents overlap with different first sectors pass the
// loop guard, and each one read alone is fine, but together they had the reader read
// the same bytes once per folder record; with 64 MiB folders that was a hang. Here
// 200 folders of 512 KiB in an image of under 1 MiB would be 100 MiB of directories.
TEST(ImageReaderTest, OverlappingFoldersReadOverAndOverFail) {
  const Bytes image = isotest::overlappingFoldersImage(200, 256);
  ASSERT_LT(image.size(), 1u << 20);
  CountingImage counting(image);
  std::vector<DiscEntry> entries;
  EXPECT_FALSE(setup::listImageBytes(counting, entries));
  EXPECT_TRUE(entries.empty());
  // It gave up after reading a few times the image, not all 200 folders.
  EXPECT_LT(counting.bytesRead(), 4 * image.size() + (2u << 20));
}

// ---------------------------------------------------------------------------
// Image files
// ---------------------------------------------------------------------------

// One directory may be 64 MiB long and no longer. In a small image the check that an
// extent lies inside the image refuses a longer one anyway, so the images here are
// sparse files just long enough for their root directory (zeros, which read as
// padding): only the 64 MiB limit tells the two apart.
TEST(ImageFileTest, OneDirectoryOf64MiBIsReadOneSectorMoreIsNot) {
  struct Case {
    const char* name;
    uint32_t rootLength;
    bool readable;
  };
  const Case cases[] = {
      {"64 MiB", 64u << 20, true},
      {"64 MiB and one sector", (64u << 20) + kSector, false},
  };
  TempFolder dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes image;
    isotest::writePvd(image, isotest::kRootSector, c.rootLength);
    isotest::writeDirectory(image, isotest::kRootSector, isotest::kRootSector, {});
    const auto iso = dir / "sparse.iso";
    setuptest::writeFile(iso, image);
    setuptest::fs::resize_file(iso, uint64_t{isotest::kRootSector} * kSector + c.rootLength);
    setup::DiscSource source;
    std::vector<DiscEntry> entries;
    EXPECT_EQ(setup::listDiscImage(iso, source, entries), c.readable);
    EXPECT_TRUE(entries.empty());
  }
}

TEST(ImageFileTest, FilesThatAreNotImagesFail) {
  TempFolder dir;
  setuptest::writeText(dir / "text.iso", "not an image\n");
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  // A FIFO must not block the reader waiting for a writer.
  for (const char* name : {"missing.iso", "text.iso", "fifo"}) {
    SCOPED_TRACE(name);
    setup::DiscSource source;
    std::vector<DiscEntry> entries;
    EXPECT_FALSE(setup::listDiscImage(dir / name, source, entries));
    EXPECT_FALSE(source.isImage());
  }
}

// Tree shared by the real-tool cases: names as ISO 9660 level 1 keeps them.
void writeToolTree(const setuptest::fs::path& root) {
  setuptest::fs::create_directories(root / "DATA" / "SUB");
  setuptest::fs::create_directories(root / "EMPTYDIR");
  setuptest::writeFile(root / "SLES_246.80", setuptest::standinExecutable());
  setuptest::writeText(root / "README", "read me\n");
  setuptest::writeText(root / "A.B", "ab");
  setuptest::writeFile(root / "DATA" / "BIG.BIN", setuptest::patternBytes(300000, 3));
  setuptest::writeFile(root / "DATA" / "SUB" / "EMPTY.DAT", {});
}

TEST(ImageFileTest, ImagesMadeByRealToolsListTheirTree) {
  struct Case {
    const char* tool;
    std::vector<std::string> args;  // the image path and the tree follow
  };
  const Case cases[] = {
      {"genisoimage", {"genisoimage", "-quiet", "-o"}},
      {"xorriso", {"xorriso", "-as", "mkisofs", "-quiet", "-o"}},
  };
  TempFolder dir;
  writeToolTree(dir / "tree");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tool);
    if (!setuptest::haveTool(c.tool)) {
      ADD_FAILURE() << c.tool << " is not installed (scripts/fetch_deps.sh installs it)";
      continue;
    }
    std::vector<std::string> args = c.args;
    const auto iso = dir / (std::string(c.tool) + ".iso");
    args.push_back(iso.string());
    args.push_back((dir / "tree").string());
    ASSERT_EQ(testing_support::runProgram(args).exitCode, 0);

    setup::DiscSource source;
    std::vector<DiscEntry> entries;
    ASSERT_TRUE(setup::listDiscImage(iso, source, entries));
    std::map<std::string, std::string> listed;
    for (const DiscEntry& e : entries) {
      if (e.isFolder) {
        EXPECT_EQ(e.size % kSector, 0u) << e.relativePath;
        listed[e.relativePath] = "<folder>";
        continue;
      }
      setup::EntryData reader;
      ASSERT_TRUE(setup::openEntryData(source, e, reader));
      Bytes data(e.size);
      ASSERT_TRUE(setup::readEntryBytes(reader, 0, reinterpret_cast<std::byte*>(data.data()), data.size()));
      listed[e.relativePath] = setuptest::describeBytes(data);
    }
    EXPECT_EQ(listed, setuptest::snapshotTree(dir / "tree"));
  }
}

}  // namespace
