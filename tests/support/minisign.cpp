// minisign run as a program, its error passed on when it fails.
#include "minisign.h"

#include <iostream>
#include <vector>

#include "programs.h"

namespace testing_support {

namespace {

// Puts "minisign" first so runProgram looks it up on PATH; on any non-zero exit both streams go to
// stderr.
bool runMinisign(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"minisign"};
  argv.insert(argv.end(), args.begin(), args.end());
  const ProgramRun run = runProgram(argv);
  if (run.exitCode != 0) std::cerr << "minisign failed (" << run.exitCode << "): " << run.err << run.out << "\n";
  return run.exitCode == 0;
}

}  // namespace

// -G makes the pair and -W leaves the secret key without a password; the paths are filled in even
// when minisign fails.
bool makeMinisignKey(const std::filesystem::path& folder, const std::string& name, MinisignKey& key) {
  key.publicKeyFile = folder / (name + ".pub");
  key.secretKeyFile = folder / (name + ".key");
  return runMinisign({"-G", "-W", "-p", key.publicKeyFile.string(), "-s", key.secretKeyFile.string()});
}

// -S signs the file given by -m with the secret key; -l picks the legacy form and -t sets the
// trusted comment.
bool minisignFile(const MinisignKey& key, const std::filesystem::path& file, const MinisignOptions& options) {
  std::vector<std::string> args = {"-S", "-s", key.secretKeyFile.string(), "-m", file.string()};
  if (options.legacy) args.push_back("-l");
  if (!options.trustedComment.empty()) args.insert(args.end(), {"-t", options.trustedComment});
  return runMinisign(args);
}

}  // namespace testing_support
