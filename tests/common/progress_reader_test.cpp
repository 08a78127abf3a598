// Reading a progress file: what a whole read gives, and that the incremental
// reader gives exactly the same after every change a build script (or a new
// build) can make to the file.
#include "common/progress_reader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "support/temp_folder.h"

using namespace launcher;

namespace fs = std::filesystem;
using testing_support::TempFolder;

namespace {

void append(const fs::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary | std::ios::app) << bytes;
}

void replaceWith(const fs::path& file, const std::string& bytes) {
  const fs::path other = file.string() + ".new";
  std::ofstream(other, std::ios::binary) << bytes;
  fs::rename(other, file);
}

void truncateTo(const fs::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

TEST(ProgressFile, WholeReadKeepsTheLastOfEachKind) {
  TempFolder dir;
  const fs::path file = dir.path() / "build_output.txt";
  append(file, "STEP Compiling\nPROGRESS 40\n  error: out of disk space  \nPROGRESS 55\n\n   \n");
  ProgressSummary s = readWholeProgressFile(file);
  EXPECT_TRUE(s.hasStep);
  EXPECT_EQ(s.step, "Compiling");
  EXPECT_TRUE(s.hasProgress);
  EXPECT_FLOAT_EQ(s.fraction, 0.55f);
  EXPECT_EQ(s.lastMessage, "error: out of disk space") << "blank lines do not replace the message";

  append(file, "STEP Link");  // half written
  s = readWholeProgressFile(file);
  EXPECT_EQ(s.step, "Link") << "a half line is taken as it stands";

  const ProgressSummary missing = readWholeProgressFile(dir.path() / "nothing.txt");
  EXPECT_FALSE(missing.hasStep);
  EXPECT_FALSE(missing.hasProgress);
  EXPECT_TRUE(missing.lastMessage.empty());
}

// One change to the file, then a read by both readers.
struct Change {
  enum Kind { kAppend, kTruncate, kReplace, kRemove } kind;
  std::string bytes;
};

struct Scenario {
  const char* name;
  std::vector<Change> changes;
};

const Scenario kScenarios[] = {
    {"growth line by line",
     {{Change::kAppend, "STEP Compiling\n"}, {Change::kAppend, "PROGRESS 10\n"}, {Change::kAppend, "note\n"},
      {Change::kAppend, "PROGRESS 20\nSTEP Linking\n"}}},
    {"half-written lines completed later",
     {{Change::kAppend, "STEP Comp"}, {Change::kAppend, "iling\nPROGRESS 4"}, {Change::kAppend, "2\nerr"},
      {Change::kAppend, "or: disk\n"}, {Change::kAppend, "PRO"}, {Change::kAppend, "GRESS 77\n"}}},
    {"a half step that ends up a message",
     {{Change::kAppend, "STE"}, {Change::kAppend, "PS are here\n"}}},
    {"carriage return line ends split from their line feed",
     {{Change::kAppend, "PROGRESS 50\r"}, {Change::kAppend, "\nSTEP Done\r\n"}}},
    {"emptied by a new build, then regrown",
     {{Change::kAppend, "STEP Old\nPROGRESS 90\nold message\n"}, {Change::kTruncate, ""},
      {Change::kAppend, "PROGRESS 5\n"}}},
    {"shortened but not empty",
     {{Change::kAppend, "STEP Old\nPROGRESS 90\nold message\n"}, {Change::kTruncate, "STEP New\n"}}},
    {"replaced by a longer file",
     {{Change::kAppend, "STEP A\nPROGRESS 10\n"},
      {Change::kReplace, "STEP B\nPROGRESS 20\nsomething else entirely\nPROGRESS 30\n"}}},
    {"removed, then created again",
     {{Change::kAppend, "STEP A\nlast words\n"}, {Change::kRemove, ""}, {Change::kAppend, "PROGRESS 60\n"}}},
    {"only blank lines after a message",
     {{Change::kAppend, "a message\n"}, {Change::kAppend, "\n  \n\t\n"}, {Change::kAppend, "   "}}},
};

void applyChange(const fs::path& file, const Change& change) {
  switch (change.kind) {
    case Change::kAppend: append(file, change.bytes); break;
    case Change::kTruncate: truncateTo(file, change.bytes); break;
    case Change::kReplace: replaceWith(file, change.bytes); break;
    case Change::kRemove: fs::remove(file); break;
  }
}

TEST(ProgressFile, IncrementalReaderMatchesWholeReads) {
  for (const Scenario& scenario : kScenarios) {
    SCOPED_TRACE(scenario.name);
    TempFolder dir;
    const fs::path file = dir.path() / "build_output.txt";
    ProgressFileReader reader;
    EXPECT_EQ(reader.read(file), readWholeProgressFile(file)) << "before the file exists";
    for (size_t i = 0; i < scenario.changes.size(); ++i) {
      SCOPED_TRACE("after change " + std::to_string(i));
      applyChange(file, scenario.changes[i]);
      EXPECT_EQ(reader.read(file), readWholeProgressFile(file));
      EXPECT_EQ(reader.read(file), readWholeProgressFile(file)) << "a second read without a change";
    }
  }
}

// Random fragments of the protocol, appended in random pieces with the odd
// new build in between: both readers agree after every piece. (The file is
// read once while it is short after being emptied; a file emptied and written
// past its old length between two reads looks like growth, which is why the
// launcher resets its reader whenever it starts a build.)
TEST(ProgressFile, IncrementalReaderMatchesOnRandomGrowth) {
  const std::vector<std::string> fragments = {
      "STEP ", "PROGRESS ", "Compiling", "4", "2", "%", "\n", "\r\n", " ", "error: x", "STE", "PROG", "-7", "\t"};
  std::mt19937 random(20261212);
  TempFolder dir;
  const fs::path file = dir.path() / "build_output.txt";
  ProgressFileReader reader;
  for (int round = 0; round < 2000; ++round) {
    if (random() % 150 == 0) {
      truncateTo(file, "");
      ASSERT_EQ(reader.read(file), readWholeProgressFile(file));
    }
    std::string piece;
    for (unsigned n = random() % 4; n > 0; --n) piece += fragments[random() % fragments.size()];
    append(file, piece);
    const ProgressSummary whole = readWholeProgressFile(file);
    const ProgressSummary part = reader.read(file);
    ASSERT_EQ(part, whole) << "round " << round;
  }
}

}  // namespace
