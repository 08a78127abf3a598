// The disc form helpers of the tests.
#include "test_discs.h"

#include <algorithm>
#include <fstream>

#include "support/programs.h"
#include "test_support.h"

namespace disctest {

// The cue names the bin by file name only, so both must sit in the same folder; mode 1 gives
// "MODE1/2352" and mode 2 gives "MODE2/2352".
void writeBinCue(const Bytes& iso, int mode, const fs::path& bin, const fs::path& cue) {
  setuptest::writeFile(bin, rawSectorsFromIso(iso, mode));
  setuptest::writeText(cue, "FILE \"" + bin.filename().string() + "\" BINARY\r\n  TRACK 01 MODE" +
                                std::to_string(mode) + "/2352\r\n    INDEX 01 00:00:00\r\n");
}

// Only exit code 0 counts as success; the output is discarded.
bool chdman(const std::vector<std::string>& args) {
  std::vector<std::string> argv{"chdman"};
  argv.insert(argv.end(), args.begin(), args.end());
  return testing_support::runProgram(argv).exitCode == 0;
}

bool haveChdman() { return setuptest::haveTool("chdman"); }

}  // namespace disctest
