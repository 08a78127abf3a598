// The signature check of a downloaded setup against key pairs and signatures
// made by the real minisign: both of its forms, every way a signature can fail
// to vouch for a file, and files that are no signature or no key at all.
#include <gtest/gtest.h>
#include <sodium.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "build_update/release_signature.h"
#include "support/minisign.h"
#include "support/temp_folder.h"

using namespace launcher;
using namespace testing_support;

namespace fs = std::filesystem;

namespace {

// The lines of a text, without their line feeds.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    out.push_back(text.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return out;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

std::string fromBase64(const std::string& text) {
  std::string bytes(text.size(), '\0');
  size_t size = 0;
  EXPECT_EQ(sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), text.data(), text.size(),
                              nullptr, &size, nullptr, sodium_base64_VARIANT_ORIGINAL),
            0);
  bytes.resize(size);
  return bytes;
}

std::string toBase64(const std::string& bytes) {
  std::string text(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  text.pop_back();
  return text;
}

// The key id as minisign prints it in its comments: a little-endian number in hex.
std::string printedKeyId(const KeyId& id) {
  std::string hex;
  char digits[3];
  for (size_t i = id.size(); i-- > 0;) {
    std::snprintf(digits, sizeof digits, "%02X", id[i]);
    hex += digits;
  }
  // minisign prints the number without leading zeros.
  const size_t first = hex.find_first_not_of('0');
  return first == std::string::npos ? "0" : hex.substr(first);
}

// The file signed as it is (minisign -l); the hash with a trusted comment of ours.
const MinisignOptions kWhole{.legacy = true, .trustedComment = ""};
const MinisignOptions kCommented{.legacy = false, .trustedComment = "Quillon 2.0 setup"};

class ReleaseSignatureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(makeMinisignKey(dir_.path(), "ours", ours_));
    ASSERT_TRUE(makeMinisignKey(dir_.path(), "theirs", theirs_));
    const std::optional<ReleaseKey> key = parseReleaseKeyFile(readFile(ours_.publicKeyFile));
    ASSERT_TRUE(key.has_value());
    key_ = *key;
  }

  // A setup of its own, signed as asked; returns the setup's path.
  fs::path signedSetup(const std::string& name, const MinisignKey& key, const MinisignOptions& options = {}) {
    const fs::path setup = dir_ / name;
    EXPECT_TRUE(writeFile(setup, "#!/bin/sh\necho setup " + name + "\n" + std::string(70000, '#')));
    EXPECT_TRUE(minisignFile(key, setup, options));
    return setup;
  }
  static std::string signatureOf(const fs::path& setup) { return readFile(setup.string() + ".minisig"); }

  TempFolder dir_;
  MinisignKey ours_, theirs_;
  ReleaseKey key_;
};

// The signature's second line with its bytes changed by `edit`.
std::string withSignatureBytes(const std::string& signature, void (*edit)(std::string& bytes, const ReleaseKey& key),
                               const ReleaseKey& key) {
  std::vector<std::string> l = lines(signature);
  std::string bytes = fromBase64(l[1]);
  edit(bytes, key);
  l[1] = toBase64(bytes);
  return joined(l);
}

TEST_F(ReleaseSignatureTest, WhatASignatureVouchesFor) {
  enum class Change { None, FileAppended, CommentChanged, KeyIdClaimed, FormSwitched };
  struct Case {
    const char* name;
    bool signedByUs;
    MinisignOptions options;
    Change change;
    SignatureVerdict verdict;
  };
  const Case cases[] = {
      {"good, the hash signed", true, {}, Change::None, SignatureVerdict::Good},
      {"good, the file signed as it is", true, kWhole, Change::None, SignatureVerdict::Good},
      {"good, with a trusted comment of its own", true, kCommented, Change::None, SignatureVerdict::Good},
      {"file changed after signing, hash", true, {}, Change::FileAppended, SignatureVerdict::FileDiffers},
      {"file changed after signing, as it is", true, kWhole, Change::FileAppended, SignatureVerdict::FileDiffers},
      {"trusted comment changed", true, {}, Change::CommentChanged, SignatureVerdict::CommentDiffers},
      {"trusted comment changed, as it is", true, kWhole, Change::CommentChanged, SignatureVerdict::CommentDiffers},
      {"another key", false, {}, Change::None, SignatureVerdict::OtherKey},
      // The key id is only a label: another key's signature under our id still fails.
      {"another key under our key id", false, {}, Change::KeyIdClaimed, SignatureVerdict::FileDiffers},
      {"the hash's signature read as the file's", true, {}, Change::FormSwitched, SignatureVerdict::FileDiffers},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path setup =
        signedSetup("Quillon-" + std::to_string(++n) + "-linux-x86_64.run", c.signedByUs ? ours_ : theirs_, c.options);
    std::string signature = signatureOf(setup);
    switch (c.change) {
      case Change::None: break;
      case Change::FileAppended: ASSERT_TRUE(writeFile(setup, readFile(setup) + "\n")); break;
      case Change::CommentChanged: {
        std::vector<std::string> l = lines(signature);
        l[2] += " (edited)";
        signature = joined(l);
        break;
      }
      case Change::KeyIdClaimed:
        signature = withSignatureBytes(
            signature,
            [](std::string& b, const ReleaseKey& k) { b.replace(2, 8, std::string(k.keyId.begin(), k.keyId.end())); },
            key_);
        break;
      case Change::FormSwitched:
        signature = withSignatureBytes(signature, [](std::string& b, const ReleaseKey&) { b[1] = 'd'; }, key_);
        break;
    }
    EXPECT_EQ(verifyReleaseFile(setup, signature, key_), c.verdict);
    if (!c.options.trustedComment.empty()) {
      std::string error;
      const std::optional<ReleaseSignature> read = parseReleaseSignature(signature, error);
      ASSERT_TRUE(read.has_value()) << error;
      EXPECT_EQ(read->trustedComment, c.options.trustedComment);
    }
  }
}

