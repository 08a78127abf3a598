// The signature that lets the launcher start a downloaded setup: minisign's
// format, checked with libsodium against the release key the program carries.
//
//   public key file   untrusted comment: <text>
//                     base64( "Ed" | key id (8 bytes) | Ed25519 public key (32) )
//   signature file    untrusted comment: <text>
//                     base64( algorithm (2) | key id (8) | signature (64) )
//                     trusted comment: <text>
//                     base64( global signature (64) )
//
// The algorithm "Ed" signs the file's bytes as they are (minisign -l); "ED"
// signs the file's BLAKE2b-512 hash (minisign's default). The global signature
// covers the signature followed by the trusted comment's text, so that
// comment cannot be changed without the key either. The untrusted comments
// are not looked at beyond their prefix.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace launcher {

using KeyId = std::array<unsigned char, 8>;
using Ed25519Signature = std::array<unsigned char, 64>;

// A public key as its file gives it.
struct ReleaseKey {
  KeyId keyId{};
  std::array<unsigned char, 32> publicKey{};
};

// The key from its base64 line (the second line of the file); nullopt when it
// is not base64 of exactly 42 bytes that start with "Ed".
std::optional<ReleaseKey> decodeReleaseKey(std::string_view base64);

// The key from a whole public key file: the comment line, then the key line.
std::optional<ReleaseKey> parseReleaseKeyFile(std::string_view text);

// What a signature file holds.
enum class SignedBytes { File, FileHash };  // "Ed", "ED"
struct ReleaseSignature {
  SignedBytes signs = SignedBytes::FileHash;
  KeyId keyId{};
  Ed25519Signature signature{};
  std::string trustedComment;  // the text after "trusted comment: "
  Ed25519Signature globalSignature{};
};

// The signature file, read strictly: four lines as above (a line may end in
// "\r\n"; blank lines may follow the fourth, nothing else). nullopt with
// `error` saying what is wrong when it is not one.
std::optional<ReleaseSignature> parseReleaseSignature(std::string_view text, std::string& error);

// A file signed as it is ("Ed") is read whole into memory to be checked;
// a larger one is refused. Our releases sign the hash ("ED"), which streams.
inline constexpr uint64_t kWholeFileSignedMaxBytes = 256ull * 1024 * 1024;

enum class SignatureVerdict {
  Good,
  Malformed,       // not a signature file
  OtherKey,        // made with a key other than the one given
  FileDiffers,     // the signature does not fit the file's bytes
  CommentDiffers,  // the global signature does not fit the trusted comment
  FileUnreadable,  // the file is not a regular file or cannot be read
  FileTooLarge,    // signed as it is, and larger than the bound
};

// Checks that `signatureText` is a signature of `file` by `key`; the first
// rule broken is the verdict. `detail` gets the parser's error for Malformed.
SignatureVerdict verifyReleaseFile(const std::filesystem::path& file, std::string_view signatureText,
                                   const ReleaseKey& key, std::string* detail = nullptr,
                                   uint64_t wholeFileMaxBytes = kWholeFileSignedMaxBytes);

}  // namespace launcher
