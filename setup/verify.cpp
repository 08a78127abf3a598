// Verifying the game executable.
#include "setup/verify.h"

#include <algorithm>
#include <memory>

#include "base/text.h"
#include "setup/disc_serial.h"
#include "setup/sha1.h"
#include "base/translate.h"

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
                                  std::string_view expectedDigest, std::string* digest) {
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
  const std::string found = sha1Hex(sha1Finish(sha));
  if (digest) *digest = found;
  if (found != expectedDigest) return VerifyResult::OtherVersion;
  return VerifyResult::Verified;
}

std::string describeOtherDisc(const std::vector<DiscEntry>& entries, const DiscSource& source) {
  const std::string notPs2 = tr("This is not a PlayStation 2 game disc.");
  // SYSTEM.CNF at the root; an extracted disc may have its name in lower case.
  const DiscEntry* cnf = nullptr;
  for (const DiscEntry& entry : entries) {
    if (!entry.isFolder && lowerAscii(entry.relativePath) == "system.cnf") cnf = &entry;
  }
  if (!cnf || cnf->size > kMaxSystemCnfSize) return notPs2;
  EntryData data;
  std::string text(static_cast<size_t>(cnf->size), '\0');
  if (!openEntryData(source, *cnf, data) ||
      !readEntryBytes(data, 0, reinterpret_cast<std::byte*>(text.data()), text.size())) {
    return notPs2;
  }
  const std::optional<std::string> serial = bootSerial(text);
  if (!serial) return notPs2;
  // TRANSLATORS: %1$s is the disc's serial ("SLUS_209.46"), %2$s its region ("North America").
  return trf("This disc is %s (%s).", serial->c_str(), tr(std::string(regionOfSerial(*serial)).c_str()));

}

}  // namespace setup
