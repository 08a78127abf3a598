// Helpers shared by the qln_setup tests: temporary folders, files, the stand-in game
// executable, running programs with their output captured, and tree comparison.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace setuptest {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// A fresh folder under the temporary folder, removed with its contents at the end
// (write permission is restored first, for tests that take it away).
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& path() const { return path_; }
  fs::path operator/(const std::string& name) const { return path_ / name; }

 private:
  fs::path path_;
};

void writeFile(const fs::path& path, const Bytes& data);
void writeText(const fs::path& path, const std::string& text);
Bytes readFile(const fs::path& path);

// n bytes from a fixed generator, different for each seed.
Bytes patternBytes(size_t n, uint32_t seed);

// The stand-in SLES_246.80 that scripts/make_standin_elf.sh writes: the bytes a
// default build of qln_setup accepts.
Bytes standinExecutable();

// The result of running a program.
struct RunResult {
  int exitCode = -1;  // -1 when it did not exit normally
  std::string out;    // standard output (or both streams, when merged)
  std::string err;    // standard error (empty when merged)
};

// Runs argv[0] with the arguments (no shell) and captures its output; with merge,
// standard output and standard error go to one file in the order written.
RunResult runProgram(const std::vector<std::string>& argv, bool merge = false);

// True when a program of that name is on PATH.
bool haveTool(const std::string& name);

// "<size> bytes, SHA-1 <digest>": a file's contents in a form whose mismatch prints
// a short message.
std::string describeBytes(const Bytes& data);

// Every file and folder below root: relative path -> "<size> bytes, SHA-1 <digest>",
// or "<folder>" for a folder.
std::map<std::string, std::string> snapshotTree(const fs::path& root);

// True when this process can write wherever permission bits say it cannot (root).
bool bypassesPermissions();

}  // namespace setuptest
