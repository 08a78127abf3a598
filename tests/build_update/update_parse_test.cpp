// The update check's text handling: the digests, the JSON string lookup,
// versions, and the release description as the service writes it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "build_update/file_digest.h"
#include "build_update/update_check.h"
#include "support/programs.h"
#include "support/temp_folder.h"

using namespace launcher;

using namespace testing_support;

namespace {

// The inputs are the usual SHA-256 test messages: the empty string, three letters, a 56-byte
// string whose padding needs a second block, and a million bytes that run through many blocks.
TEST(Digests, PublishedSha256Vectors) {
  EXPECT_EQ(sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(sha256Hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
  EXPECT_EQ(sha256Hex(std::string(1000000, 'a')), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

// Files of sizes around the hashes' blocks and our read block, against
// sha256sum and b2sum (BLAKE2b-512); what cannot be read whole has no digest.
TEST(Digests, FilesMatchTheCoreutils) {
  TempFolder dir;
  // A fixed seed gives every file the same bytes on every run, so a mismatch can be reproduced.
  std::mt19937 random(7);
  // 55 and 56 straddle the point where SHA-256's padding no longer fits in one 64-byte block. 127
  // to 129 straddle BLAKE2b's 128-byte block, and 65535 to 65537 straddle a 65536-byte boundary. 0
  // and 200003 cover the empty file and a tail that ends mid-block.
  for (size_t size : {0, 1, 55, 56, 64, 127, 128, 129, 65535, 65536, 65537, 200003}) {
    SCOPED_TRACE(size);
    std::string data(size, '\0');
    // Only the low 8 bits of each 32-bit draw are kept, so any byte value can appear, zero
    // included.
    for (char& c : data) c = static_cast<char>(random());
    const auto file = dir / ("f" + std::to_string(size));
    writeFile(file, data);
    const ProgramRun sha = runProgram("/usr/bin/sha256sum", {file.string()});
    ASSERT_EQ(sha.exitCode, 0);
    // sha256sum prints the 64 hex digits first and the file name after them, so the first 64
    // characters are the digest alone.
    EXPECT_EQ(sha256OfFile(file), sha.out.substr(0, 64));
    const ProgramRun b2 = runProgram("/usr/bin/b2sum", {file.string()});
    ASSERT_EQ(b2.exitCode, 0);
    const std::optional<Blake2b512> hash = blake2b512OfFile(file);
    ASSERT_TRUE(hash.has_value());
    std::string hex;
    // Each byte becomes two lowercase hex digits, high nibble first, so 0x3c gives "3c", matching
    // b2sum's text.
    for (unsigned char byte : *hash) hex += "0123456789abcdef"[byte >> 4], hex += "0123456789abcdef"[byte & 15];
    // 64 bytes give 128 hex digits, which is the part of b2sum's line before the name.
    EXPECT_EQ(hex, b2.out.substr(0, 128));
  }
  // The link points at a readable file, yet both functions are expected to give no digest for it,
  // so a link is not followed.
  std::filesystem::create_symlink(dir / "f1", dir / "link");
  for (const char* name : {"missing", "link"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(sha256OfFile(dir / name), "");
    EXPECT_FALSE(blake2b512OfFile(dir / name).has_value());
  }
  EXPECT_EQ(sha256OfFile(dir.path()), "") << "a folder";
}

TEST(JsonStringValue, Table) {
  struct Case {
    const char* name;
    std::string text, key;
    size_t from;
    std::string value;
    size_t position;  // npos: not found
  };
  const size_t npos = std::string::npos;
  // position is where the quoted key was found at or after from, even when no string value follows
  // it. In the "earlier value" row, the first quoted "tag_name" is a value at index 9, so the
  // lookup stops there with "" and never reaches the real key. In "from skips earlier keys",
  // starting at 2 passes the first "a" and finds the second at index 11.
  const Case cases[] = {
      {"plain", R"({"tag_name": "v1.2"})", "tag_name", 0, "v1.2", 1},
      {"no blanks", R"({"tag_name":"v1.2"})", "tag_name", 0, "v1.2", 1},
      {"escaped quote and backslash", R"({"a": "x\"y\\z"})", "a", 0, "x\"y\\z", 1},
      {"escaped slash", R"({"u": "https:\/\/host\/f.run"})", "u", 0, "https://host/f.run", 1},
      {"unicode escape gives its letters", R"({"a": "\u00e9"})", "a", 0, "u00e9", 1},
      {"number value", R"({"size": 123})", "size", 0, "", 1},
      {"null value", R"({"digest": null})", "digest", 0, "", 1},
      {"the key's text as an earlier value", R"({"name": "tag_name", "tag_name": "v1"})", "tag_name", 0, "", 9},
      {"from skips earlier keys", R"({"a": "1", "a": "2"})", "a", 2, "2", 11},
      {"unterminated string", R"({"a": "abc)", "a", 0, "abc", 1},
      {"key at the very end", R"({"a")", "a", 0, "", 1},
      {"missing key", R"({"b": "1"})", "a", 0, "", npos},
      {"quotes around the key are required", R"({xa: "1"})", "a", 0, "", npos},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    size_t position = npos;
    // position is preset to npos, so a row expecting npos passes whether the call writes npos or
    // leaves it untouched.
    EXPECT_EQ(jsonStringValue(c.text, c.key, c.from, &position), c.value);
    EXPECT_EQ(position, c.position);
  }
}

TEST(Versions, ParseAndCompare) {
  // A leading v or V is dropped, and the list ends at the first part that is not a digit run.
  // "1.2.3-beta" stops at the dash, and the empty part in "1..2" leaves {1}. A part too large for
  // int64_t is clamped to INT64_MAX, and parsing goes on with the next part.
  const struct { const char* text; std::vector<int64_t> list; } parsed[] = {
      {"1.2.3", {1, 2, 3}}, {"v1.10", {1, 10}}, {"V2.0", {2, 0}}, {"1.2.3-beta", {1, 2, 3}}, {"1.2.", {1, 2}},
      {"1..2", {1}}, {"beta", {}}, {"", {}}, {"v", {}}, {"99999999999999999999.1", {INT64_MAX, 1}},
      {"1.2.3\xff", {1, 2, 3}},
  };
  for (const auto& p : parsed) {
    SCOPED_TRACE(p.text);
    EXPECT_EQ(parseVersion(p.text), p.list);
  }
  // The rows expect trailing zeros not to make a version newer: "v1.2.0" is not newer than "1.2",
  // but "1.0.1" is newer than "1". An empty list is never newer, not even than another empty list.
  const struct { const char* latest; const char* installed; bool newer; } compared[] = {
      {"v1.2.0", "1.2", false}, {"v1.10", "1.9", true}, {"v1.9.9", "2.0", false}, {"1.2.4-rc1", "v1.2.3", true},
      {"V2.0", "1.9", true},    {"1.0", "1.0.0", false}, {"", "1.0", false},      {"beta", "alpha", false},
      {"1.0.1", "1", true},
  };
  for (const auto& c : compared) {
    SCOPED_TRACE(std::string(c.latest) + " vs " + c.installed);
    EXPECT_EQ(isNewerVersion(parseVersion(c.latest), parseVersion(c.installed)), c.newer);
  }
}

// ---------------------------------------------------------------------------
// version.txt

TEST(ReadInstalledVersion, FirstLineTrimmed) {
  // Only the first line is kept, with blanks, tabs and a carriage return trimmed. A file that
  // starts with a line feed therefore gives "", even though a version follows.
  const struct { const char* name; const char* text; const char* expected; } cases[] = {
      {"one line", "2.1.0\n", "2.1.0"},
      {"no line feed", "2.1.0", "2.1.0"},
      {"blanks and a carriage return around it", " \t1.4\r\nnext\n", "1.4"},
      {"only the first line counts", "\n2.0\n", ""},
      {"empty file", "", ""},
  };
  TempFolder dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The same file is overwritten for each row, so no row sees another row's text.
    ASSERT_TRUE(writeFile(dir / "version.txt", c.text));
    EXPECT_EQ(readInstalledVersion(dir / "version.txt"), c.expected);
  }
}

// Regression: a named pipe in place of version.txt held the window at start-up
// for as long as nobody wrote into it.
TEST(ReadInstalledVersion, WhatIsNotAPlainFileGivesNoVersionAtOnce) {
  TempFolder dir;
  std::filesystem::create_directory(dir / "a_folder");
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0644), 0);
  for (const char* name : {"missing", "a_folder", "pipe"}) {
    SCOPED_TRACE(name);
    const std::filesystem::path file = dir / name;
    // The lambda turns the answer into 0 for empty and 1 otherwise, so a -1 from
    // resultWithinFiveSeconds can only mean the call was still blocked.
    EXPECT_EQ(resultWithinFiveSeconds([&] { return readInstalledVersion(file).empty() ? 0 : 1; }), 0)
        << "-1: the read did not return";
  }
}

// A release description in the service's shape: assets with their fields in
// the service's order.
std::string asset(const std::string& name, uint64_t size, const std::string& digest) {
  // browser_download_url is written with escaped slashes, so the expected URLs, which have plain
  // slashes, also check the unescaping. An empty digest leaves the digest key out entirely, and
  // size always stands before the URL.
  return R"({"url": "https://api.example/assets/1", "name": ")" + name + R"(", "uploader": {"login": "x"},)" +
         R"( "content_type": "application/octet-stream", "size": )" + std::to_string(size) +
         (digest.empty() ? "" : R"(, "digest": ")" + digest + "\"") +
         R"(, "browser_download_url": "https:\/\/github.com\/Harrowgate\/Quillon\/releases\/download\/v2.0\/)" + name +
         "\"}";
}

