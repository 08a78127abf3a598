// SHA-256 (FIPS 180-4), used to check a downloaded setup against the digest
// the release description announces.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace launcher {

class Sha256 {
 public:
  Sha256();
  void update(const void* data, size_t size);
  // The digest as 64 lowercase hexadecimal digits; the object is spent afterwards.
  std::string finishHex();

 private:
  void block(const unsigned char* p);
  uint32_t h_[8];
  unsigned char buffer_[64];
  size_t buffered_ = 0;
  uint64_t length_ = 0;
};

// The file's digest as 64 lowercase hex digits; empty when it cannot be read whole.
std::string sha256OfFile(const std::filesystem::path& file);

}  // namespace launcher
