// Key pairs and signatures made by the real minisign, as whoever publishes a
// release makes them: for the tests of the signature check and of the update.
#pragma once

#include <filesystem>
#include <string>

namespace testing_support {

struct MinisignKey {
  std::filesystem::path publicKeyFile;  // <name>.pub
  std::filesystem::path secretKeyFile;  // <name>.key, without a password
};

// A new key pair in `folder`; false (with minisign's error on stderr) when the
// tool fails or is missing.
bool makeMinisignKey(const std::filesystem::path& folder, const std::string& name, MinisignKey& key);

// How a file is signed: its BLAKE2b hash (minisign's default) or its bytes
// (minisign -l, the legacy form); the trusted comment when not empty.
struct MinisignOptions {
  bool legacy = false;
  std::string trustedComment;
};

// Signs `file` into <file>.minisig; false (with the tool's error) when it fails.
bool minisignFile(const MinisignKey& key, const std::filesystem::path& file, const MinisignOptions& options = {});

}  // namespace testing_support
