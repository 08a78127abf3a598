// The file digests through libsodium's streaming interfaces.
#include "build_update/file_digest.h"

#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

#include "base/io.h"
#include "common/files.h"

namespace launcher {

namespace {

// Feeds the file to `take` block by block. False when it is not a regular
// file, a link, or a read fails: a digest of part of a file is no digest.
bool readInBlocks(const std::filesystem::path& file, const std::function<void(const unsigned char*, size_t)>& take) {
  struct stat st {};
  ReadStatus status = ReadStatus::kFailed;
  const int fd = openOutsideFile(file, st, status, /*noFollow=*/true);
  if (fd < 0) return false;
  unsigned char buffer[65536];
  bool ok = true;
  for (;;) {
    const ssize_t n = readRetrying(fd, buffer, sizeof buffer);
    if (n < 0) ok = false;
    if (n <= 0) break;
    take(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return ok;
}

std::string hex(const unsigned char* bytes, size_t size) {
  std::string text(size * 2 + 1, '\0');
  sodium_bin2hex(text.data(), text.size(), bytes, size);
  text.pop_back();  // the terminating zero sodium_bin2hex writes
  return text;
}

}  // namespace

std::string sha256Hex(std::string_view bytes) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  return hex(digest, sizeof digest);
}

std::string sha256OfFile(const std::filesystem::path& file) {
  crypto_hash_sha256_state state;
  crypto_hash_sha256_init(&state);
  const bool read =
      readInBlocks(file, [&](const unsigned char* p, size_t n) { crypto_hash_sha256_update(&state, p, n); });
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256_final(&state, digest);
  return read ? hex(digest, sizeof digest) : std::string();
}

std::optional<Blake2b512> blake2b512OfFile(const std::filesystem::path& file) {
  crypto_generichash_state state;
  Blake2b512 hash{};
  crypto_generichash_init(&state, nullptr, 0, hash.size());
  const bool read =
      readInBlocks(file, [&](const unsigned char* p, size_t n) { crypto_generichash_update(&state, p, n); });
  crypto_generichash_final(&state, hash.data(), hash.size());
  if (!read) return std::nullopt;
  return hash;
}

}  // namespace launcher