// A file signed as it is is read whole, so it has a bound; the hash streams
// and has none. A file that is not there vouches for nothing.
TEST_F(ReleaseSignatureTest, TheWholeFileFormIsBoundedAndAMissingFileFails) {
  const fs::path legacy = signedSetup("legacy-linux-x86_64.run", ours_, kWhole);
  const fs::path hashed = signedSetup("hashed-linux-x86_64.run", ours_);
  const uint64_t small = fs::file_size(legacy) - 1;
  EXPECT_EQ(verifyReleaseFile(legacy, signatureOf(legacy), key_, nullptr, small), SignatureVerdict::FileTooLarge);
  EXPECT_EQ(verifyReleaseFile(legacy, signatureOf(legacy), key_, nullptr, small + 1), SignatureVerdict::Good);
  EXPECT_EQ(verifyReleaseFile(hashed, signatureOf(hashed), key_, nullptr, small), SignatureVerdict::Good);
  const std::string signature = signatureOf(hashed);
  fs::remove(hashed);
  EXPECT_EQ(verifyReleaseFile(hashed, signature, key_), SignatureVerdict::FileUnreadable);
}

// Whatever a server sends in place of a signature is a clear refusal.
TEST_F(ReleaseSignatureTest, MalformedSignatureFiles) {
  const fs::path setup = signedSetup("Quillon-2.0-linux-x86_64.run", ours_);
  const std::string good = signatureOf(setup);
  const std::vector<std::string> l = lines(good);
  ASSERT_EQ(l.size(), 4u);
  auto replaced = [&](size_t index, const std::string& line) {
    std::vector<std::string> copy = l;
    copy[index] = line;
    return joined(copy);
  };
  struct Case {
    const char* name;
    std::string text;
  };
  const Case cases[] = {
      {"empty", ""},
      {"only the comment", l[0] + "\n"},
      {"cut inside the signature line", good.substr(0, l[0].size() + 1 + 40)},
      {"cut before the global signature", l[0] + "\n" + l[1] + "\n" + l[2] + "\n"},
      {"no untrusted comment", replaced(0, "comment: x")},
      {"garbled base64", replaced(1, l[1].substr(0, 10) + "*" + l[1].substr(11))},
      {"a signature line one byte short", replaced(1, toBase64(fromBase64(l[1]).substr(0, 73)))},
      {"a signature line one byte long", replaced(1, toBase64(fromBase64(l[1]) + "x"))},
      {"its padding missing", replaced(1, l[1].substr(0, l[1].find('=')))},
      {"an unknown algorithm", replaced(1, toBase64("Xd" + fromBase64(l[1]).substr(2)))},
      {"no trusted comment", replaced(2, "comment: " + l[2])},
      {"a short global signature", replaced(3, toBase64(fromBase64(l[3]).substr(0, 32)))},
      {"a fifth line", good + "more\n"},
      {"a public key file", readFile(ours_.publicKeyFile)},
      {"binary noise", std::string("\0\xff\n\n\n\n", 6)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error, detail;
    EXPECT_FALSE(parseReleaseSignature(c.text, error).has_value());
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(verifyReleaseFile(setup, c.text, key_, &detail), SignatureVerdict::Malformed);
    EXPECT_EQ(detail, error);
  }
  // What editors and mail do to line ends changes nothing.
  const Case same[] = {
      {"carriage returns", l[0] + "\r\n" + l[1] + "\r\n" + l[2] + "\r\n" + l[3] + "\r\n"},
      {"no final line feed", good.substr(0, good.size() - 1)},
      {"blank lines after", good + "\n\n"},
  };
  for (const Case& c : same) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(verifyReleaseFile(setup, c.text, key_), SignatureVerdict::Good);
  }
}

// Keys read as minisign writes them: the key id matches the one its comment
// prints, for fresh keys and for the repository's release key.
TEST_F(ReleaseSignatureTest, PublicKeyFiles) {
  for (const fs::path& file : {ours_.publicKeyFile, theirs_.publicKeyFile, fs::path(QLN_RELEASE_PUBKEY)}) {
    SCOPED_TRACE(file.string());
    const std::string text = readFile(file);
    const std::optional<ReleaseKey> key = parseReleaseKeyFile(text);
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(lines(text)[0], "untrusted comment: minisign public key " + printedKeyId(key->keyId));
    EXPECT_TRUE(decodeReleaseKey(lines(text)[1]).has_value());
  }
  const std::vector<std::string> l = lines(readFile(ours_.publicKeyFile));
  const std::string bytes = fromBase64(l[1]);
  const struct {
    const char* name;
    std::string text;
  } malformed[] = {
      {"empty", ""},
      {"no comment line", l[1] + "\n"},
      {"another algorithm", l[0] + "\n" + toBase64("ED" + bytes.substr(2)) + "\n"},
      {"a byte short", l[0] + "\n" + toBase64(bytes.substr(0, 41)) + "\n"},
      {"a signature in its place", signatureOf(signedSetup("x-linux-x86_64.run", ours_))},
  };
  for (const auto& c : malformed) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(parseReleaseKeyFile(c.text).has_value());
  }
}

}  // namespace
