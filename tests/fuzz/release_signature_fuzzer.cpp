// libFuzzer target for the reader of a setup's signature file (minisign's
// format) and of a public key file. The input is the file. Checked: a refused
// signature file always says why; one that is read writes back (its lines in
// the canonical form) to a text that reads the same; the input checked as a
// signature of a fixed file by a fixed key is never good, whatever it holds,
// and a malformed one is never anything but Malformed; a key that is read
// writes back to a line that reads the same.
#include <sodium.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "build_update/release_signature.h"
#include "fuzz_support.h"

using namespace launcher;

namespace {

// A key no one holds the secret half of: 42 bytes, "Ed", a key id of 1 to 8
// and an Ed25519 point (the base point's encoding).
const char kFixedKey[] = "RWQBAgMEBQYHCFhmZmZmZmZmZmZmZmZmZmZmZmZmZmZmZmZmZmZmZmZm";

template <size_t N>
std::string base64(const unsigned char* prefix, size_t prefixSize, const std::array<unsigned char, N>& bytes) {
  std::string raw(reinterpret_cast<const char*>(prefix), prefixSize);
  raw.append(reinterpret_cast<const char*>(bytes.data()), N);
  std::string text(sodium_base64_ENCODED_LEN(raw.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), reinterpret_cast<const unsigned char*>(raw.data()), raw.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  text.pop_back();  // the terminating zero
  return text;
}

// The signature as minisign would write it.
std::string written(const ReleaseSignature& s) {
  unsigned char head[10] = {'E', static_cast<unsigned char>(s.signs == SignedBytes::File ? 'd' : 'D')};
  std::memcpy(head + 2, s.keyId.data(), s.keyId.size());
  return "untrusted comment: again\n" + base64(head, sizeof head, s.signature) + "\ntrusted comment: " +
         s.trustedComment + "\n" + base64(head, 0, s.globalSignature) + "\n";
}

bool same(const ReleaseSignature& a, const ReleaseSignature& b) {
  return a.signs == b.signs && a.keyId == b.keyId && a.signature == b.signature &&
         a.trustedComment == b.trustedComment && a.globalSignature == b.globalSignature;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::filesystem::path file = [] {
    const std::filesystem::path path = fuzz::scratchPath("setup.run");
    if (!fuzz::writeFile(path, "#!/bin/sh\necho a setup\n")) std::abort();
    return path;
  }();
  static const std::optional<ReleaseKey> key = decodeReleaseKey(kFixedKey);
  FUZZ_CHECK(key.has_value());

  const std::string_view text = fuzz::asText(data, size);
  std::string error;
  const std::optional<ReleaseSignature> signature = parseReleaseSignature(text, error);
  if (!signature) {
    FUZZ_CHECK(!error.empty());
  } else {
    FUZZ_CHECK(signature->trustedComment.find('\n') == std::string::npos);
    std::string again;
    const std::optional<ReleaseSignature> reread = parseReleaseSignature(written(*signature), again);
    FUZZ_CHECK(reread.has_value() && same(*signature, *reread));
  }
  const SignatureVerdict verdict = verifyReleaseFile(file, text, *key);
  FUZZ_CHECK(verdict != SignatureVerdict::Good);
  FUZZ_CHECK(signature.has_value() == (verdict != SignatureVerdict::Malformed));

  if (const std::optional<ReleaseKey> read = parseReleaseKeyFile(text)) {
    unsigned char head[10] = {'E', 'd'};
    std::memcpy(head + 2, read->keyId.data(), read->keyId.size());
    const std::optional<ReleaseKey> again = decodeReleaseKey(base64(head, sizeof head, read->publicKey));
    FUZZ_CHECK(again && again->keyId == read->keyId && again->publicKey == read->publicKey);
  }
  return 0;
}
