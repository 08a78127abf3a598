// The line protocol through which a build (or qln_setup) reports its step and
// its percentage: "STEP <text>" and "PROGRESS <0..100>" lines. Both sides live
// here, reading (classifying one line) and writing; the library has no
// dependencies so that qln_setup can link it.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace progress {

// One line of the protocol. Step: `text` is everything after "STEP ". Progress:
// `fraction` is the percentage after "PROGRESS " clamped to 0..100, over 100.
// Message: `text` is the line trimmed of white space (empty for a blank line).
struct ProgressLine {
  enum Kind { kStep, kProgress, kMessage };
  Kind kind = kMessage;
  std::string text;
  float fraction = 0.0f;
};

// Classifies the raw bytes of one line (without its line feed; one trailing
// carriage return is ignored). Prefixes are case-sensitive.
ProgressLine classifyProgressLine(std::string_view line);

// "PROGRESS " + percent + "\n", percent clamped to 0..100, no sign or padding.
std::string formatProgressLine(int percent);

// "STEP " + text + "\n"; a line feed or carriage return inside text becomes a blank,
// so one call always writes exactly one line.
std::string formatStepLine(const std::string& text);

// Writes the progress line to out and flushes it, so a reader of the file sees it at
// once. Returns false when the write or the flush failed.
bool writeProgressLine(std::FILE* out, int percent);

// Writes the step line for text to out and flushes it, as writeProgressLine does.
bool writeStepLine(std::FILE* out, const std::string& text);

}  // namespace progress
