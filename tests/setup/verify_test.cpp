// Finding and verifying the game executable, from an image and from a folder.
#include <gtest/gtest.h>

#include <memory>

#include "setup/iso9660.h"
#include "setup/sha1.h"
#include "support/temp_folder.h"
#include "test_iso.h"
#include "test_support.h"
#include "setup/verify.h"

namespace {

using setup::DiscEntry;
using setup::VerifyResult;
using setuptest::Bytes;

// Hashes the whole buffer in one update.
std::string digestOf(const Bytes& data) {
  setup::Sha1 sha;
  setup::sha1Update(sha, data.data(), data.size());
  return setup::sha1Hex(setup::sha1Finish(sha));
}

// Kept on the heap so that the span MemoryImage holds over image keeps pointing at the same vector
// when the result is moved around.
struct ImageDisc {
  Bytes image;
  setup::DiscSource source;
  std::vector<DiscEntry> entries;
};

// Lists an image built from nodes; the image bytes live as long as the result.
std::unique_ptr<ImageDisc> imageDisc(const std::vector<isotest::Node>& nodes) {
  auto disc = std::make_unique<ImageDisc>();
  disc->image = isotest::buildIso(nodes);
  disc->source.image = std::make_unique<setup::MemoryImage>(std::as_bytes(std::span(disc->image)));
  // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that returns
  // a value; a failed listing is recorded and the disc is still returned.
  EXPECT_TRUE(setup::listImageBytes(*disc->source.image, disc->entries));
  return disc;
}

TEST(VerifyTest, OutcomesFromImages) {
  const Bytes exe = setuptest::patternBytes(5000, 1);
  Bytes flipped = exe;
  // Flips bit 4 of one byte, so the size stays the same and only the digest can tell the files
  // apart.
  flipped[4321] ^= 0x10;
  struct Case {
    const char* name;
    std::vector<isotest::Node> nodes;
    VerifyResult expected;
  };
  // Only a file at the root with exactly this upper-case name counts. Splitting it into two
  // extents at 2048 must still verify, so the verifier has to read both parts.
  const Case cases[] = {
      {"at the root", {{"DATA", true, {}, 0}, {"SLES_246.80", false, exe, 0}}, VerifyResult::Verified},
      {"one bit differs", {{"SLES_246.80", false, flipped, 0}}, VerifyResult::OtherVersion},
      {"only in a subfolder", {{"DATA", true, {}, 0}, {"DATA/SLES_246.80", false, exe, 0}}, VerifyResult::Missing},
      {"lower-case name", {{"sles_246.80", false, exe, 0}}, VerifyResult::Missing},
      {"a folder of that name", {{"SLES_246.80", true, {}, 0}}, VerifyResult::Missing},
      {"empty disc", {}, VerifyResult::Missing},
      {"recorded in two extents", {{"SLES_246.80", false, exe, 2048}}, VerifyResult::Verified},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto disc = imageDisc(c.nodes);
    // The expected digest is always the unchanged exe's, so a flipped or missing file cannot
    // match.
    EXPECT_EQ(setup::verifyGameExecutable(disc->entries, disc->source, digestOf(exe)), c.expected);
  }
}

TEST(VerifyTest, TheLastExecutableOfTheListCounts) {
  // Two root records of the same name: the later one is what the copy leaves in place.
  const Bytes good = setuptest::patternBytes(100, 1);
  const Bytes other = setuptest::patternBytes(100, 2);
  // The image gets distinct names; the rename below happens only in the listing, giving two
  // entries of the same name without building a clashing image.
  auto disc = imageDisc({{"SLES_246.80", false, other, 0}, {"X", false, good, 0}});
  ASSERT_EQ(disc->entries.size(), 2u);
  disc->entries[1].relativePath = "SLES_246.80";
  EXPECT_EQ(setup::verifyGameExecutable(disc->entries, disc->source, digestOf(good)), VerifyResult::Verified);
  // With the other file now last, it alone is checked, and its digest differs.
  std::swap(disc->entries[0], disc->entries[1]);
  EXPECT_EQ(setup::verifyGameExecutable(disc->entries, disc->source, digestOf(good)), VerifyResult::OtherVersion);
}

TEST(VerifyTest, ExecutableThatCannotBeReadWhole) {
  const Bytes exe = setuptest::patternBytes(6000, 3);
  // The image ends in the middle of the executable's data.
  auto disc = imageDisc({{"SLES_246.80", false, exe, 0}});
  // Cuts the image 3000 bytes into the 6000-byte file.
  disc->image.resize(disc->entries[0].offset + 3000);
  // A new MemoryImage is needed, since the old span still holds the image's former length.
  disc->source.image = std::make_unique<setup::MemoryImage>(std::as_bytes(std::span(disc->image)));
  EXPECT_EQ(setup::verifyGameExecutable(disc->entries, disc->source, digestOf(exe)), VerifyResult::Unreadable);

  // A folder source whose file is shorter than listed, or gone.
  testing_support::TempFolder dir;
  setuptest::writeFile(dir / "SLES_246.80", Bytes(exe.begin(), exe.begin() + 10));
  const setup::DiscSource folder;
  // The entry lists 6000 bytes, but the file holds only 10.
  DiscEntry entry{"SLES_246.80", false, 0, exe.size(), dir / "SLES_246.80", {}};
  EXPECT_EQ(setup::verifyGameExecutable({entry}, folder, digestOf(exe)), VerifyResult::Unreadable);
  entry.sourcePath = dir / "gone";
  // A file that cannot be opened counts as Unreadable, not Missing: Missing applies only when no
  // entry names the executable.
  EXPECT_EQ(setup::verifyGameExecutable({entry}, folder, digestOf(exe)), VerifyResult::Unreadable);
}

}  // namespace
