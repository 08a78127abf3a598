// A temporary folder that removes itself, and whole-file reads and writes:
// what nearly every test that touches the disk needs.
#pragma once

#include <filesystem>
#include <string>

namespace testing_support {

namespace fs = std::filesystem;

// A fresh folder under $TMPDIR (or /tmp), its path made canonical, removed with
// everything in it at the end. Write permission is given back first, so tests
// may take it away from anything inside.
class TempFolder {
 public:
  TempFolder();  // throws std::runtime_error when no folder can be made
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const fs::path& path() const { return path_; }
  fs::path operator/(const fs::path& name) const { return path_ / name; }

 private:
  fs::path path_;
};

// Writes the bytes, making the folders above the file; false when it fails.
bool writeFile(const fs::path& file, const std::string& bytes);
// The whole file; empty when it cannot be read.
std::string readFile(const fs::path& file);

}  // namespace testing_support
