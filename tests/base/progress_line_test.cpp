// The progress protocol: classifying lines the way the launcher reads them, and
// writing them the way qln_setup and build scripts do.
#include "base/progress_line.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

using progress::ProgressLine;

// One row of the classification table; `text` is compared only for kinds other than kProgress, and
// `fraction` only for kProgress.
struct Case {
  const char* name;
  std::string line;
  ProgressLine::Kind kind;
  const char* text;  // step text or trimmed message
  float fraction;
};

// A line counts as a step or progress line only when it starts with the exact upper-case word and
// one blank; everything else is a trimmed message. Progress reads the leading integer, clamps it
// to 0..100 and divides by 100, so "PROGRESS 1000" gives 100 and then 1.0. Step text keeps its
// blanks and loses only a final carriage return.
const Case kCases[] = {
    // steps
    {"step", "STEP Compiling", ProgressLine::kStep, "Compiling", 0},
    {"step keeps its text unchanged", "STEP   two  blanks ", ProgressLine::kStep, "  two  blanks ", 0},
    {"exactly STEP and a blank is an empty step", "STEP ", ProgressLine::kStep, "", 0},
    {"step with a carriage return", "STEP Linking\r", ProgressLine::kStep, "Linking", 0},
    // progress
    {"progress", "PROGRESS 42", ProgressLine::kProgress, "", 0.42f},
    {"text after the number is ignored", "PROGRESS 42 of 100 units", ProgressLine::kProgress, "", 0.42f},
    {"percent sign", "PROGRESS 42%", ProgressLine::kProgress, "", 0.42f},
    {"negative clamps to 0", "PROGRESS -5", ProgressLine::kProgress, "", 0.0f},
    {"above 100 clamps", "PROGRESS 1000", ProgressLine::kProgress, "", 1.0f},
    {"huge number clamps without overflow", "PROGRESS 99999999999999999999999", ProgressLine::kProgress, "", 1.0f},
    {"no number reads 0", "PROGRESS abc", ProgressLine::kProgress, "", 0.0f},
    {"leading white space and a plus sign", "PROGRESS \t +55", ProgressLine::kProgress, "", 0.55f},
    {"carriage return line end", "PROGRESS 50\r", ProgressLine::kProgress, "", 0.5f},
    {"empty remainder", "PROGRESS ", ProgressLine::kProgress, "", 0.0f},
    // messages
    {"STEP alone is a message", "STEP", ProgressLine::kMessage, "STEP", 0},
    {"PROGRESS without the blank", "PROGRESS42", ProgressLine::kMessage, "PROGRESS42", 0},
    {"lower case progress", "progress 42", ProgressLine::kMessage, "progress 42", 0},
    {"lower case step", "step Compiling", ProgressLine::kMessage, "step Compiling", 0},
    {"message is trimmed", "  error: out of disk space \t", ProgressLine::kMessage, "error: out of disk space", 0},
    {"blank line carries nothing", " \t\r", ProgressLine::kMessage, "", 0},
};

TEST(ProgressLine, Classifies) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const ProgressLine line = progress::classifyProgressLine(c.line);
    EXPECT_EQ(line.kind, c.kind);
    // Fractions are compared as floats because 42/100 is not exact in binary.
    if (c.kind == ProgressLine::kProgress) EXPECT_FLOAT_EQ(line.fraction, c.fraction);
    else EXPECT_EQ(line.text, c.text);
  }
}

// Round trip: each written line, without its line feed, classifies back to the same percent. For
// example, 43 gives "PROGRESS 43\n", which reads as 0.43.
TEST(ProgressLine, WritesWhatItReads) {
  for (int percent : {0, 7, 43, 99, 100}) {
    SCOPED_TRACE(percent);
    const std::string line = progress::formatProgressLine(percent);
    EXPECT_EQ(line, "PROGRESS " + std::to_string(percent) + "\n");
    const ProgressLine read = progress::classifyProgressLine(line.substr(0, line.size() - 1));
    EXPECT_EQ(read.kind, ProgressLine::kProgress);
    EXPECT_FLOAT_EQ(read.fraction, percent / 100.0f);
  }
  // The writer clamps to 0..100 as well, so -3 and 250 never reach a reader as out-of-range
  // numbers.
  EXPECT_EQ(progress::formatProgressLine(-3), "PROGRESS 0\n");
  EXPECT_EQ(progress::formatProgressLine(250), "PROGRESS 100\n");
  // A line feed inside the step text becomes a blank, so one step stays one protocol line.
  EXPECT_EQ(progress::formatStepLine("Copying\nfiles"), "STEP Copying files\n");
}

// What the file holds now, read past the stream's buffer: only lines already
// flushed are there.
std::string onDisk(std::FILE* f) {
  // 256 bytes hold the two short lines written here. pread at offset 0 reads the descriptor
  // directly and skips the FILE buffer, so it sees only what was flushed.
  std::string text(256, '\0');
  const ssize_t n = ::pread(::fileno(f), text.data(), text.size(), 0);
  // On a read error pread returns -1, and the result is then empty.
  text.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return text;
}

TEST(ProgressLine, WritersFlushEachLineAndReportFailures) {
  // The deleter closes the temporary file, which removes it, when the test ends.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file{std::tmpfile(), &std::fclose};
  ASSERT_NE(file, nullptr);
  EXPECT_TRUE(progress::writeStepLine(file.get(), "Copying DATA/A.BIN"));
  // The line is checked right after the call, which shows the writer flushed it rather than
  // leaving it in the buffer.
  EXPECT_EQ(onDisk(file.get()), "STEP Copying DATA/A.BIN\n");
  EXPECT_TRUE(progress::writeProgressLine(file.get(), 42));
  EXPECT_EQ(onDisk(file.get()), "STEP Copying DATA/A.BIN\nPROGRESS 42\n");

  // A full disk: the flush fails, and both writers say so.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> full{std::fopen("/dev/full", "w"), &std::fclose};
  ASSERT_NE(full, nullptr);
  // On /dev/full the buffered write is accepted and only the flush fails, so a false result here
  // comes from the flush being checked.
  EXPECT_FALSE(progress::writeStepLine(full.get(), "Copying A.BIN"));
  EXPECT_FALSE(progress::writeProgressLine(full.get(), 7));
}

}  // namespace
