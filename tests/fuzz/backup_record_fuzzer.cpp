// libFuzzer target for the record a memory-card backup keeps beside its
// copies (backup.ini), which anyone may edit. Checked: a text the reader
// takes comes back the same through the writer and the reader again.
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "saves/save_backup.h"

using namespace launcher;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  BackupEntry entry;
  if (!parseBackupRecord(std::string(fuzz::asText(data, size)), entry)) return 0;
  BackupEntry again;
  FUZZ_CHECK(parseBackupRecord(formatBackupRecord(entry), again));
  FUZZ_CHECK(again.time == entry.time);
  FUZZ_CHECK(again.reason == entry.reason);
  FUZZ_CHECK(again.changed == entry.changed);
  for (int i = 0; i < kCardCount; ++i) {
    FUZZ_CHECK(again.cards[i].present == entry.cards[i].present);
    FUZZ_CHECK(again.cards[i].digest == entry.cards[i].digest);
    FUZZ_CHECK(again.cards[i].bytes == entry.cards[i].bytes);
    FUZZ_CHECK(again.cards[i].files == entry.cards[i].files);
  }
  return 0;
}
