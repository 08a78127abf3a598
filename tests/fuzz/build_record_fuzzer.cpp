// libFuzzer target for the build supervisor's record (readBuildRecord). The
// input is the text of build_status.txt. Checked: a record read names a
// supervisor that can be told apart (a positive pid and a start time), and
// writing it and reading it again gives the same record.
#include <cstdint>
#include <optional>

#include "build_update/build_supervisor.h"
#include "fuzz_support.h"

using namespace launcher;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const auto file = fuzz::scratchPath("build_status.txt");
  static const auto again = fuzz::scratchPath("build_status_again.txt");
  FUZZ_CHECK(fuzz::writeFile(file, fuzz::asText(data, size)));
  const std::optional<BuildRecord> record = readBuildRecord(file);
  if (!record) return 0;
  FUZZ_CHECK(record->supervisorPid > 0 && record->supervisorStart != 0);
  FUZZ_CHECK(writeBuildRecord(again, *record));
  FUZZ_CHECK(readBuildRecord(again) == record);
  return 0;
}
