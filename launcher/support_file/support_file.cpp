// Gathering, masking and writing the support file.
#include "support_file/support_file.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <thread>

#include "common/files.h"
#include "process/child_process.h"
#include "settings/install_layout.h"
#include "base/translate.h"

namespace launcher {

namespace {

// The per-file limit for the files gatherSupportFiles lists, read with cutAtLimit set.
constexpr size_t kLogMaxBytes = 40u << 20;   // run_log.txt keeps under 32 MiB
constexpr size_t kTextMaxBytes = 4u << 20;   // the other files are a few lines
// The limit for os-release and /proc/meminfo.
constexpr size_t kProcMaxBytes = 1u << 20;

// ---------------------------------------------------------------------------
// Masking
// ---------------------------------------------------------------------------
bool wordByte(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-'; }

// Replaces every occurrence of `what`; with `wholeWord`, only where it does not
// run on into a longer word (a name "Al" leaves "Alpha" alone). With
// `pathPrefix`, only where the path ends or goes on with a '/'.
std::string replaceAll(const std::string& text, const std::string& what, const std::string& with, bool wholeWord,
                       bool pathPrefix) {
  // An empty pattern would match at every position, so the text is returned unchanged.
  if (what.empty()) return text;
  std::string out;
  out.reserve(text.size());
  size_t from = 0;
  // Matches are searched in the original text, and the output is built from the stretches between
  // replaced matches, so a replacement is never searched again.
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
    // A match starting inside the last replaced one is skipped, so overlapping matches are not
    // replaced twice.
    if (at < from) continue;
    const size_t end = at + what.size();
    // The text's ends count as a blank, so a match at the very start or end can qualify.
    const char before = at > 0 ? text[at - 1] : ' ';
    const char after = end < text.size() ? text[end] : ' ';
    // With "Al" in "Al, Alpha", the first is replaced and the second skipped because 'p' is a word
    // byte.
    if (wholeWord && (wordByte(before) || wordByte(after))) continue;
    // Only the byte after the match is checked. With home "/home/al", "/home/al/x" becomes "~/x",
    // while "/home/alice" and "/home/al.old" stay.
    if (pathPrefix && (wordByte(after) || after == '.')) continue;
    out.append(text, from, at - from);
    out += with;
    from = end;
    // The next search starts at the end of this match.
    at = end - 1;
  }
  out.append(text, from, std::string::npos);
  return out;
}

// ---------------------------------------------------------------------------
// Reading
// ---------------------------------------------------------------------------
std::string readText(const fs::path& file, size_t maxBytes, std::string* why = nullptr) {
  ReadRules rules;
  rules.maxBytes = maxBytes;
  rules.cutAtLimit = true;
  ReadResult read = readOutsideFile(file, rules);
  // `why` is set only on failure, and a failure returns an empty string, so only `why` tells a
  // failed read from an empty file.
  if (!read.ok() && why) {
    *why = read.status == ReadStatus::kMissing      ? "not present"
           : read.status == ReadStatus::kNotRegular ? "not a regular file"
                                                    : std::string("unreadable: ") + std::strerror(read.error);
  }
  return read.ok() ? std::move(read.bytes) : std::string();
}

std::string valueOfLine(const std::string& text, const std::string& key, char separator) {
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    // Only the first separator splits a line, so a value may hold more of them.
    const size_t sep = line.find(separator);
    if (sep == std::string::npos) continue;
    std::string name = line.substr(0, sep);
    while (!name.empty() && std::isspace(static_cast<unsigned char>(name.back()))) name.pop_back();
    if (name != key) continue;
    std::string value = line.substr(sep + 1);
    // Blanks and quotes are trimmed at both ends, plus a CR at the end. `NAME="Example OS"` gives
    // Example OS, and `X=""` gives an empty string.
    const size_t a = value.find_first_not_of(" \t\"");
    const size_t b = value.find_last_not_of(" \t\"\r");
    return a == std::string::npos ? std::string() : value.substr(a, b - a + 1);
  }
  return {};
}

// qln_setup --check on the game folder, as a child stopped after `seconds`.
std::string checkGameFiles(const fs::path& tool, const fs::path& gameExecutable, double seconds) {
  if (gameExecutable.empty()) return "No game executable is chosen: nothing to check.\n";
  // Every return after this one removes the scratch folder.
  const fs::path scratch = makePrivateFolder("quillon-check-");
  if (scratch.empty()) return "The check could not run: no temporary folder.\n";
  const fs::path output = scratch / "check.txt";
  const std::string folder = gameExecutable.parent_path().string();
  // The tool gets the game executable's folder and writes its output into the scratch folder.
  Started started = startLoggedProcess(tool.string(), {tool.string(), "--check", folder}, scratch, output);
  std::string text = "$ qln_setup --check " + folder + "\n";
  if (!started) {
    removePrivateFolder(scratch);
    return text + "The check could not start: " + started.error + "\n";
  }
  int32_t exitCode = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  bool stopped = false;
  // Loops while poll returns true. stopGroup is sent once, after the deadline, and the loop then
  // keeps waiting in 20 ms steps until poll returns false, so the child has ended before its
  // output is read.
  while (started.child.poll(exitCode)) {
    if (!stopped && std::chrono::steady_clock::now() > deadline) {
      started.child.stopGroup();
      stopped = true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  started.child.close();
  // A missing or unreadable output file adds nothing to the text.
  text += readText(output, kTextMaxBytes);
  char end[96];
  // A stopped check reports its time limit instead of an exit code.
  if (stopped) std::snprintf(end, sizeof end, "(stopped after %.0f seconds)\n", seconds);
  else std::snprintf(end, sizeof end, "(exit code %d)\n", static_cast<int>(exitCode));
  removePrivateFolder(scratch);
  return text + end;
}

std::string modListText(const std::vector<ModInfo>& mods) {
  if (mods.empty()) return "No mods.\n";
  std::string text = "on   priority  files  textures  version  folder (name)\n";
  for (const ModInfo& m : mods) {
    char line[128];
    // Numbers go in fixed-width columns under the header line; a number wider than its column
    // widens the line instead.
    std::snprintf(line, sizeof line, "%-4s %8d  %5d  %8d  ", m.enabled ? "on" : "off", static_cast<int>(m.priority),
                  static_cast<int>(m.fileCount), static_cast<int>(m.textureCount));
    // An empty version shows as "-". The name shows in parentheses only when it differs from the
    // folder name.
    text += line + (m.version.empty() ? std::string("-") : m.version) + "  " + m.folderName;
    if (!m.name.empty() && m.name != m.folderName) text += " (" + m.name + ")";
    text += "\n";
  }
  return text;
}

// ---------------------------------------------------------------------------
// Writing
// ---------------------------------------------------------------------------
bool addEntry(struct archive* a, const std::string& path, const std::string& bytes, std::time_t now) {
  // Each entry is a regular file, mode 0600, stamped with the archive's time.
  struct archive_entry* entry = archive_entry_new();
  archive_entry_set_pathname(entry, path.c_str());
  archive_entry_set_size(entry, static_cast<la_int64_t>(bytes.size()));
  archive_entry_set_filetype(entry, AE_IFREG);
  archive_entry_set_perm(entry, 0600);
  archive_entry_set_mtime(entry, now, 0);
  bool ok = archive_write_header(a, entry) == ARCHIVE_OK;
  // Data is written only for a non-empty file, and a short write counts as a failure.
  if (ok && !bytes.empty()) ok = archive_write_data(a, bytes.data(), bytes.size()) == static_cast<la_ssize_t>(bytes.size());
  // The entry is freed whether or not writing worked.
  archive_entry_free(entry);
  return ok;
}

std::string archiveError(struct archive* a, int fallback) {
  // Uses the archive's own errno first, then the caller's, then libarchive's error text, then a
  // fixed message.
  const int error = archive_errno(a) ? archive_errno(a) : fallback;
  return error ? std::strerror(error) : (archive_error_string(a) ? archive_error_string(a) : "write failed");
}

}  // namespace

// Masks in three passes: secrets anywhere, even inside words, then the home folder as a path
// prefix, then names as whole words only. Secrets shorter than four bytes are not masked.
std::string maskSecrets(const std::string& text, const SecretMask& mask) {
  std::string out = text;
  for (const std::string& secret : mask.secrets) {
    if (secret.size() >= 4) out = replaceAll(out, secret, "[hidden]", false, false);
  }
  // A home of "/" or an empty one is not masked.
  if (mask.home.size() > 1) out = replaceAll(out, mask.home, "~", false, true);
  for (const std::string& name : mask.names) {
    if (!name.empty()) out = replaceAll(out, name, "[co-op name]", true, false);
  }
  return out;
}

SecretMask secretMaskFor(const std::string& home, const std::string& joinCode, const std::string& coopName,
                         const fs::path& eosIni) {
  SecretMask mask;
  std::string h = home;
  while (h.size() > 1 && h.back() == '/') h.pop_back();
  mask.home = h;
  if (!joinCode.empty()) mask.secrets.push_back(joinCode);
  if (!coopName.empty()) mask.names.push_back(coopName);
  if (!eosIni.empty()) {
    // Every value of eos.ini counts as a secret, wherever else it shows up.
    std::istringstream lines(readText(eosIni, kTextMaxBytes));
    std::string line;
    while (std::getline(lines, line)) {
      const size_t eq = line.find('=');
      if (eq == std::string::npos) continue;
      std::string value = line.substr(eq + 1);
      const size_t a = value.find_first_not_of(" \t\"");
      const size_t b = value.find_last_not_of(" \t\"\r");
      // Only values of six or more bytes after trimming become secrets: `key = "abcdef"` adds
      // abcdef, `key=abc` adds nothing. The keys themselves are not masked.
      if (a != std::string::npos && b - a + 1 >= 6) mask.secrets.push_back(value.substr(a, b - a + 1));
    }
  }
  return mask;
}

SystemSources readSystemSources() {
  SystemSources s;
  s.osRelease = readText("/etc/os-release", kProcMaxBytes);
  // Falls back to the second location when the first gives nothing.
  if (s.osRelease.empty()) s.osRelease = readText("/usr/lib/os-release", kProcMaxBytes);
  // Gets a larger limit than the other /proc files.
  s.cpuinfo = readText("/proc/cpuinfo", 8u << 20);
  s.meminfo = readText("/proc/meminfo", kProcMaxBytes);
  struct utsname u{};
  // Joins sysname, release, version and machine with spaces; stays empty when uname fails.
  if (::uname(&u) == 0) s.kernel = std::string(u.sysname) + " " + u.release + " " + u.version + " " + u.machine;
  std::error_code ec;
  // Either the file at the root or the FLATPAK_ID variable marks a Flatpak.
  s.flatpak = fs::exists("/.flatpak-info", ec) || std::getenv("FLATPAK_ID") != nullptr;
  return s;
}

CpuFacts parseCpuInfo(const std::string& cpuinfo) {
  CpuFacts cpu;
  // Takes the first "model name" line, the first processor's.
  cpu.model = valueOfLine(cpuinfo, "model name", ':');
  // Padding with blanks lets each flag be found as a whole word: " avx " does not match inside "
  // avx2 ".
  std::string flags = " " + valueOfLine(cpuinfo, "flags", ':') + " ";
  std::istringstream lines(cpuinfo);
  std::string line;
  while (std::getline(lines, line)) {
    // Counts one thread per line that starts with "processor".
    if (line.rfind("processor", 0) == 0) ++cpu.threads;
  }
  static const std::pair<const char*, const char*> kFeatures[] = {
      {"SSE4.1", "sse4_1"}, {"SSE4.2", "sse4_2"}, {"AVX", "avx"},   {"AVX2", "avx2"}, {"FMA", "fma"},
      {"BMI1", "bmi1"},     {"BMI2", "bmi2"},     {"F16C", "f16c"}, {"POPCNT", "popcnt"}, {"AVX-512F", "avx512f"}};
  // Each feature is marked present or not from the first flags line only.
  for (const auto& [name, flag] : kFeatures) {
    cpu.features.emplace_back(name, flags.find(std::string(" ") + flag + " ") != std::string::npos);
  }
  return cpu;
}

std::string systemText(const SystemSources& s, const WindowFacts& w) {
  std::string name = valueOfLine(s.osRelease, "PRETTY_NAME", '=');
  if (name.empty()) name = "unknown";
  const CpuFacts cpu = parseCpuInfo(s.cpuinfo);
  std::string features;
  std::string missing;
  for (const auto& [feature, has] : cpu.features) {
    // Builds " SSE4.1 yes, AVX no," and so on; the last comma is removed below.
    features += " " + feature + (has ? " yes," : " no,");
    // AVX-512F is listed but never counted as missing.
    if (!has && feature != std::string("AVX-512F")) missing += (missing.empty() ? "" : ", ") + feature;
  }
  if (!features.empty()) features.pop_back();
  std::string text;
  text += "Distribution: " + name + "\n";
  text += "Kernel: " + (s.kernel.empty() ? std::string("unknown") : s.kernel) + "\n";
  text += "CPU: " + (cpu.model.empty() ? std::string("unknown") : cpu.model) + " (" + std::to_string(cpu.threads) +
          " threads)\n";
  text += "Instruction sets:" + features + "\n";
  text += "Missing instruction sets the game may need: " + (missing.empty() ? std::string("none") : missing) + "\n";
  // The values as /proc/meminfo writes them, unit included, such as "16384000 kB".
  text += "Memory: " + valueOfLine(s.meminfo, "MemTotal", ':') + " total, " +
          valueOfLine(s.meminfo, "MemAvailable", ':') + " available\n";
  text += "GL renderer: " + w.glRenderer + "\nGL version: " + w.glVersion + "\nGL vendor: " + w.glVendor + "\n";
  char screen[96];
  std::snprintf(screen, sizeof screen, "Screen: %dx%d, scale %.2f\n", w.screenWidth, w.screenHeight,
                static_cast<double>(w.scale));
  text += screen;
  text += std::string("Session: ") + (w.gameMode ? "Game Mode" : "desktop") + "\n";
  text += std::string("Steam Deck: ") + (w.steamDeck ? "yes" : "no") + "\n";
  text += std::string("Flatpak: ") + (s.flatpak ? "yes" : "no") + "\n";
  return text;
}

const std::vector<SupportItem>& supportFileItems() {
  // The names and descriptions shown to the player. They match the entry names gatherSupportFiles
  // writes, apart from contents.txt.
  static const std::vector<SupportItem> kItems = {
      {"run_log.txt", "the game's output from its last run"},
      {"build_output.txt", "the last build's output"},
      {"build_status.txt", "how the last build ended"},
      {"setup_output.txt", "the last setup from disc"},
      {"launcher.ini", "your settings"},
      {"version.txt", "the installed Quillon version"},
      {"game_files_check.txt", "qln_setup's check of your game files"},
      {"mods.txt", "your mods: on or off, priority, version, file counts"},
      {"system.txt", "distribution, kernel, CPU, memory, graphics, screen"},
  };
  return kItems;
}

std::vector<SupportEntry> gatherSupportFiles(const SupportInputs& in) {
  std::vector<SupportEntry> entries;
  // contents.txt is built alongside the entries, with one line per file, and is added last,
  // unmasked.
  std::string contents = "What this support file holds. eos.ini is never included; your join code, co-op name "
                         "and home folder are masked.\n\n";
  const fs::path runLog = in.gameExecutable.empty() ? fs::path() : gameLogOf(in.gameExecutable);
  const std::pair<const char*, fs::path> files[] = {
      {"run_log.txt", runLog},
      {"build_output.txt", in.launcherFolder / "build_output.txt"},
      {"build_status.txt", in.launcherFolder / "build_status.txt"},
      {"setup_output.txt", in.launcherFolder / "setup_output.txt"},
      {"launcher.ini", in.launcherFolder / "launcher.ini"},
      {"version.txt", in.launcherFolder / "version.txt"},
  };
  for (const auto& [name, path] : files) {
    // An empty path means no executable is chosen; otherwise readText fills `why` on failure. A
    // file goes in only when `why` stays empty, so an existing empty file is still included.
    std::string why = path.empty() ? "no game executable chosen" : "";
    const std::string text = path.empty() ? std::string() : readText(path, kLogMaxBytes, &why);
    if (why.empty()) {
      entries.push_back({name, maskSecrets(text, in.mask)});
      contents += std::string(name) + ": included\n";
    } else {
      contents += std::string(name) + ": " + why + "\n";
    }
  }
  // The check runs here and blocks for up to checkSeconds. Its text is masked too, since it names
  // the game folder.
  entries.push_back({"game_files_check.txt",
                     maskSecrets(checkGameFiles(in.setupTool, in.gameExecutable, in.checkSeconds), in.mask)});
  entries.push_back({"mods.txt", maskSecrets(modListText(in.mods), in.mask)});
  entries.push_back({"system.txt", maskSecrets(systemText(readSystemSources(), in.window), in.mask)});
  contents += "game_files_check.txt, mods.txt, system.txt: included\n";
  entries.push_back({"contents.txt", contents});
  return entries;
}

std::string supportFileName(std::time_t now) {
  std::tm tm{};
  // Uses local time to the second, so two archives made in the same second get the same name, and
  // the later rename replaces the first.
  localtime_r(&now, &tm);
  char text[64];
  std::strftime(text, sizeof text, "quillon-support-%Y%m%d-%H%M%S.tar.gz", &tm);
  return text;
}

SupportSaved writeSupportArchive(const fs::path& folder, const std::vector<SupportEntry>& entries, std::time_t now) {
  SupportSaved saved;
  const std::string name = supportFileName(now);
  // Every entry lives under one folder named after the archive without ".tar.gz", so unpacking
  // makes a single folder.
  const std::string inner = name.substr(0, name.size() - std::strlen(".tar.gz")) + "/";
  const fs::path target = folder / name;
  // A hidden partial file in the same folder, renamed to the target only once it is complete.
  const fs::path partial = folder / ("." + name + ".partial");
  // O_NOFOLLOW refuses a partial name that is a symbolic link, and O_TRUNC empties a partial file
  // left from an earlier attempt.
  const int fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    saved.error = std::strerror(errno);
    return saved;
  }
  struct archive* a = archive_write_new();
  archive_write_set_format_pax_restricted(a);
  archive_write_add_filter_gzip(a);
  bool ok = archive_write_open_fd(a, fd) == ARCHIVE_OK;
  // Stops at the first entry that fails.
  for (size_t i = 0; ok && i < entries.size(); ++i) ok = addEntry(a, inner + entries[i].name, entries[i].bytes, now);
  if (ok) ok = archive_write_close(a) == ARCHIVE_OK;
  if (!ok) saved.error = archiveError(a, errno);
  // archive_write_free does not close a descriptor given to archive_write_open_fd, so the fsync
  // and close below still work on it.
  archive_write_free(a);
  if (ok && ::fsync(fd) != 0) {
    saved.error = std::strerror(errno);
    ok = false;
  }
  // close always runs, but its error counts only when nothing failed before.
  if (::close(fd) != 0 && ok) {
    saved.error = std::strerror(errno);
    ok = false;
  }
  if (ok && ::rename(partial.c_str(), target.c_str()) != 0) {
    saved.error = std::strerror(errno);
    ok = false;
  }
  // Any failure removes the partial file. A fixed message is used when no step set one.
  if (!ok) {
    ::unlink(partial.c_str());
    if (saved.error.empty()) saved.error = tr("the archive could not be written");

    return saved;
  }
  // `file` is set only on success.
  saved.file = target;
  return saved;
}

}  // namespace launcher
