// Digests of a downloaded setup, computed with libsodium while the file is
// read in blocks: SHA-256 to compare with the digest the release description
// announces, and BLAKE2b-512, which minisign's default signature signs in
// place of the file itself.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace launcher {

// The SHA-256 digest of the bytes as 64 lowercase hexadecimal digits.
std::string sha256Hex(std::string_view bytes);

// The file's SHA-256 digest as 64 lowercase hex digits; empty when it is not
// a regular file (a link is not followed) or cannot be read whole.
std::string sha256OfFile(const std::filesystem::path& file);

// The file's unkeyed BLAKE2b hash of 64 bytes; nullopt by the same rules.
using Blake2b512 = std::array<unsigned char, 64>;
std::optional<Blake2b512> blake2b512OfFile(const std::filesystem::path& file);

}  // namespace launcher
