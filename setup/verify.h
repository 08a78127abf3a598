// Recognising the supported game executable: the last file entry named exactly
// SLES_246.80 at the root of the disc, checked by the SHA-1 digest of its bytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "setup/disc.h"

namespace setup {

inline constexpr std::string_view kGameExecutable = "SLES_246.80";
// Every read of disc data is a chunk of at most this many bytes.
inline constexpr size_t kChunkSize = 4u << 20;

enum class VerifyResult { Verified, Missing, Unreadable, OtherVersion };

// The index of the game executable in entries, or -1 when the disc has none.
long findGameExecutable(const std::vector<DiscEntry>& entries);

// Reads the game executable chunk by chunk and compares its digest's text with
// expectedDigest (40 lowercase hex digits). Writes nothing; the caller reports.
// digest, when given, receives the digest's text whenever the executable was read.
VerifyResult verifyGameExecutable(const std::vector<DiscEntry>& entries, const DiscSource& source,
                                  std::string_view expectedDigest, std::string* digest = nullptr);

// Names the disc from its SYSTEM.CNF, for a disc without the game executable: "This
// disc is SLUS_209.46 (North America)." or, when no BOOT2 line is found, "This is not
// a PlayStation 2 game disc."
std::string describeOtherDisc(const std::vector<DiscEntry>& entries, const DiscSource& source);

}  // namespace setup
