// Writes the seed corpus of the parsers' fuzz targets: one folder per target
// (named after it) under the given folder, a few small inputs each, in the
// shapes the targets read (see each target's opening comment). The files the
// launcher itself writes come from its own writers.
#include <archive.h>
#include <archive_entry.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/progress_line.h"
#include "coop/networks.h"
#include "settings/settings.h"

using namespace launcher;

namespace {

namespace fs = std::filesystem;

// One corpus file: name is the file name inside the target's folder (a string literal), and bytes
// is its content, which may hold NUL bytes.
struct Seed {
  const char* name;
  std::string bytes;
};

// Inputs made of parts separated by NUL bytes.
std::string joined(std::initializer_list<std::string> parts) {
  // For example, joined({"a", "b", "c"}) gives the five bytes a NUL b NUL c. A single part gets no
  // NUL, and an empty list gives an empty string.
  std::string out;
  bool first = true;
  for (const std::string& part : parts) {
    if (!first) out += '\0';
    out += part;
    first = false;
  }
  return out;
}

// A record with many fields set by hand, so the corpus holds a second formatted file beside the
// default record's.
LauncherSettings edited() {
  LauncherSettings s;
  s.elf = "/home/player/Hearthmoor/SLES_246.80";
  s.renderer = kRendererCpu;
  s.fullscreen = true;
  s.window_auto = false;
  s.window_width = 1920;
  s.window_height = 1080;
  s.volume = 80;
  s.net_mode = kNetJoin;
  s.net_name = "Ada";
  s.net_code = "AB12-CD34";
  s.net_delay = 5;
  return s;
}

std::vector<Seed> iniFileSeeds() {
  // The first two files come from formatSettingsFile, so the corpus starts from text the writer
  // itself produces. The hand-written one mixes comments, CRLF, repeated keys with different case,
  // a line without '=', an empty key and an overflowing number.
  return {{"defaults.ini", formatSettingsFile(LauncherSettings{})},
          {"edited.ini", formatSettingsFile(edited())},
          {"mod.ini", "name = Sharper Fonts\nversion = 1.2\nauthor = Bea\nenabled = true\npriority = 10\n"},
          {"hand_written.ini",
           "; comment\n# another\n  SCALE=2\r\nwindow= 800x600 junk\nvolume = -5\nwindow = 10x10\nnoequals\n"
           "= empty key\nrenderer = GPU\nrenderer = gpu\nfullscreen = OFF\nnet_delay = 99999999999999999999\n"}};
}

std::vector<Seed> settingsValueSeeds() {
  // Each seed alternates key and value parts separated by NUL. The values carry blanks, signs,
  // trailing junk, line breaks and numbers past the int range.
  return {{"keys", joined({"scale", " 2 ", "window", "1024x768", "volume", "+70abc", "renderer", "cpu",
                           "elf", " /games/SLES_246.80\n", "net_name", "a\r\nb", "fullscreen", "No", "aspect",
                           "16:9", "filter", "linear", "interlace", "tv", "glyphs", "xbox", "net_mode", "host",
                           "net_code", "AB12-CD34", "net_delay", "-3", "deck_scale", "1"})},
          {"window_edges", joined({"window", " 320x224", "scale", "2147483648", "volume", "100"})},
          {"window_too_large", joined({"window", "99999999999x300"})}};
}

std::vector<Seed> modIniSeeds() {
  // Each seed is three NUL-separated parts: a key, a value and a file text. The shared file
  // repeats a key with different case, hides one behind a comment and has no final line feed.
  const std::string file = "name = Mod\r\nEnabled = false\n; enabled = comment\nenabled=true\npriority = 3";
  return {{"enabled", joined({"enabled", "true", file})},
          {"priority_new", joined({"priority", "-7", "name = Mod\n"})},
          {"value_with_break", joined({"priority", " 4\n enabled = x ", file})},
          {"missing_final_line_feed", joined({"author", "=", "author = A = B"})}};
}

std::vector<Seed> updateCheckSeeds() {
  // A release with two assets. The first seed puts three version lines ahead of this JSON, so it
  // is the text after them.
  const std::string release = R"({"tag_name": "v1.10.2",
 "assets": [
  {"name": "quillon-setup-windows.exe", "size": 10, "digest": "sha256:00",
   "browser_download_url": "https://example.invalid/quillon-setup-windows.exe"},
  {"name": "quillon-setup-linux-x86_64.run", "size": 123456,
   "digest": "sha256:9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08",
   "browser_download_url": "https://example.invalid/v1.10.2/quillon-setup-linux-x86_64.run"}]})";
  // Adjacent raw literals join into one text, so no_digest is a single object with repeated size
  // and browser_download_url keys and no digest.
  return {{"versions_and_release", "v1.10.2-rc\n1.9.99999999999999999999\nV2.0.\n" + release},
          {"release", release},
          {"escapes", R"({"tag_name":"v\"2\\","size":7,"browser_download_url":"a\"-linux-x86_64.run"})"},
          {"no_digest", R"({"size": 5, "browser_download_url": "x", "size": 9,)"
                        R"( "browser_download_url": "https://h/s-linux-x86_64.run"})"}};
}

