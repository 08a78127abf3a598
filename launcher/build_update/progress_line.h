// The line protocol through which a build (or qln_setup) reports its step and
// its percentage: "STEP <text>\n" and "PROGRESS <0..100>\n". This header holds
// the writing side; it has no dependencies so that qln_setup can link it.
#pragma once

#include <cstdio>
#include <string>

namespace progress {

// "PROGRESS " + percent + "\n", percent clamped to 0..100, no sign or padding.
std::string formatProgressLine(int percent);

// "STEP " + text + "\n"; a line feed or carriage return inside text becomes a blank,
// so one call always writes exactly one line.
std::string formatStepLine(const std::string& text);

// Writes the progress line to out and flushes it, so a reader of the file sees it at
// once. Returns false when the write or the flush failed.
bool writeProgressLine(std::FILE* out, int percent);

}  // namespace progress