std::string release(const std::string& tag, const std::vector<std::string>& assets) {
  std::string doc = R"({"url": "x", "tag_name": ")" + tag + R"(", "name": "Quillon", "assets": [)";
  // Assets are joined with ", " and no trailing comma.
  for (size_t i = 0; i < assets.size(); ++i) doc += (i ? ", " : "") + assets[i];
  // The body after the list gives the search more text past the last asset.
  return doc + R"(], "body": "notes"})";
}

TEST(ReleaseDescription, FindsTheFirstLinuxSetupWithItsSizeAndDigest) {
  const std::string digestA = "sha256:" + std::string(64, 'a');
  const std::string digestB = "sha256:" + std::string(64, 'b');
  const std::string base = "https://github.com/Harrowgate/Quillon/releases/download/v2.0/";
  struct Case {
    const char* name;
    std::string document;
    std::string url;
    uint64_t size;
    std::string digest;
  };
  // An asset counts as the setup only when its name ends in -linux-x86_64.run; the .tar.gz row
  // shows that "linux-x86_64" inside a name is not enough. Size and digest come from that same
  // asset, so a missing digest stays empty instead of taking the previous asset's.
  const Case cases[] = {
      {"several assets, one setup",
       release("v2.0", {asset("Quillon-2.0-windows.zip", 10, digestA), asset("Quillon-2.0-linux-x86_64.run", 52428800, digestB)}),
       base + "Quillon-2.0-linux-x86_64.run", 52428800, digestB},
      {"two setups: the first wins with its own size",
       release("v2.0", {asset("A-linux-x86_64.run", 111, ""), asset("B-linux-x86_64.run", 222, digestB)}),
       base + "A-linux-x86_64.run", 111, ""},
      {"no digest here: another asset's digest is not taken",
       release("v2.0", {asset("Quillon-2.0.tar.gz", 5, digestA), asset("Quillon-2.0-linux-x86_64.run", 7, "")}),
       base + "Quillon-2.0-linux-x86_64.run", 7, ""},
      {"no matching asset",
       release("v2.0", {asset("Quillon-2.0-linux-x86_64.tar.gz", 5, ""), asset("Quillon-2.0-windows.zip", 6, "")}),
       "", 0, ""},
      {"no assets at all", release("v2.0", {}), "", 0, ""},
      {"fewer than 6 bytes", "{}", "", 0, ""},
      {"not JSON at all", "<html>rate limited</html>", "", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ReleaseDescription r = readReleaseDescription(c.document);
    EXPECT_EQ(r.downloadUrl, c.url);
    EXPECT_EQ(r.downloadSize, c.size);
    EXPECT_EQ(r.digest, c.digest);
  }
}

// The setup's signature is the asset whose URL is the setup's plus ".minisig",
// wherever it stands in the list; nothing else counts as one.
TEST(ReleaseDescription, FindsTheSetupsSignature) {
  const std::string base = "https://github.com/Harrowgate/Quillon/releases/download/v2.0/";
  const std::string setup = "Quillon-2.0-linux-x86_64.run";
  struct Case {
    const char* name;
    std::string document;
    std::string signatureUrl;
  };
  // In the last row the signature's URL appears only inside body, so only asset URLs are matched,
  // not any text in the document.
  const Case cases[] = {
      {"after the setup", release("v2.0", {asset(setup, 9, ""), asset(setup + ".minisig", 1, "")}),
       base + setup + ".minisig"},
      {"before the setup", release("v2.0", {asset(setup + ".minisig", 1, ""), asset(setup, 9, "")}),
       base + setup + ".minisig"},
      {"none", release("v2.0", {asset(setup, 9, "")}), ""},
      {"another asset's signature",
       release("v2.0", {asset(setup, 9, ""), asset("Quillon-2.0-windows.zip.minisig", 1, "")}), ""},
      {"a name that only begins like it", release("v2.0", {asset(setup, 9, ""), asset(setup + ".minisig.txt", 1, "")}),
       ""},
      {"its name, but not as an asset's URL",
       R"({"tag_name": "v2.0", "assets": [{"size": 9, "browser_download_url": ")" + base + setup +
           R"("}], "body": ")" + base + setup + R"(.minisig"})",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ReleaseDescription r = readReleaseDescription(c.document);
    // Every row has the same setup, so the signature's place in the list never changes which asset
    // is the setup, even when the .minisig asset comes first.
    EXPECT_EQ(r.downloadUrl, base + setup);
    EXPECT_EQ(r.signatureUrl, c.signatureUrl);
  }
}

TEST(ReleaseDescription, OddDocumentsNeverBreakTheSearch) {
  // A URL key without a size anywhere before it, a size key at the very end, and
  // a document of tens of MiB.
  EXPECT_EQ(readReleaseDescription(R"({"browser_download_url": "x-linux-x86_64.run"})").downloadSize, 0u);
  // This size key has no value and stands after the URL, at the very end of the text, so the
  // search must end there without reading past it.
  EXPECT_EQ(readReleaseDescription(R"({"browser_download_url": "x-linux-x86_64.run", "size")").downloadSize, 0u);
  std::string huge = release("v3.0", {asset("Quillon-3.0-linux-x86_64.run", 9, "")});
  // 40 << 20 is 41943040 bytes of padding, inserted just before the closing brace and after body.
  // The setup's size of 9 must still be found ahead of it.
  huge.insert(huge.size() - 1, ", \"padding\": \"" + std::string(40 << 20, 'x') + "\"");
  EXPECT_EQ(readReleaseDescription(huge).downloadSize, 9u);
}

}  // namespace