std::vector<Seed> progressLineSeeds() {
  // Two lines come from the progress formatters. The rest are near misses: a sign and CR, an
  // overlong number, lower case, and a bare message.
  return {{"progress", progress::formatProgressLine(42)},
          {"progress_junk", "PROGRESS  -17%\r"},
          {"progress_large", "PROGRESS 99999999999999999999999"},
          {"step", progress::formatStepLine("Compiling the game")},
          {"message", "  warning: something\t\r"},
          {"lower_case", "progress 50"}};
}

std::vector<Seed> networksSeeds() {
  // Builds a list with the launcher's own formatter, and two_lists appends a second list after a
  // line break.
  const std::string ours = formatNetworkList({{0xC0A80114u, 24}, {0x0A000005u, 8}});
  return {{"two_lists", ours + "\n192.168.1.99/24"},
          {"odd_items", " 192.+168.-0.1/ 16x,,256.1.1.1/8,10.0.0.1/0,10.0.0.1/33,1.2.3.4/32\n172.16.0.1/12"},
          {"large_numbers", "4294967296.1.1.1/8,1.1.1.1/99999999999999999999\n10.1.2.3/8"}};
}

std::vector<Seed> eosIniSeeds() {
  // Each seed is a key, a NUL and this file text. The file has comments, a quoted key and value,
  // an '=' inside a quoted value, a commented-out key and a repeated key.
  const std::string file =
      "; Quillon co-op\nProductId = abc\n\"ClientId\" = \"def\"\r\nClientSecret=\"s3cr=et\"\n#ClientId = no\n"
      " ; SandboxId = blank first\nClientId = second\n";
  return {{"client_id", joined({"ClientId", file})},
          {"secret", joined({"ClientSecret", file})},
          {"sandbox", joined({"SandboxId", file})},
          {"no_line_feed", joined({"DeploymentId", "DeploymentId=dep"})}};
}

std::vector<Seed> joinCodeSeeds() {
  // Plain texts with no separators: lower case, dashed, short, blanks from a paste, long, only
  // dashes, and multibyte UTF-8.
  return {{"full", "ab12cd34"}, {"dashed", "AB12-CD34"}, {"four", "AB12"}, {"paste", " ab12\n-cd 34\t"},
          {"long", "opaque-code-from-elsewhere"}, {"dashes", "----"}, {"utf8", "\xc3\xa9t\xc3\xa9"}};
}

std::vector<Seed> progressFileSeeds() {
  // Mixes formatter output with blank lines, a CRLF line and a last line cut short with no line
  // feed.
  const std::string output = progress::formatStepLine("Unpacking") + progress::formatProgressLine(10) +
                             "a message\n\n   \n" + progress::formatProgressLine(55) +
                             progress::formatStepLine("Linking") + "PROGRESS 80\r\nhalf a li";
  // The length argument 4 keeps all four leading bytes. For example,
  // std::string("\xff\x00\x10\x77") without it would stop at the NUL and keep one byte.
  return {{"build", std::string("\x01\x02\x03\x04", 4) + output},
          {"build_other_chunks", std::string("\xff\x00\x10\x77", 4) + output},
          {"crlf", std::string("\x05\x00\x00\x00", 4) + "STEP one\r\nPROGRESS 3\r\n\r\n"}};
}

