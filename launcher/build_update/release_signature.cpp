// Reading minisign's key and signature files, and checking a signature with
// libsodium. Every length is checked before a byte is copied: the signature
// file comes from the same server as the file it vouches for.
#include "build_update/release_signature.h"

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "build_update/file_digest.h"
#include "common/files.h"

namespace launcher {

namespace {

// Decoded sizes of the base64 lines.
constexpr size_t kKeyLineBytes = 2 + 8 + 32;
constexpr size_t kSignatureLineBytes = 2 + 8 + 64;
constexpr size_t kGlobalLineBytes = 64;

constexpr std::string_view kUntrustedPrefix = "untrusted comment:";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";

// The text cut into lines at "\n", each without a "\r" before it.
std::vector<std::string_view> splitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// Exactly `size` bytes of standard base64 (padding as it must be) in the
// whole line, or nothing.
std::optional<std::vector<unsigned char>> decodeBase64(std::string_view line, size_t size) {
  std::vector<unsigned char> bytes(size + 1);  // room for one more tells a longer text
  size_t decoded = 0;
  const char* end = nullptr;
  if (sodium_base642bin(bytes.data(), bytes.size(), line.data(), line.size(), nullptr, &decoded, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != line.data() + line.size() || decoded != size) {
    return std::nullopt;
  }
  bytes.resize(size);
  return bytes;
}

template <size_t N>
void copyOut(std::array<unsigned char, N>& to, const unsigned char* from) {
  std::memcpy(to.data(), from, N);
}

bool verifyDetached(const Ed25519Signature& signature, const unsigned char* message, size_t size,
                    const ReleaseKey& key) {
  return crypto_sign_verify_detached(signature.data(), message, size, key.publicKey.data()) == 0;
}

// The signature over the file's bytes as they are, or over their hash.
SignatureVerdict verifyFile(const std::filesystem::path& file, const ReleaseSignature& signature,
                            const ReleaseKey& key, uint64_t wholeFileMaxBytes) {
  if (signature.signs == SignedBytes::FileHash) {
    const std::optional<Blake2b512> hash = blake2b512OfFile(file);
    if (!hash) return SignatureVerdict::FileUnreadable;
    return verifyDetached(signature.signature, hash->data(), hash->size(), key) ? SignatureVerdict::Good
                                                                                 : SignatureVerdict::FileDiffers;
  }
  const ReadResult whole =
      readOutsideFile(file, {.maxBytes = static_cast<size_t>(wholeFileMaxBytes), .cutAtLimit = false, .noFollow = true});
  if (whole.status == ReadStatus::kTooLarge) return SignatureVerdict::FileTooLarge;
  if (!whole.ok()) return SignatureVerdict::FileUnreadable;
  const auto* bytes = reinterpret_cast<const unsigned char*>(whole.bytes.data());
  return verifyDetached(signature.signature, bytes, whole.bytes.size(), key) ? SignatureVerdict::Good
                                                                            : SignatureVerdict::FileDiffers;
}

}  // namespace

std::optional<ReleaseKey> decodeReleaseKey(std::string_view base64) {
  const auto bytes = decodeBase64(base64, kKeyLineBytes);
  // Ed25519 is the one algorithm of a minisign key.
  if (!bytes || (*bytes)[0] != 'E' || (*bytes)[1] != 'd') return std::nullopt;
  ReleaseKey key;
  copyOut(key.keyId, bytes->data() + 2);
  copyOut(key.publicKey, bytes->data() + 10);
  return key;
}

std::optional<ReleaseKey> parseReleaseKeyFile(std::string_view text) {
  const std::vector<std::string_view> lines = splitLines(text);
  if (lines.size() < 2 || !lines[0].starts_with(kUntrustedPrefix)) return std::nullopt;
  return decodeReleaseKey(lines[1]);
}

std::optional<ReleaseSignature> parseReleaseSignature(std::string_view text, std::string& error) {
  std::vector<std::string_view> lines = splitLines(text);
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  if (lines.size() != 4) {
    error = lines.size() < 4 ? "the signature file ends early" : "the signature file has more than four lines";
    return std::nullopt;
  }
  if (!lines[0].starts_with(kUntrustedPrefix)) {
    error = "the first line is not an untrusted comment";
    return std::nullopt;
  }
  const auto signatureLine = decodeBase64(lines[1], kSignatureLineBytes);
  if (!signatureLine) {
    error = "the second line is not base64 of 74 bytes";
    return std::nullopt;
  }
  ReleaseSignature signature;
  const unsigned char* bytes = signatureLine->data();
  if (bytes[0] == 'E' && bytes[1] == 'd') {
    signature.signs = SignedBytes::File;
  } else if (bytes[0] == 'E' && bytes[1] == 'D') {
    signature.signs = SignedBytes::FileHash;
  } else {
    error = "the signature's algorithm is neither Ed nor ED";
    return std::nullopt;
  }
  copyOut(signature.keyId, bytes + 2);
  copyOut(signature.signature, bytes + 10);
  if (!lines[2].starts_with(kTrustedPrefix)) {
    error = "the third line is not a trusted comment";
    return std::nullopt;
  }
  signature.trustedComment = std::string(lines[2].substr(kTrustedPrefix.size()));
  const auto globalLine = decodeBase64(lines[3], kGlobalLineBytes);
  if (!globalLine) {
    error = "the fourth line is not base64 of 64 bytes";
    return std::nullopt;
  }
  copyOut(signature.globalSignature, globalLine->data());
  return signature;
}

SignatureVerdict verifyReleaseFile(const std::filesystem::path& file, std::string_view signatureText,
                                   const ReleaseKey& key, std::string* detail, uint64_t wholeFileMaxBytes) {
  // Picks libsodium's implementations once; safe to call from any thread, again
  // and again. A library that cannot start vouches for nothing.
  if (sodium_init() < 0) return SignatureVerdict::FileUnreadable;
  std::string error;
  const std::optional<ReleaseSignature> signature = parseReleaseSignature(signatureText, error);
  if (!signature) {
    if (detail) *detail = error;
    return SignatureVerdict::Malformed;
  }
  if (signature->keyId != key.keyId) return SignatureVerdict::OtherKey;
  const SignatureVerdict ofFile = verifyFile(file, *signature, key, wholeFileMaxBytes);
  if (ofFile != SignatureVerdict::Good) return ofFile;
  // The global signature: the file's signature, then the trusted comment's text.
  std::vector<unsigned char> global(signature->signature.begin(), signature->signature.end());
  global.insert(global.end(), signature->trustedComment.begin(), signature->trustedComment.end());
  return verifyDetached(signature->globalSignature, global.data(), global.size(), key) ? SignatureVerdict::Good
                                                                                     : SignatureVerdict::CommentDiffers;
}

}  // namespace launcher
