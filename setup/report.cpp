// Writing qln_setup's messages.
#include "setup/report.h"

namespace setup {

void reportError(const SetupStreams& streams, const std::string& message) {
  std::fflush(streams.out);
  std::fwrite(message.data(), 1, message.size(), streams.err);
  std::fflush(streams.err);
}

void reportLine(const SetupStreams& streams, const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), streams.out);
}

}  // namespace setup