std::vector<Seed> backupRecordSeeds() {
  // key = value records with four space-separated fields per mc line, once with LF and once with
  // CRLF.
  return {{"made", "time = 1750000000\nreason = game start\nchanged = mc0\n"
                   "mc0 = 1 3 8392704 0123456789abcdef\nmc1 = 0 0 0 0000000000000000\n"},
          {"crlf", "time=5\r\nmc0 = 1 1 1 ff\r\nmc1 = 1 2 2 ee\r\n"}};
}

// The three system texts, a join code, a name, a home folder and a text to
// mask, separated by 0x00.
std::vector<Seed> supportTextSeeds() {
  using namespace std::string_literals;
  // The s suffix makes the literal a std::string of its full length. Without it, the NULs
  // separating the parts would end the text at the first system text.
  return {{"deck", "processor\t: 0\nmodel name\t: AMD Custom APU 0405\nflags\t\t: sse4_1 avx avx2 fma\n\0"
                   "PRETTY_NAME=\"SteamOS\"\n\0MemTotal: 16000000 kB\n\0QLN-ABCD-1234\0Ada\0/home/deck\0"
                   "elf = /home/deck/Games/SLES_246.80\nnet_code = QLN-ABCD-1234\nnet_name = Ada\n"s}};
}

std::vector<Seed> buildRecordSeeds() {
  // Three records: a running one, an ended one whose exit_code exceeds 2147483647, and a CRLF one
  // that has a start error and no script fields.
  return {{"running", "state = running\nscript_pid = 4242\nscript_start = 123456\nsupervisor_pid = 4241\n"
                      "supervisor_start = 123450\n"},
          {"ended", "state = ended\nscript_pid = 4242\nscript_start = 123456\nsupervisor_pid = 4241\n"
                    "supervisor_start = 123450\nexit_code = 2147483659\nstart_error = 0\nreported = 1\n"},
          {"start_error", "state=ended\r\nsupervisor_pid=7\r\nsupervisor_start=9\r\nstart_error=13\r\n"}};
}

// shortcuts.vdf spelled out byte by byte: 0x00 node, 0x01 text, 0x02 and 0x07
// numbers, 0x08 end.
std::vector<Seed> steamShortcutsSeeds() {
  using namespace std::string_literals;
  // The literal is split wherever the next character is a hex digit, because \x reads hex digits
  // greedily. For example, "\x01AppName" would parse as one escape, not 0x01 followed by AppName.
  // The last two 0x08 bytes close the tags node and then the entry.
  const std::string entry = "\x00" "0\x00" "\x02" "appid\x00" "\x01\x02\x03\x84"
                            "\x01" "AppName\x00" "Other\x00" "\x01" "exe\x00" "\"/usr/bin/other\"\x00"
                            "\x07" "t64\x00" "\x01\x02\x03\x04\x05\x06\x07\x08"
                            "\x00" "tags\x00" "\x01" "0\x00" "favorite\x00" "\x08" "\x08"s;
  // A second entry whose key is spelled Exe rather than exe.
  const std::string ours = "\x00" "1\x00" "\x01" "Exe\x00" "\"/games/Quillon/QuillonLauncher\"\x00" "\x08"s;
  // Each file is a node named shortcuts, or Shortcuts in the last seed, closed by two end bytes,
  // with zero, one or two entries between them.
  return {{"empty", "\x00" "shortcuts\x00" "\x08\x08"s},
          {"one_entry", "\x00" "shortcuts\x00"s + entry + "\x08\x08"},
          {"with_ours", "\x00" "Shortcuts\x00"s + entry + ours + "\x08\x08"}};
}

std::vector<Seed> desktopEntrySeeds() {
  // Four desktop files: a quoted Exec with escaped backslash and $, a field code, another group
  // before Desktop Entry, and an unterminated quote. The last two are bare folder names with
  // quotes, $, backslash and UTF-8.
  return {{"ours", "[Desktop Entry]\nType=Application\nName=Quillon\nExec=\"/games/Quillon's \\\\$x/QuillonLauncher\"\n"
                   "Path=/games/Quillon's $x\nIcon=quillon-launcher\n"},
          {"bare_with_codes", "[Desktop Entry]\nExec=/usr/bin/quillon %U\n"},
          {"other_group_first", "[Desktop Action x]\nExec=/x\n[Desktop Entry]\nExec = \"/a b\"  \n"},
          {"unterminated", "[Desktop Entry]\nExec=\"/a\\"},
          {"folder_name", "Quillon \"beta\" $HOME \\ (1)"},
          {"utf8_folder", "Spiele f\xc3\xbcr J\xc3\xb6rg"}};
}

