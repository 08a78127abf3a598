// SHA-1: the published FIPS 180-4 example vectors, feeding in pieces of every size
// around the 64-byte block, and agreement with sha1sum on files of many sizes read the
// way the verifier reads them (4 MiB chunks).
#include <gtest/gtest.h>

#include <string>

#include "setup/sha1.h"
#include "support/programs.h"
#include "support/temp_folder.h"
#include "test_support.h"
#include "setup/verify.h"

namespace {

// Hashes the whole buffer in a single update; the tests below compare piecewise feeding and
// chunked reads against this one-call result.
std::string digestOf(const void* data, size_t n) {
  setup::Sha1 sha;
  setup::sha1Update(sha, data, n);
  return setup::sha1Hex(setup::sha1Finish(sha));
}

// Hashes the string's bytes only, without a terminating zero.
std::string digestOf(const std::string& text) { return digestOf(text.data(), text.size()); }

TEST(Sha1Test, PublishedVectors) {
  struct Case {
    const char* name;
    std::string message;
    const char* digest;
  };
  // The cases run from empty input to a million bytes, so padding is checked both with no data and
  // after many blocks.
  const Case cases[] = {
      {"empty", "", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {"abc", "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"448 bits", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {"896 bits",
       "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
       "a49b2446a02c645bf419f995b67091253a04a259"},
      {"one million a", std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
      {"quick brown fox", "The quick brown fox jumps over the lazy dog", "2fd4e1c67a2d28fced849ee1bb76e7391b93eb12"},
  };
  for (const Case& c : cases) {
    // Labels any failure with the case's name.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(digestOf(c.message), c.digest);
  }
}

TEST(Sha1Test, FeedingInPiecesGivesTheSameDigest) {
  const setuptest::Bytes data = setuptest::patternBytes(1000, 11);
  // 55 bytes plus the 0x80 byte and the 8-byte length fill exactly one 64-byte block, while 56
  // forces a second padding block; 119 and 120 hit the same edge one block later.
  for (size_t total : {0, 1, 55, 56, 63, 64, 65, 119, 120, 128, 1000}) {
    const std::string whole = digestOf(data.data(), total);
    // Piece sizes run past two whole blocks (128), so pieces smaller than, equal to and larger
    // than a block are all used.
    for (size_t piece = 1; piece <= 130; ++piece) {
      setup::Sha1 sha;
      // min trims the last piece, for example total 65 in pieces of 64 gives 64 then 1; with total
      // 0 there is no update at all, and finish alone must give the empty digest.
      for (size_t at = 0; at < total; at += piece) setup::sha1Update(sha, data.data() + at, std::min(piece, total - at));
      // ASSERT stops at the first mismatch instead of reporting up to 1430 of them.
      ASSERT_EQ(setup::sha1Hex(setup::sha1Finish(sha)), whole) << "total " << total << ", pieces of " << piece;
    }
  }
}

TEST(Sha1Test, AgreesWithSha1sumOnFilesReadInChunks) {
  if (!setuptest::haveTool("sha1sum")) GTEST_SKIP() << "sha1sum is not installed";
  const size_t chunk = setup::kChunkSize;
  // The sizes sit on the padding edges and on the chunk edges, including the sizes one below, at
  // and one above a chunk, and a tail of 55 bytes after two whole chunks.
  const size_t sizes[] = {0,  1,   55,  56,  57,   63,        64,    65,        119,       120,
                          127, 128, 129, 1000, 4095, chunk - 1, chunk, chunk + 1, chunk + 64, 2 * chunk + 55};
  testing_support::TempFolder dir;
  const auto path = dir / "SLES_246.80";
  for (size_t size : sizes) {
    SCOPED_TRACE("size " + std::to_string(size));
    // Using the size as the seed gives each file different contents.
    const setuptest::Bytes data = setuptest::patternBytes(size, static_cast<uint32_t>(size));
    setuptest::writeFile(path, data);
    const testing_support::ProgramRun sum = testing_support::runProgram({"sha1sum", path.string()});
    ASSERT_EQ(sum.exitCode, 0);
    // sha1sum prints the 40 hex digits first, then the file name.
    const std::string expected = sum.out.substr(0, 40);
    EXPECT_EQ(digestOf(data.data(), data.size()), expected);

    // The verifier reads the file the way it reads a disc: 4 MiB at a time.
    setup::DiscEntry exe{"SLES_246.80", false, 0, size, path, {}};
    // A default DiscSource acts as the folder source: the entry's path names the file to read.
    const setup::DiscSource folder;
    // Verified here means the verifier's chunked read hashed to the same digest that sha1sum gave.
    EXPECT_EQ(setup::verifyGameExecutable({exe}, folder, expected), setup::VerifyResult::Verified);
  }
}

}  // namespace
