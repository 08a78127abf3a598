// Verifying the game executable.
#include "verify.h"

#include <algorithm>
#include <memory>

#include "sha1.h"

namespace setup {

long findGameExecutable(const std::vector<DiscEntry>& entries) {
  long found = -1;
  // The last one wins, as a later copy of the same path would replace an earlier one.
  for (size_t i = 0; i < entries.size(); ++i) {
    if (!entries[i].isFolder && entries[i].relativePath == kGameExecutable) found = static_cast<long>(i);
  }
  return found;
}

VerifyResult verifyGameExecutable(const std::vector<DiscEntry>& entries, const DiscSource& source,
                                  std::string_view expectedDigest) {
  const long index = findGameExecutable(entries);
  if (index < 0) return VerifyResult::Missing;
  const DiscEntry& exe = entries[static_cast<size_t>(index)];
  EntryData data;
  if (!openEntryData(source, exe, data)) return VerifyResult::Unreadable;

  Sha1 sha;
  const size_t bufferSize = static_cast<size_t>(std::min<uint64_t>(exe.size, kChunkSize));
  std::unique_ptr<std::byte[]> chunk(new std::byte[bufferSize > 0 ? bufferSize : 1]);
  for (uint64_t pos = 0; pos < exe.size;) {
    const size_t len = static_cast<size_t>(std::min<uint64_t>(kChunkSize, exe.size - pos));
    if (!readEntryBytes(data, pos, chunk.get(), len)) return VerifyResult::Unreadable;
    sha1Update(sha, chunk.get(), len);
    pos += len;
  }
  if (sha1Hex(sha1Finish(sha)) != expectedDigest) return VerifyResult::OtherVersion;
  return VerifyResult::Verified;
}

}  // namespace setup