// The size file's text, a NUL, a by-label name.
std::vector<Seed> discDrivesSeeds() {
  // odd_escapes has a size text that is not a number, escapes cut short or with non-hex digits,
  // and a trailing backslash.
  return {{"labelled", joined({"2097152\n", "HEARTHMOOR"})},
          {"escaped", joined({"1400\n", "Hearthmoor\\x20(PAL)\\x2fdisc\\x201"})},
          {"empty_drive", joined({"0\n", ""})},
          {"odd_escapes", joined({"lots", "a\\x2\\xZZ\\x00\\"})}};
}

std::vector<Seed> installNoticeSeeds() {
  using namespace std::string_literals;
  // Kind line, version line, then an optional message. binary needs the s suffix to keep the bytes
  // after its NUL.
  return {{"installed", "installed\n1.2\n"},
          {"updated_crlf", "updated\r\n1.3\r\n"},
          {"rolled_back", "rolled-back\n1.4\nit did not open its window within 30 s\n"},
          {"unknown", "downgraded\n1.0\n"},
          {"binary", "installed\n1.0\x00\x1b[2J"s}};
}

// Small archives written with libarchive: a mod in each kind the launcher
// reads, and the hostile shapes (a name climbing out, a link out and a file
// through it, a hard link out, a FIFO).
struct ArchiveEntry {
  // type takes one of libarchive's AE_IF* file types, and contents is the regular file's data.
  const char* name;
  unsigned type;         // AE_IFREG, AE_IFDIR, AE_IFLNK, AE_IFIFO
  const char* contents;  // a link's target for AE_IFLNK
  // Defaults to nullptr, so entries written with three fields are no hard link. Only the hostile
  // set fills it.
  const char* hardlink = nullptr;
};

// Writes the entries into an in-memory archive of the given format and optional filter. used
// receives the byte count that libarchive wrote, and the buffer is cut to it.
std::string archiveBytes(int format, int filter, const std::vector<ArchiveEntry>& entries) {
  // 1 << 16 is 65536 bytes of room for the archive.
  std::string out(1 << 16, '\0');
  size_t used = 0;
  struct archive* a = archive_write_new();
  archive_write_set_format(a, format);
  // ARCHIVE_FILTER_NONE adds no filter, which leaves zip, 7z and plain tar unfiltered.
  if (filter != ARCHIVE_FILTER_NONE) archive_write_add_filter(a, filter);
  archive_write_open_memory(a, out.data(), out.size(), &used);
  for (const ArchiveEntry& e : entries) {
    struct archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, e.name);
    archive_entry_set_filetype(entry, e.type);
    archive_entry_set_perm(entry, 0644);
    // Only a regular file that is not a hard link carries data. Folders, links, FIFOs and hard
    // links get size 0. For example, {"Mod/files/h", AE_IFREG, "", "/etc/hostname"} is written as
    // a zero-size hard link.
    const std::string text = e.type == AE_IFREG && !e.hardlink ? e.contents : "";
    if (e.type == AE_IFLNK) archive_entry_set_symlink(entry, e.contents);
    if (e.hardlink) archive_entry_set_hardlink(entry, e.hardlink);
    archive_entry_set_size(entry, static_cast<la_int64_t>(text.size()));
    // The header goes out before its data, and the entry is freed once both are written.
    archive_write_header(a, entry);
    if (!text.empty()) archive_write_data(a, text.data(), text.size());
    archive_entry_free(entry);
  }
  // Closing flushes buffered output and the filter's trailer. Only after that does used hold the
  // full size that resize keeps.
  archive_write_close(a);
  archive_write_free(a);
  out.resize(used);
  return out;
}

