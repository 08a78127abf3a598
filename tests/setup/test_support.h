// Helpers shared by the qln_setup tests: files as bytes, the stand-in game
// executable, and tree comparison. Temporary folders and running programs come
// from the tests' common support (support/temp_folder.h, support/programs.h).
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace setuptest {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

void writeFile(const fs::path& path, const Bytes& data);
void writeText(const fs::path& path, const std::string& text);
Bytes readFile(const fs::path& path);

// n bytes from a fixed generator, different for each seed.
Bytes patternBytes(size_t n, uint32_t seed);

// The stand-in SLES_246.80 that scripts/make_standin_elf.sh writes: the bytes a
// default build of qln_setup accepts.
Bytes standinExecutable();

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
