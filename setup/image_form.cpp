// Image form detection and the cue sheet reader.
#include "setup/image_form.h"

#include <cstring>
#include <vector>

#include "base/text.h"
#include "setup/raw_sectors.h"
#include "base/translate.h"

namespace setup {

namespace {

// The tag is compared over its eight letters only; the array's closing NUL is not part of it.
constexpr char kChdTag[] = "MComprHD";

// The words of one cue line: blank-separated, a "quoted name" is one word.
std::vector<std::string> cueWords(std::string_view line) {
  std::vector<std::string> words;
  size_t i = 0;
  // Runs of blanks give no empty words, but a quoted "" does. An unclosed quote takes the rest of
  // the line, and i then passes the end, which stops the loop. Example: FILE "my game.bin" BINARY
  // gives FILE, my game.bin and BINARY.
  while (i < line.size()) {
    if (isBlank(line[i])) {
      ++i;
      continue;
    }
    std::string word;
    if (line[i] == '"') {
      const size_t close = line.find('"', i + 1);
      const size_t end = close == std::string_view::npos ? line.size() : close;
      word.assign(line.substr(i + 1, end - i - 1));
      i = end + 1;
    } else {
      while (i < line.size() && !isBlank(line[i])) word += line[i++];
    }
    words.push_back(word);
  }
  return words;
}

// mm:ss:ff, 75 frames a second.
std::optional<uint64_t> cueFrames(std::string_view time) {
  uint64_t parts[3] = {0, 0, 0};
  size_t part = 0;
  bool digit = false;
  // A colon counts only after a digit and at most twice, and each part stops growing past 100000,
  // so the sum below cannot overflow.
  for (char c : time) {
    if (c == ':' && digit && part < 2) {
      ++part;
      digit = false;
    } else if (c >= '0' && c <= '9' && parts[part] < 100000) {
      parts[part] = parts[part] * 10 + static_cast<uint64_t>(c - '0');
      digit = true;
    } else {
      return std::nullopt;
    }
  }
  // Example: 01:02:03 gives (1 * 60 + 2) * 75 + 3 = 4653 frames. Missing parts, seconds of 60 or
  // more, or frames of 75 or more are refused.
  if (part != 2 || !digit || parts[1] >= 60 || parts[2] >= 75) return std::nullopt;
  return (parts[0] * 60 + parts[1]) * 75 + parts[2];
}

// The plain name of a file a cue names, or empty when it has none.
std::string plainFileName(std::string_view path) {
  // Both separators are cut, so D:\dumps\game.bin becomes game.bin. A name ending in a separator
  // leaves nothing and so comes back empty.
  if (const size_t sep = path.find_last_of("/\\"); sep != std::string_view::npos) path.remove_prefix(sep + 1);
  if (path == "." || path == "..") return {};
  for (char c : path) {
    if (static_cast<unsigned char>(c) < 32) return {};
  }
  return std::string(path);
}

}  // namespace

ImageKind detectImageKind(std::span<const std::byte> head) {
  // The tests run in this order: the CHD tag, then the raw sync pattern, then any NUL byte, which
  // marks binary data and so an ISO. Only then are FILE and TRACK looked for, on any line and in
  // any letter case.
  if (head.size() >= 8 && std::memcmp(head.data(), kChdTag, 8) == 0) return ImageKind::Chd;
  if (startsWithSyncPattern(head)) return ImageKind::RawSectors;
  const std::string_view text(reinterpret_cast<const char*>(head.data()), head.size());
  if (text.find('\0') != std::string_view::npos) return ImageKind::Iso;
  bool file = false;
  bool track = false;
  for (std::string_view line : splitLines(text)) {
    const std::vector<std::string> words = cueWords(line);
    if (words.empty()) continue;
    const std::string keyword = lowerAscii(words[0]);
    file = file || keyword == "file";
    track = track || keyword == "track";
  }
  return file && track ? ImageKind::CueSheet : ImageKind::Iso;
}

std::optional<CueDataTrack> firstDataTrack(std::string_view cue, std::string& why) {
  std::string currentFile;
  bool inDataTrack = false;
  CueDataTrack track;
  for (std::string_view line : splitLines(cue)) {
    const std::vector<std::string> words = cueWords(line);
    if (words.empty()) continue;
    const std::string keyword = lowerAscii(words[0]);
    if (keyword == "file" && words.size() >= 2) {
      currentFile = plainFileName(words[1]);
      if (currentFile.empty()) {
        why = tr("The cue sheet names a file without a usable name.");
        return std::nullopt;
      }
    } else if (keyword == "track" && words.size() >= 3) {
      // A second TRACK line after the chosen data track means its INDEX 01 never came, so the
      // search stops and fails.
      if (inDataTrack) break;  // the data track had no INDEX 01
      const std::string type = lowerAscii(words[2]);
      // Non-data tracks are skipped even when no FILE line has come yet.
      if (!type.starts_with("mode")) continue;  // audio and the like
      if (currentFile.empty()) {
        why = tr("The cue sheet's first data track comes before any FILE line.");
        return std::nullopt;
      }
      if (type == "mode1/2352" || type == "mode2/2352") {
        track.sectorSize = 2352;
      } else if (type == "mode1/2048") {
        track.sectorSize = 2048;
      } else {
        // TRANSLATORS: %s is the track's type as the cue sheet writes it ("AUDIO", "MODE2/2336").
        why = trf("The cue sheet's first data track is %s; qln_setup reads MODE1/2048, MODE1/2352 and MODE2/2352 "
                  "tracks.",
                  words[2].c_str());
        return std::nullopt;
      }
      track.fileName = currentFile;
      inDataTrack = true;
    } else if (keyword == "index" && inDataTrack && words.size() >= 3 && words[1] == "01") {
      const std::optional<uint64_t> frames = cueFrames(words[2]);
      if (!frames) {
        why = trf("The cue sheet's INDEX 01 time %s is not mm:ss:ff.", words[2].c_str());
        return std::nullopt;
      }
      // Example: INDEX 01 00:02:00 is 150 frames, which at 2352 bytes a sector is byte 352800 of
      // the file.
      track.offset = *frames * track.sectorSize;
      return track;
    }
  }
  why = inDataTrack ? tr("The cue sheet's first data track has no INDEX 01.") : tr("The cue sheet has no data track.");

  return std::nullopt;
}

}  // namespace setup
