// Where qln_setup's text goes: normal output (the disc confirmation, progress lines)
// and error messages. Tests pass their own streams; the program passes stdout and
// stderr.
#pragma once

#include <cstdio>
#include <string>

namespace setup {

struct SetupStreams {
  std::FILE* out = stdout;
  std::FILE* err = stderr;
};

// Flushes the normal output first, so lines already written there reach a shared log
// before the error, then writes the message as is (it carries its own line feed).
void reportError(const SetupStreams& streams, const std::string& message);

// Writes a line of normal output as is.
void reportLine(const SetupStreams& streams, const std::string& line);

}  // namespace setup