std::vector<Seed> modArchiveSeeds() {
  // A mod folder with mod.ini and a data file, the layout written in each archive kind below.
  const std::vector<ArchiveEntry> mod = {{"Mod/", AE_IFDIR, ""},
                                         {"Mod/mod.ini", AE_IFREG, "name = Seed\npriority = 2\n"},
                                         {"Mod/files/DATA/A.BIN", AE_IFREG, "abc"}};
  // Entries climbing out by .. and by an absolute path, a link to /etc and a file through it, a
  // hard link out, a FIFO, and one ordinary file.
  const std::vector<ArchiveEntry> hostile = {{"../up.txt", AE_IFREG, "x"},
                                             {"/abs.txt", AE_IFREG, "x"},
                                             {"Mod/etc", AE_IFLNK, "/etc"},
                                             {"Mod/etc/evil", AE_IFREG, "x"},
                                             {"Mod/files/h", AE_IFREG, "", "/etc/hostname"},
                                             {"Mod/files/pipe", AE_IFIFO, ""},
                                             {"Mod/files/ok", AE_IFREG, "ok"}};
  // The same mod goes in zip, 7z, pax tar with gzip and ustar with xz. The hostile set goes in pax
  // tar and zip.
  return {{"mod.zip", archiveBytes(ARCHIVE_FORMAT_ZIP, ARCHIVE_FILTER_NONE, mod)},
          {"mod.7z", archiveBytes(ARCHIVE_FORMAT_7ZIP, ARCHIVE_FILTER_NONE, mod)},
          {"mod.tar.gz", archiveBytes(ARCHIVE_FORMAT_TAR_PAX_RESTRICTED, ARCHIVE_FILTER_GZIP, mod)},
          {"mod.tar.xz", archiveBytes(ARCHIVE_FORMAT_TAR_USTAR, ARCHIVE_FILTER_XZ, mod)},
          {"hostile.tar", archiveBytes(ARCHIVE_FORMAT_TAR_PAX_RESTRICTED, ARCHIVE_FILTER_NONE, hostile)},
          {"hostile.zip", archiveBytes(ARCHIVE_FORMAT_ZIP, ARCHIVE_FILTER_NONE, hostile)}};
}

// A folder that cannot be made is not reported here. Each file's open then fails, and the stream
// check below returns false.
bool writeSeeds(const fs::path& folder, const std::vector<Seed>& seeds) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  for (const Seed& seed : seeds) {
    // trunc makes a rerun replace the earlier seeds instead of appending to them.
    std::ofstream out(folder / seed.name, std::ios::binary | std::ios::trunc);
    out.write(seed.bytes.data(), static_cast<std::streamsize>(seed.bytes.size()));
    // A failed open or write leaves the stream failed. The remaining seeds are then skipped.
    if (!out) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // Exactly one argument, the top folder.
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_seeds <folder>\n");
    return 1;
  }
  const fs::path top = argv[1];
  // Each target folder is named after its fuzz target. Every seed list is built before anything is
  // written.
  const std::pair<const char*, std::vector<Seed>> targets[] = {
      {"ini_file_fuzzer", iniFileSeeds()},       {"settings_values_fuzzer", settingsValueSeeds()},
      {"mod_ini_fuzzer", modIniSeeds()},         {"update_check_fuzzer", updateCheckSeeds()},
      {"progress_line_fuzzer", progressLineSeeds()}, {"networks_fuzzer", networksSeeds()},
      {"eos_ini_fuzzer", eosIniSeeds()},         {"join_code_fuzzer", joinCodeSeeds()},
      {"progress_file_fuzzer", progressFileSeeds()}, {"build_record_fuzzer", buildRecordSeeds()},
      {"steam_shortcuts_fuzzer", steamShortcutsSeeds()},
      {"desktop_entry_fuzzer", desktopEntrySeeds()},
      {"disc_drives_fuzzer", discDrivesSeeds()},
      {"install_notice_fuzzer", installNoticeSeeds()},
      {"backup_record_fuzzer", backupRecordSeeds()},
      {"support_text_fuzzer", supportTextSeeds()},
      {"mod_archive_fuzzer", modArchiveSeeds()}};
  for (const auto& [name, seeds] : targets) {
    // Stops at the first target that cannot be written and exits with 1.
    if (!writeSeeds(top / name, seeds)) {
      std::fprintf(stderr, "fuzz_seeds: cannot write %s\n", (top / name).c_str());
      return 1;
    }
  }
  return 0;
}
