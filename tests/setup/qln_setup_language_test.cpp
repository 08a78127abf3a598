// qln_setup in the player's language: with LANGUAGE=fr and a French catalogue
// beside the program (made by msgfmt from the fixture of tests/po), its
// messages and their explanation lines are French, while its STEP and PROGRESS
// lines, its exit codes and its command line stay as they are.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/programs.h"
#include "support/temp_folder.h"
#include "test_iso.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ProgramRun;
using testing_support::TempFolder;

// Each test gets a fresh temporary folder holding a copy of qln_setup under bin and the catalogue
// fixture under bin/locale, so every run reads the catalogue this test copied.
class SetupLanguage : public ::testing::Test {
 protected:
  TempFolder dir;
  // Built from dir, so dir must stay declared above program: members are initialised in
  // declaration order.
  fs::path program = dir / "bin" / "qln_setup";

  void SetUp() override {
    fs::create_directories(program.parent_path());
    fs::copy_file(QLN_SETUP_BINARY, program);
    // The copy is recursive, so the fixture's whole subtree, including its language folders,
    // arrives under bin/locale.
    fs::copy(QLN_TRANSLATE_FIXTURE_DIR, program.parent_path() / "locale", fs::copy_options::recursive);
  }

  // argv[0] is the copied program's path, and the user arguments follow it unchanged; the language
  // is used as given, so "fr" becomes LANGUAGE=fr, the only variable this helper sets.
  ProgramRun run(const std::string& language, const std::vector<std::string>& args) {
    std::vector<std::string> argv{program.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    testing_support::RunOptions options;
    options.env = {"LANGUAGE=" + language};
    return testing_support::runProgram(argv, options);
  }
};

// The protocol's lines of an output, in order.
std::string protocolLines(const std::string& out) {
  // Splits the output on newlines and adds a newline back to each kept line, including a last line
  // that had none; an output with no such lines gives "".
  std::istringstream lines(out);
  std::string line, kept;
  while (std::getline(lines, line)) {
    if (line.starts_with("STEP ") || line.starts_with("PROGRESS ")) kept += line + "\n";
  }
  return kept;
}

// A plain text file posing as a disc must be refused in both languages with exit code 2 and the
// same standard output; only the error text may differ.
TEST_F(SetupLanguage, ARefusedDiscIsExplainedInFrenchWithTheSameExitCode) {
  const fs::path disc = dir / "not a disc.iso";
  setuptest::writeText(disc, "just some text\n");
  const ProgramRun english = run("en", {disc.string(), (dir / "game").string()});
  const ProgramRun french = run("fr", {disc.string(), (dir / "game").string()});
  EXPECT_EQ(english.exitCode, 2);
  EXPECT_EQ(french.exitCode, english.exitCode);
  EXPECT_EQ(french.out, english.out);
  EXPECT_EQ(french.err,
            "Ce n'est pas une image de disque PS2 lisible (ISO 9660, secteurs de 2048 octets) : " + disc.string() +
                "\nCe n'est ni une image ISO 9660, ni un CHD, ni une feuille de repères, ni une image brute de "
                "secteurs de 2352 octets.\n");
  // rfind(prefix, 0) can match only at position 0, so comparing its result with 0 tests that the
  // text starts with the prefix.
  EXPECT_EQ(english.err.rfind("This is not a readable PS2 disc image", 0), 0u) << english.err;
  // A text the catalogue lacks stays English: the usage line.
  EXPECT_EQ(run("fr", {"only-one-argument"}).err.rfind("usage: qln_setup", 0), 0u);
}

TEST_F(SetupLanguage, ACopyKeepsItsProgressLinesInAnyLanguage) {
  // Without a build that accepts the generated executable, neither copy could succeed.
  if (!QLN_SETUP_ACCEPTS_STANDIN) GTEST_SKIP() << "this build accepts no test disc";
  // 70000 bytes spans 35 sectors (34 full ones plus 368 bytes), so the copy has to read more than
  // one sector of one file.
  const std::vector<isotest::Node> nodes = {{"SLES_246.80", false, setuptest::standinExecutable(), 0},
                                            {"DATA", true, {}, 0},
                                            {"DATA/A.BIN", false, setuptest::patternBytes(70000, 1), 0}};
  setuptest::writeFile(dir / "disc.iso", isotest::buildIso(nodes));
  // Each language copies into its own folder, so the two results can be compared tree against tree
  // at the end.
  const ProgramRun english = run("en", {(dir / "disc.iso").string(), (dir / "english").string()});
  const ProgramRun french = run("fr", {(dir / "disc.iso").string(), (dir / "french").string()});
  // ASSERT, so that a failed English baseline stops the test before the French output is compared
  // against it.
  ASSERT_EQ(english.exitCode, 0) << english.err;
  EXPECT_EQ(french.exitCode, 0) << french.err;
  // Without this check, two outputs lacking any protocol lines would compare equal below and prove
  // nothing.
  EXPECT_NE(protocolLines(english.out), "");
  EXPECT_EQ(protocolLines(french.out), protocolLines(english.out));
  EXPECT_NE(french.out.find("Disque vérifié : Hearthmoor (Europe, SLES_246.80)\n"), std::string::npos) << french.out;
  EXPECT_NE(french.out.find("Fichiers du jeu prêts dans " + (dir / "french").string() + "\n"), std::string::npos)
      << french.out;
  // The snapshots map each relative path to its size and SHA-1, so this demands byte-identical
  // trees from both languages.
  EXPECT_EQ(setuptest::snapshotTree(dir / "french"), setuptest::snapshotTree(dir / "english"));
}

}  // namespace
