// launcher.ini and the settings record: the reader, the value rules, the exact
// file text, saving (including when the folder or the disk says no) and
// restoring the defaults.
#include "settings/settings.h"

#include "support/programs.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <set>

using namespace launcher;

namespace {

using testing_support::readFile;
using testing_support::runUnprivileged;
using testing_support::TempFolder;
using testing_support::writeFile;
namespace fs = std::filesystem;

// Every field, so that a failed comparison shows what differs.
void PrintSettings(const LauncherSettings& s, std::ostream* os) {
  *os << "{elf=\"" << s.elf << "\" renderer=" << s.renderer << " scale=" << s.scale
      << " fullscreen=" << s.fullscreen << " window_auto=" << s.window_auto
      << " window=" << s.window_width << "x" << s.window_height << " aspect=" << s.aspect
      << " filter=" << s.filter << " vsync=" << s.vsync << " framegen=" << s.framegen
      << " interlace=" << s.interlace << " hd_textures=" << s.hd_textures
      << " branding=" << s.branding << " glyphs=" << s.glyphs << " audio=" << s.audio
      << " volume=" << s.volume << " rumble=" << s.rumble << " steam_input=" << s.steam_input
      << " mods=" << s.mods << " fps60=" << s.fps60 << " show_console=" << s.show_console
      << " net_mode=" << s.net_mode << " net_name=\"" << s.net_name << "\" net_code=\""
      << s.net_code << "\" net_delay=" << s.net_delay << " deck_scale=" << s.deck_scale
      << " language=\"" << s.language << "\"}";
}

// A record in which every field differs from its default.
LauncherSettings allChanged() {
  // The record starts from the defaults and then sets every field by hand, so EveryKey can compare
  // a loaded file against it field by field, and so can the round-trip and format tests.
  LauncherSettings s;
  s.elf = "/games/hearthmoor/extracted/SLES_246.80";
  // Renderer, interlace and net_mode use named constants, while aspect, filter and glyphs use
  // plain indices. Those indices are positions in the option tables checked at the end: aspect 3
  // is "native", filter 2 is "nearest" and glyphs 3 is "playstation".
  s.renderer = kRendererCpu;
  // Scale 4 is the top of its range; ValueRules shows "scale = 9" clamped to 4.
  s.scale = 4;
  s.fullscreen = true;
  // window_auto must be false for the width and height to be written. With it true the file says
  // "window = auto", as the Defaults text shows.
  s.window_auto = false;
  s.window_width = 1920;
  s.window_height = 1080;
  s.aspect = 3;
  s.filter = 2;
  s.vsync = false;
  s.framegen = false;
  s.interlace = kInterlaceTv;
  s.hd_textures = false;
  s.branding = false;
  s.glyphs = 3;
  s.audio = false;
  // Volume 0 and net_delay 10 sit on the clamp bounds. ValueRules shows -5 becoming 0 and 11
  // becoming 10, so the round trip also tests the bounds themselves.
  s.volume = 0;
  s.rumble = false;
  s.steam_input = true;
  s.mods = false;
  s.fps60 = true;
  s.show_console = true;
  s.net_mode = kNetJoin;
  // The name holds both ';' and '=', so reading it back proves a semicolon after a value stays in
  // the value and only the first '=' splits the line.
  s.net_name = "Ada ; the = host";
  s.net_code = "ABCD-EFGH";
  s.net_delay = 10;
  s.deck_scale = true;
  // "de" must be a code the loader accepts. An unknown code such as "nl" falls back to the
  // default, which would break the EveryKey comparison.
  s.language = "de";
  return s;
}

}  // namespace

// Lets GoogleTest print records in failure messages.
void PrintTo(const LauncherSettings& s, std::ostream* os) { PrintSettings(s, os); }

namespace {

// ---------------------------------------------------------------------------
// readIniFile

TEST(ReadIniFile, Lines) {
  // Each case gives a name for the trace, the raw file text, and the whole map the reader must
  // return. The map is compared as a whole, so an extra key fails the case as surely as a missing
  // one.
  struct Case {
    const char* name;
    std::string text;
    IniMap expected;
  };
  const Case cases[] = {
      {"plain pairs", "elf = /x\nvolume = 20\n", {{"elf", "/x"}, {"volume", "20"}}},
      {"keys lower-cased, values keep their case", "ELF = /Games/SLES_246.80\nRenderer=GPU\n",
       {{"elf", "/Games/SLES_246.80"}, {"renderer", "GPU"}}},
      {"no blanks around =", "Elf=/x", {{"elf", "/x"}}},
      {"last line without a line break", "a = 1\nb = 2", {{"a", "1"}, {"b", "2"}}},
      {"carriage returns vanish", "a = 1\r\nb = 2\r\n", {{"a", "1"}, {"b", "2"}}},
      {"tabs, vertical tabs and form feeds trimmed", "\t a \v= \f1 \t\n", {{"a", "1"}}},
      {"comments, sections, blank lines and lines without =",
       "; comment\n# comment = too\n   ; indented = comment\n[section]\n\n  \t \nno equals sign\n"
       "a = 1\n",
       {{"a", "1"}}},
      {"a semicolon after a value stays in the value", "volume = 80 ; loud\n",
       {{"volume", "80 ; loud"}}},
      {"split at the first =", "net_name = a=b = c\n", {{"net_name", "a=b = c"}}},
      {"a line starting with = stores an empty key", "= 5\n", {{"", "5"}}},
      {"empty value", "fullscreen =\n", {{"fullscreen", ""}}},
      {"last occurrence wins", "volume = 20\nother = x\nVOLUME = 70\n",
       {{"volume", "70"}, {"other", "x"}}},
      {"a byte-order mark is part of the first key", "\xEF\xBB\xBF" "elf = /x\n",
       {{"\xEF\xBB\xBF" "elf", "/x"}}},
      {"only ASCII letters are lower-cased", "K\xC3\x84Y = 1\n", {{"k\xC3\x84y", "1"}}},
      {"a NUL byte inside a value is kept", std::string("a = x\0y\n", 8),
       {{"a", std::string("x\0y", 3)}}},
      {"empty file", "", {}},
  };
  // One folder serves every case, and test.ini is overwritten each time. The reader therefore must
  // not carry anything over between calls.
  TempFolder dir;
  for (const Case& c : cases) {
    // SCOPED_TRACE adds the case name to any failure inside this loop iteration.
    SCOPED_TRACE(c.name);
    const fs::path file = dir / "test.ini";
    ASSERT_TRUE(writeFile(file, c.text));
    EXPECT_EQ(readIniFile(file), c.expected);
  }
}

// Each unreadable path must give an empty map rather than an error or a hang.
TEST(ReadIniFile, UnreadableGivesEmptyMap) {
  TempFolder dir;
  fs::create_directory(dir / "a_folder");
  // The named pipe has no writer. A reader that waited on it for data would block the whole test,
  // so an immediate empty result is what passes here.
  ASSERT_EQ(::mkfifo((dir / "pipe.ini").c_str(), 0600), 0);
  EXPECT_TRUE(readIniFile(dir / "missing.ini").empty());
  // A directory opens as a path but holds no lines; it must give an empty map.
  EXPECT_TRUE(readIniFile(dir / "a_folder").empty());
  EXPECT_TRUE(readIniFile(dir / "pipe.ini").empty());  // at once, without a writer
  // The empty path names nothing and gives the same empty map.
  EXPECT_TRUE(readIniFile("").empty());
}

// The link target "real.ini" is relative, so it resolves against the link's own folder. The reader
// is expected to follow it to the real file's contents.
TEST(ReadIniFile, ThroughASymbolicLink) {
  TempFolder dir;
  ASSERT_TRUE(writeFile(dir / "real.ini", "enabled = no\n"));
  fs::create_symlink("real.ini", dir / "mod.ini");
  EXPECT_EQ(readIniFile(dir / "mod.ini"), (IniMap{{"enabled", "no"}}));
}

// ---------------------------------------------------------------------------
// parseIniBool

TEST(ParseIniBool, Values) {
  // Each case pairs one raw value with the boolean parseIniBool must return for it.
  struct Case {
    const char* value;
    bool expected;
  };
  // Only the words 0, false, no and off count as false. They match case-insensitively after
  // trimming blanks, tabs, carriage returns and line feeds. "00", "-0", "o ff" and the empty value
  // are all true, so the match is on text, not on a number.
  const Case cases[] = {
      // false
      {"0", false},
      {"false", false},
      {"no", false},
      {"off", false},
      {"OFF", false},
      {"False", false},
      {" No \t", false},
      {"\roff\n", false},
      // true: anything else, the empty value included
      {"", true},
      {"1", true},
      {"true", true},
      {"Yes", true},
      {"00", true},
      {"o ff", true},
      {"nope", true},
      {"-0", true},
  };
  // The value is quoted in the trace so leading or trailing whitespace shows up in the failure
  // message.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("value \"") + c.value + "\"");
    EXPECT_EQ(parseIniBool(c.value), c.expected);
  }
}

// ---------------------------------------------------------------------------
// Values into settings, through a real file

TEST(LoadSettings, ValueRules) {
  // The expect lambdas capture nothing, so they convert to plain function pointers and can sit in
  // a const array.
  struct Case {
    const char* name;
    const char* text;
    void (*expect)(LauncherSettings&);  // applied to the defaults gives the expected record
  };
  // Worked example: "volume = 4294967346" is 2^32 + 50. Read as a long, it lands above 100 and
  // clamps to 100. It would only give 50 if cut to 32 bits before clamping. Likewise "scale = 2.9"
  // stops at the '.' and gives 2, and "0x3" stops at the 'x' and gives 0.
  const Case cases[] = {
      // texts and key case
      {"ELF in capitals", "ELF = /games/SLES_246.80\n",
       [](LauncherSettings& s) { s.elf = "/games/SLES_246.80"; }},
      {"Elf=/x without blanks", "Elf=/x", [](LauncherSettings& s) { s.elf = "/x"; }},
      {"net_name trimmed", "net_name =   Ada Lovelace  \n",
       [](LauncherSettings& s) { s.net_name = "Ada Lovelace"; }},
      {"net_code as stored", "net_code = abcd-EFGH\n",
       [](LauncherSettings& s) { s.net_code = "abcd-EFGH"; }},
      {"carriage return inside a text is a blank", "net_name = Ada\rLovelace\r\n",
       [](LauncherSettings& s) { s.net_name = "Ada Lovelace"; }},
      // enumerated: whole value, case-sensitive
      {"renderer GPU in capitals is automatic", "renderer = GPU\n", [](LauncherSettings&) {}},
      {"renderer gpu", "renderer = gpu\n", [](LauncherSettings& s) { s.renderer = kRendererGpu; }},
      {"renderer cpu", "renderer = cpu\n", [](LauncherSettings& s) { s.renderer = kRendererCpu; }},
      {"renderer unknown word", "renderer = vulkan\n", [](LauncherSettings&) {}},
      {"aspect 16:9", "aspect = 16:9\n", [](LauncherSettings& s) { s.aspect = 1; }},
      {"aspect stretch", "aspect = stretch\n", [](LauncherSettings& s) { s.aspect = 2; }},
      {"aspect native", "aspect = native\n", [](LauncherSettings& s) { s.aspect = 3; }},
      {"aspect 4:3", "aspect = 4:3\n", [](LauncherSettings&) {}},
      {"aspect with a trailing word", "aspect = native pixels\n", [](LauncherSettings&) {}},
      {"filter linear", "filter = linear\n", [](LauncherSettings& s) { s.filter = 1; }},
      {"filter nearest", "filter = nearest\n", [](LauncherSettings& s) { s.filter = 2; }},
      {"interlace tv", "interlace = tv\n", [](LauncherSettings& s) { s.interlace = kInterlaceTv; }},
      {"glyphs keyboard", "glyphs = keyboard\n", [](LauncherSettings& s) { s.glyphs = 1; }},
      {"glyphs xbox", "glyphs = xbox\n", [](LauncherSettings& s) { s.glyphs = 2; }},
      {"glyphs playstation", "glyphs = playstation\n", [](LauncherSettings& s) { s.glyphs = 3; }},
      {"net_mode host", "net_mode = host\n", [](LauncherSettings& s) { s.net_mode = kNetHost; }},
      {"net_mode join", "net_mode = join\n", [](LauncherSettings& s) { s.net_mode = kNetJoin; }},
      {"net_mode Join in capitals", "net_mode = Join\n", [](LauncherSettings&) {}},
      // booleans
      {"fullscreen Yes", "fullscreen = Yes\n", [](LauncherSettings& s) { s.fullscreen = true; }},
      {"fullscreen 1", "fullscreen = 1\n", [](LauncherSettings& s) { s.fullscreen = true; }},
      {"fullscreen empty", "fullscreen =\n", [](LauncherSettings& s) { s.fullscreen = true; }},
      {"fullscreen OFF", "fullscreen = OFF\n", [](LauncherSettings&) {}},
      {"vsync OFF", "vsync = OFF\n", [](LauncherSettings& s) { s.vsync = false; }},
      {"vsync 0", "vsync = 0\n", [](LauncherSettings& s) { s.vsync = false; }},
      {"deck_scale true", "deck_scale = true\n", [](LauncherSettings& s) { s.deck_scale = true; }},
      // language: a code the launcher speaks, anything else the desktop's choice
      {"language fr", "language = fr\n", [](LauncherSettings& s) { s.language = "fr"; }},
      {"language en", "language = en\n", [](LauncherSettings& s) { s.language = "en"; }},
      {"language empty", "language =\n", [](LauncherSettings&) {}},
      {"language a locale name", "language = fr_FR.UTF-8\n", [](LauncherSettings&) {}},
      {"language in capitals", "language = DE\n", [](LauncherSettings&) {}},
      {"language not spoken", "language = nl\n", [](LauncherSettings&) {}},
      // integers: leading number as strtol reads it, then clamped
      {"volume 150", "volume = 150\n", [](LauncherSettings& s) { s.volume = 100; }},
      {"volume -5", "volume = -5\n", [](LauncherSettings& s) { s.volume = 0; }},
      {"volume loud", "volume = loud\n", [](LauncherSettings& s) { s.volume = 0; }},
      {"volume 80 ; loud", "volume = 80 ; loud\n", [](LauncherSettings& s) { s.volume = 80; }},
      {"volume +7", "volume = +7\n", [](LauncherSettings& s) { s.volume = 7; }},
      {"volume sign only", "volume = -\n", [](LauncherSettings& s) { s.volume = 0; }},
      {"volume far above int64", "volume = 99999999999999999999999999999\n",
       [](LauncherSettings& s) { s.volume = 100; }},
      {"volume far below int64", "volume = -99999999999999999999999999999\n",
       [](LauncherSettings& s) { s.volume = 0; }},
      {"volume 4294967346 does not wrap to 50", "volume = 4294967346\n",
       [](LauncherSettings& s) { s.volume = 100; }},
      {"net_delay 0", "net_delay = 0\n", [](LauncherSettings& s) { s.net_delay = 1; }},
      {"net_delay 11", "net_delay = 11\n", [](LauncherSettings& s) { s.net_delay = 10; }},
      {"net_delay empty", "net_delay =\n", [](LauncherSettings& s) { s.net_delay = 1; }},
      {"scale 9", "scale = 9\n", [](LauncherSettings& s) { s.scale = 4; }},
      {"scale 2.9", "scale = 2.9\n", [](LauncherSettings& s) { s.scale = 2; }},
      {"scale 0x3 is 0", "scale = 0x3\n", [](LauncherSettings& s) { s.scale = 0; }},
      // window: "%dx%d", then at least 320 x 224
      {"window 1920x1080", "window = 1920x1080\n",
       [](LauncherSettings& s) {
         // Any accepted fixed size also turns window_auto off. The rejected cases further down
         // leave all three window fields at their defaults.
         s.window_auto = false;
         s.window_width = 1920;
         s.window_height = 1080;
       }},
      {"window 1920x 1080", "window = 1920x 1080\n",
       [](LauncherSettings& s) {
         // "%d" skips blanks before a number, so "1920x 1080" parses. In "1920 x 1080", however,
         // the literal 'x' must follow the first number directly, so that case is rejected.
         s.window_auto = false;
         s.window_width = 1920;
         s.window_height = 1080;
       }},
      {"window 320x224 is the smallest", "window = 320x224\n",
       [](LauncherSettings& s) {
         // 320x224 is exactly the minimum. The 319x224 and 320x223 cases below fall one short on a
         // single side and are rejected.
         s.window_auto = false;
         s.window_width = 320;
         s.window_height = 224;
       }},
      {"window +800x+600 junk", "window = +800x+600 junk\n",
       [](LauncherSettings& s) {
         // "%d" accepts a leading '+', and the trailing " junk" is never looked at once both
         // numbers are read.
         s.window_auto = false;
         s.window_width = 800;
         s.window_height = 600;
       }},
      {"window 1920 x 1080", "window = 1920 x 1080\n", [](LauncherSettings&) {}},
      {"window 1920X1080", "window = 1920X1080\n", [](LauncherSettings&) {}},
      {"window 300x200", "window = 300x200\n", [](LauncherSettings&) {}},
      {"window 319x224", "window = 319x224\n", [](LauncherSettings&) {}},
      {"window 320x223", "window = 320x223\n", [](LauncherSettings&) {}},
      {"window 1920x", "window = 1920x\n", [](LauncherSettings&) {}},
      {"window x1080", "window = x1080\n", [](LauncherSettings&) {}},
      {"window -1920x1080", "window = -1920x1080\n", [](LauncherSettings&) {}},
      {"window wider than an int", "window = 4294968216x1080\n", [](LauncherSettings&) {}},
      {"window auto", "window = auto\n", [](LauncherSettings&) {}},
      {"window fixed, then auto further down", "window = 800x600\nwindow = auto\n",
       [](LauncherSettings&) {}},
      // the rest of the file
      {"last occurrence wins", "volume = 20\nscale = 1\nvolume = 70\n",
       [](LauncherSettings& s) {
         // The later "volume = 70" replaces the earlier 20, while "scale = 1" from between them
         // stays.
         s.volume = 70;
         s.scale = 1;
       }},
      {"ignored lines", "  ; volume = 10\n# volume = 11\n[volume = 12]\nvolume 13\n= 14\n",
       [](LauncherSettings&) {}},
      {"unknown keys", "speed = 11\nwindow_width = 640\nwindow_auto = false\n",
       [](LauncherSettings&) {}},
  };
  // A fresh default record is built per case and the lambda names only the fields that change. A
  // key that is missing, rejected or unknown therefore shows up as "all defaults".
  TempFolder dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = dir / "launcher.ini";
    ASSERT_TRUE(writeFile(file, c.text));
    LauncherSettings expected;
    c.expect(expected);
    // Records are compared with ==, and PrintTo above makes a failure list every field of both
    // sides.
    EXPECT_EQ(loadSettingsFrom(file), expected);
  }
}

// Every key is read under its own name.
TEST(LoadSettings, EveryKey) {
  // The file mirrors allChanged key by key. It spells false as "no", "off", "0" and "false", and
  // true as "yes", "1", "on" and "true". Equality then shows each key lands in its own field.
  const char* text =
      "elf = /games/hearthmoor/extracted/SLES_246.80\nrenderer = cpu\nscale = 4\n"
      "fullscreen = yes\nwindow = 1920x1080\naspect = native\nfilter = nearest\nvsync = no\n"
      "framegen = off\ninterlace = tv\nhd_textures = 0\nbranding = false\nglyphs = playstation\n"
      "audio = no\nvolume = 0\nrumble = no\nsteam_input = 1\nmods = no\nfps60 = on\n"
      "show_console = true\nnet_mode = join\nnet_name = Ada ; the = host\n"
      "net_code = ABCD-EFGH\nnet_delay = 10\ndeck_scale = true\nlanguage = de\n";
  TempFolder dir;
  ASSERT_TRUE(writeFile(dir / "launcher.ini", text));
  EXPECT_EQ(loadSettingsFrom(dir / "launcher.ini"), allChanged());
}

TEST(LoadSettings, CarriageReturnLineEndsReadTheSame) {
  const std::string text =
      "; settings\nelf = /x/SLES_246.80\nvolume = 20\nwindow = 800x600\nnet_name = Ada\n"
      "renderer = gpu\nfullscreen = off\n";
  std::string crlf;
  // Each '\n' becomes "\r\n" and every other byte is copied as is, so the two files differ only in
  // line ends.
  for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  TempFolder dir;
  ASSERT_TRUE(writeFile(dir / "lf.ini", text));
  ASSERT_TRUE(writeFile(dir / "crlf.ini", crlf));
  const LauncherSettings lf = loadSettingsFrom(dir / "lf.ini");
  // Comparing two loaded records rather than text means any difference in how line ends are
  // handled shows as a field mismatch.
  EXPECT_EQ(loadSettingsFrom(dir / "crlf.ini"), lf);
  // Equal records alone could both carry a stray '\r'. These checks pin the actual values, so the
  // number and the text must come back clean.
  EXPECT_EQ(lf.volume, 20);
  EXPECT_EQ(lf.net_name, "Ada");
}

// What a file gives is what saving it writes: loaded, saved and loaded again,
// the record stays the same.
TEST(LoadSettings, SavedAndLoadedAgainStaysTheSame) {
  struct Case {
    const char* name;
    std::string text;
  };
  // Each case is raw file text. Some texts hold carriage returns and odd bytes that the reader
  // turns into something else, so what counts is that the loaded record survives a save.
  const Case cases[] = {
      // Found by the fuzzer: a carriage return inside a text was kept when read
      // but written as a blank.
      {"carriage return inside a text", std::string("net_code=\xff\r\xff")},
      {"carriage returns as line ends only", "elf = /a\rb/SLES_246.80\rvolume = 20\r"},
      {"carriage return inside every text", "elf = a\r\rb\nnet_name = Ada\r Lovelace\r\nnet_code = \r\r\n"},
      {"blanks and odd bytes", "net_name = \v\fAda\x01\xff\t\n"},
  };
  TempFolder dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(writeFile(dir / "launcher.ini", c.text));
    const LauncherSettings loaded = loadSettingsFrom(dir / "launcher.ini");
    // The save overwrites the very file that was just read; the original text is not compared
    // again.
    ASSERT_TRUE(saveSettingsTo(dir / "launcher.ini", loaded));
    // The second load must equal the first. Whatever the reader made of the input must be written
    // in a form it reads back to the same record.
    EXPECT_EQ(loadSettingsFrom(dir / "launcher.ini"), loaded);
  }
}

TEST(LoadSettings, MissingOrUnreadableFileGivesDefaults) {
  TempFolder dir;
  // A folder named launcher.ini stands where the file would be; it must read as no file at all.
  fs::create_directory(dir / "launcher.ini");
  // LauncherSettings{} value-initializes to the defaults, the same record a default-constructed
  // one holds.
  EXPECT_EQ(loadSettingsFrom(dir / "missing.ini"), LauncherSettings{});
  EXPECT_EQ(loadSettingsFrom(dir / "launcher.ini"), LauncherSettings{});
}

// ---------------------------------------------------------------------------
// The file text

TEST(FormatSettingsFile, Defaults) {
  // The text is a header comment, then 26 keys in a fixed order. Enumerations are written as their
  // table word, booleans as true or false, and empty texts as nothing after "= ". These 27 lines
  // are what LineBreakInsideATextStaysOnItsLine counts.
  const std::string expected =
      "; Quillon launcher settings (written by QuillonLauncher.exe)\n"
      "elf = \n"
      "renderer = auto\n"
      "scale = 3\n"
      "fullscreen = false\n"
      "window = auto\n"
      "aspect = 4:3\n"
      "filter = sharp\n"
      "vsync = true\n"
      "framegen = true\n"
      "interlace = sharp\n"
      "hd_textures = true\n"
      "branding = true\n"
      "glyphs = auto\n"
      "audio = true\n"
      "volume = 50\n"
      "rumble = true\n"
      "steam_input = false\n"
      "mods = true\n"
      "fps60 = false\n"
      "show_console = false\n"
      "net_mode = off\n"
      "net_name = \n"
      "net_code = \n"
      "net_delay = 3\n"
      "deck_scale = false\n"
      "language = \n";
  // An exact string comparison, so a change in key order, spacing or header fails here.
  EXPECT_EQ(formatSettingsFile(LauncherSettings{}), expected);
}

TEST(FormatSettingsFile, ChangedValues) {
  const std::string text = formatSettingsFile(allChanged());
  // Each line is searched with a '\n' on both sides, so it only matches as a whole line. "\nvolume
  // = 0\n" cannot match inside "volume = 05" or at the tail of another key.
  for (const char* line : {"\nrenderer = cpu\n", "\nwindow = 1920x1080\n", "\naspect = native\n",
                           "\nfilter = nearest\n", "\ninterlace = tv\n", "\nglyphs = playstation\n",
                           "\nvolume = 0\n", "\nnet_mode = join\n", "\nnet_delay = 10\n",
                           "\nnet_name = Ada ; the = host\n", "\nvsync = false\n"}) {
    SCOPED_TRACE(line);
    // The whole formatted text is printed on failure, so the missing line can be found by eye.
    EXPECT_NE(text.find(line), std::string::npos) << text;
  }
}

// A page that left an index outside its table must not make saving read past
// the table; the file gets the table's default, which the next start reads back.
TEST(FormatSettingsFile, IndexOutsideItsTableWritesTheDefault) {
  LauncherSettings s;
  // The renderer table has 3 entries and the interlace table 2, so 3 and 2 are each one past the
  // end. Net mode 3 is likewise one past. Aspect -1 and glyphs INT32_MIN are below zero, and
  // filter 1000 is far past.
  s.renderer = 3;
  s.aspect = -1;
  s.filter = 1000;
  s.interlace = 2;
  s.glyphs = INT32_MIN;
  s.net_mode = 3;
  const std::string text = formatSettingsFile(s);
  // The result must equal the defaults' text. In the Defaults text, every enumerated default is
  // the first word of its table (auto, 4:3, sharp, sharp, auto, off).
  EXPECT_EQ(text, formatSettingsFile(LauncherSettings{}));
}

// A line break inside a text setting would end its line early and let the
// rest be read as another key. It is written as a blank instead.
TEST(FormatSettingsFile, LineBreakInsideATextStaysOnItsLine) {
  struct Case {
    const char* name;
    void (*edit)(LauncherSettings&);
    // edit sets a text containing line breaks; expectRead gives what loading the saved file must
    // produce.
    void (*expectRead)(LauncherSettings&);
  };
  const Case cases[] = {
      {"net_name smuggling a key",
       [](LauncherSettings& s) { s.net_name = "Ada\nelf = /evil/SLES_246.80\nvolume = 0"; },
       [](LauncherSettings& s) { s.net_name = "Ada elf = /evil/SLES_246.80 volume = 0"; }},
      {"elf with CR LF inside", [](LauncherSettings& s) { s.elf = "/games/a\r\nb/SLES_246.80"; },
       [](LauncherSettings& s) { s.elf = "/games/a  b/SLES_246.80"; }},
      {"net_code ending in a line break", [](LauncherSettings& s) { s.net_code = "ABCD-EFGH\n"; },
       [](LauncherSettings& s) { s.net_code = "ABCD-EFGH"; }},
  };
  TempFolder dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LauncherSettings written;
    c.edit(written);
    const std::string text = formatSettingsFile(written);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 27);  // the header and one line per key
    // No carriage return may survive either. A lone '\r' also splits lines elsewhere in this file.
    EXPECT_EQ(text.find('\r'), std::string::npos);

    ASSERT_TRUE(saveSettingsTo(dir / "launcher.ini", written));
    LauncherSettings expected;
    c.expectRead(expected);
    // Worked example: "a\r\nb" is written with two blanks, giving "a  b". A trailing '\n' becomes
    // a blank that the reader trims away. In the smuggling case, elf and volume stay at their
    // defaults, so no second key was read.
    EXPECT_EQ(loadSettingsFrom(dir / "launcher.ini"), expected);
  }
}

// ---------------------------------------------------------------------------
// Save and load

TEST(SaveSettings, RoundTrip) {
  struct Case {
    const char* name;
    LauncherSettings written;
  };
  const Case cases[] = {
      {"defaults", LauncherSettings{}},
      {"every field changed", allChanged()},
      {"texts with inner blanks and odd bytes",
       [] {
         LauncherSettings s;
         s.elf = "/media/disc copy/\xC3\xA9t\xC3\xA9/sles_246.80";
         // "#" and ";" start comments only at the beginning of a line. After "key = " they stay
         // part of the value.
         s.net_name = "# not a comment";
         s.net_code = "; nor this";
         return s;
       }()},
      {"largest window", [] {
         LauncherSettings s;
         s.window_auto = false;
         // INT32_MAX is the widest size that fits an int. ValueRules shows a width one step past
         // the int range being rejected, so this checks the upper edge is still read back.
         s.window_width = INT32_MAX;
         s.window_height = 224;
         return s;
       }()},
  };
  TempFolder dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = dir / "launcher.ini";
    ASSERT_TRUE(saveSettingsTo(file, c.written));
    // The bytes on disk must be exactly formatSettingsFile's text, with nothing added, dropped or
    // reordered by saving.
    EXPECT_EQ(readFile(file), formatSettingsFile(c.written));
    EXPECT_EQ(loadSettingsFrom(file), c.written);
  }
}

TEST(SaveSettings, TextsComeBackTrimmed) {
  LauncherSettings written;
  // Blanks at either end of a text are written out but trimmed by the reader, so these fields do
  // not round-trip exactly.
  written.net_name = "  Ada  ";
  written.elf = "\t/x/SLES_246.80 ";
  TempFolder dir;
  ASSERT_TRUE(saveSettingsTo(dir / "launcher.ini", written));
  const LauncherSettings read = loadSettingsFrom(dir / "launcher.ini");
  EXPECT_EQ(read.net_name, "Ada");
  EXPECT_EQ(read.elf, "/x/SLES_246.80");
}

TEST(SaveSettings, OldFileIsReplacedWholly) {
  TempFolder dir;
  const fs::path file = dir / "launcher.ini";
  // The old file is padded well past the length of the new text. Any leftover tail of old bytes
  // would then show in the comparison.
  ASSERT_TRUE(writeFile(file, "; mine\nunknown = 1\nvolume = 20\n" + std::string(5000, '#')));
  // A known mode is set first so the save can be checked to keep it.
  ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
  ASSERT_TRUE(saveSettingsTo(file, LauncherSettings{}));
  EXPECT_EQ(readFile(file), formatSettingsFile(LauncherSettings{}));
  // Same permissions as before, and nothing else left in the folder.
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  // The folder listing must hold only launcher.ini, so no temporary or backup file may remain
  // after the save.
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    names.insert(entry.path().filename().string());
  }
  EXPECT_EQ(names, std::set<std::string>{"launcher.ini"});
}

// launcher.ini holds the join code and the player's name: its owner's alone,
// and never wider than the umask allows.
TEST(SaveSettings, NewFileIsTheOwnersAlone) {
  struct Case {
    mode_t umask;
    mode_t expected;
  };
  // Umasks 027 and 022 both give 0600, so a looser umask never widens the file past its owner.
  // With 0277 the owner's write bit is also masked: 0600 & ~0277 = 0400.
  for (const Case& c : {Case{027, 0600}, Case{022, 0600}, Case{0277, 0400}}) {
    SCOPED_TRACE(c.umask);
    TempFolder dir;
    // The umask is process-wide. It is put back before the ASSERT below, so a failed save cannot
    // leave it changed for later tests.
    const mode_t old = ::umask(c.umask);
    const bool saved = saveSettingsTo(dir / "launcher.ini", LauncherSettings{});
    ::umask(old);
    ASSERT_TRUE(saved);
    struct stat st {};
    ASSERT_EQ(::stat((dir / "launcher.ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.expected);
  }
}

// A launcher.ini kept as a link (to a shared folder, say) stays a link.
TEST(SaveSettings, SymbolicLinkIsKept) {
  TempFolder dir;
  ASSERT_TRUE(writeFile(dir / "real" / "settings.ini", "volume = 20\n"));
  fs::create_directory(dir / "launcher");
  // The link is relative, from launcher/ up to ../real, and the save goes through the link's path.
  fs::create_symlink("../real/settings.ini", dir / "launcher" / "launcher.ini");
  ASSERT_TRUE(saveSettingsTo(dir / "launcher" / "launcher.ini", allChanged()));
  // The link itself must still be a link after saving, and the new text must land in the file it
  // points to.
  EXPECT_TRUE(fs::is_symlink(dir / "launcher" / "launcher.ini"));
  EXPECT_EQ(readFile(dir / "real" / "settings.ini"), formatSettingsFile(allChanged()));
}

// directory_iterator lists hidden entries too, skipping only "." and "..", so a leftover dot-named
// temporary file would show up here.
std::set<std::string> listFolder(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

TEST(SaveSettings, FolderAndFilePermissions) {
  struct Case {
    const char* name;
    mode_t folderMode;
    mode_t fileMode;  // 0: no launcher.ini yet
    bool saved;
  };
  // Each case sets the folder and file modes and says whether the save must report success.
  const Case cases[] = {
      // Nothing written, nothing created, failure returned.
      {"read-only folder, no launcher.ini", 0555, 0, false},
      {"read-only folder, read-only launcher.ini", 0555, 0444, false},
      {"read-only launcher.ini in a writable folder", 0777, 0444, false},
      // A launcher.ini we may write still gets written, even where no
      // temporary file can be made beside it.
      {"read-only folder, writable launcher.ini", 0555, 0666, true},
      {"writable folder and launcher.ini", 0777, 0666, true},
  };
  const std::string before = "volume = 20\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder dir;
    // TempFolder's own folder is opened to 0755 so the unprivileged save can reach the subfolder
    // inside it.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    const fs::path folder = dir / "launcher";
    const fs::path file = folder / "launcher.ini";
    fs::create_directory(folder);
    struct stat owner {};
    // The file is written and its mode set while the folder is still writable. The stat records
    // its owner for the checks after the save.
    if (c.fileMode != 0) {
      ASSERT_TRUE(writeFile(file, before));
      ASSERT_EQ(::chmod(file.c_str(), c.fileMode), 0);
      ASSERT_EQ(::stat(file.c_str(), &owner), 0);
    }
    // The folder mode comes last, since 0555 would have blocked creating the file above.
    ASSERT_EQ(::chmod(folder.c_str(), c.folderMode), 0);

    // The save runs through runUnprivileged, which hands back 1 for saved and 0 for refused. Any
    // other value is treated as the child failing, per the next line.
    const int result = runUnprivileged([&] { return saveSettingsTo(file, allChanged()) ? 1 : 0; });
    ASSERT_TRUE(result == 0 || result == 1) << "the unprivileged child failed: " << result;
    EXPECT_EQ(result == 1, c.saved);
    if (c.saved) {
      EXPECT_EQ(readFile(file), formatSettingsFile(allChanged()));
    } else if (c.fileMode != 0) {
      EXPECT_EQ(readFile(file), before);
    }
    struct stat after {};
    // The stat may find nothing when no file existed and none was made; the owner and mode checks
    // are then skipped.
    if (c.fileMode != 0 && ::stat(file.c_str(), &after) == 0) {
      EXPECT_EQ(after.st_uid, owner.st_uid);
      // A file of the saver's own loses what others could read; one of
      // another user (root's, here) keeps its mode.
      const mode_t expected =
          c.saved && owner.st_uid == ::geteuid() && ::geteuid() != 0 ? c.fileMode & 0600 : c.fileMode;
      EXPECT_EQ(after.st_mode & 07777, expected);
    }
    const std::set<std::string> expected =
        c.fileMode != 0 ? std::set<std::string>{"launcher.ini"} : std::set<std::string>{};
    // A folder that had no file must stay empty; otherwise only launcher.ini may be there. The
    // folder is then made writable again so its contents can be removed.
    EXPECT_EQ(listFolder(folder), expected);
    ::chmod(folder.c_str(), 0755);
  }
}

// Saving as root (a launcher once started with sudo) keeps the player's file
// the player's.
TEST(SaveSettings, OwnerIsKept) {
  // Only root can give a file to another user, so the test is skipped for anyone else.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to hand the file to another user";
  TempFolder dir;
  const fs::path file = dir / "launcher.ini";
  ASSERT_TRUE(writeFile(file, "volume = 20\n"));
  // The file is handed to uid and gid 65534, so a save by root can be checked to keep both.
  ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
  ASSERT_TRUE(saveSettingsTo(file, allChanged()));
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 65534u);
  EXPECT_EQ(st.st_gid, 65534u);
  EXPECT_EQ(readFile(file), formatSettingsFile(allChanged()));
}

// A write that fails half-way (here: the file-size limit, standing in for a
// full disk) must leave the old launcher.ini whole and no stray file behind.
TEST(SaveSettings, FailedWriteKeepsTheOldFile) {
  TempFolder dir;
  const fs::path file = dir / "launcher.ini";
  const std::string before = formatSettingsFile(allChanged());
  ASSERT_TRUE(writeFile(file, before));

  // The size limit applies to the whole process, so the save runs in a forked child and the test
  // process keeps its normal limits.
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    // 100 bytes is far less than the 27-line default text, so the save cannot finish writing.
    const struct rlimit limit = {100, 100};
    // Exit code 100 separates "limit not set" from the save's 0 or 1.
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(100);
    ::_exit(saveSettingsTo(file, LauncherSettings{}) ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  // The child must end through _exit, not be killed by a signal.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: reported as saved; 100: no limit";
  // The old text must survive byte for byte, and the listing below must show no half-written file
  // left beside it.
  EXPECT_EQ(readFile(file), before);
  EXPECT_EQ(listFolder(dir.path()), std::set<std::string>{"launcher.ini"});
}

TEST(SaveSettings, ImpossiblePlacesFailQuietly) {
  TempFolder dir;
  fs::create_directory(dir / "is_a_folder");
  ASSERT_TRUE(writeFile(dir / "plain_file", "x"));
  // The parent folder does not exist, so there is nowhere to create the file.
  EXPECT_FALSE(saveSettingsTo(dir / "missing" / "launcher.ini", LauncherSettings{}));
  // The target path is an existing folder. It must not be replaced, as the checks below confirm.
  EXPECT_FALSE(saveSettingsTo(dir / "is_a_folder", LauncherSettings{}));
  // The parent is a plain file, so the path cannot be a folder entry at all.
  EXPECT_FALSE(saveSettingsTo(dir / "plain_file" / "launcher.ini", LauncherSettings{}));
  EXPECT_TRUE(fs::is_directory(dir / "is_a_folder"));
  // After the three failures, the folder holds just what the test made.
  EXPECT_EQ(listFolder(dir.path()), (std::set<std::string>{"is_a_folder", "plain_file"}));
}

// ---------------------------------------------------------------------------
// Restore defaults

TEST(RestoreDefaultSettings, KeepsOnlyElf) {
  LauncherSettings s = allChanged();
  // restoreDefaultSettings changes the record in place. Every field goes back to its default
  // except elf, which keeps the game path.
  restoreDefaultSettings(s);
  LauncherSettings expected;
  expected.elf = allChanged().elf;
  EXPECT_EQ(s, expected);
  EXPECT_FALSE(s.deck_scale);
}

// ---------------------------------------------------------------------------
// Option tables: the labels are what the combo boxes show, spacing included.

TEST(OptionTables, ValuesAndLabels) {
  struct Case {
    const char* name;
    // A reference to each global table, so the check sees the tables the loader and formatter use.
    const OptionTable& table;
    std::vector<std::string> values;
    std::vector<std::string> labels;
  };
  // Value order fixes the index stored in the record. For example, aspect index 3 is "native",
  // which allChanged and ValueRules rely on. The two blanks in the net_mode labels are part of the
  // expected text.
  const Case cases[] = {
      {"renderer", kRendererOptions, {"auto", "gpu", "cpu"},
       {"Automatic (GPU when available)", "GPU", "CPU (exact reference, needs many cores)"}},
      {"aspect", kAspectOptions, {"4:3", "16:9", "stretch", "native"},
       {"4:3 (as on a TV)", "16:9", "Stretch to window", "Native (square pixels)"}},
      {"filter", kFilterOptions, {"sharp", "linear", "nearest"},
       {"Sharp (crisp, even pixels)", "Smooth (bilinear)", "Nearest (blocky)"}},
      {"interlace", kInterlaceOptions, {"sharp", "tv"}, {"Sharp", "Soft (TV blur)"}},
      {"glyphs", kGlyphsOptions, {"auto", "keyboard", "xbox", "playstation"},
       {"Follow the last device used", "Keyboard keys", "Xbox buttons", "PlayStation buttons"}},
      {"net_mode", kNetModeOptions, {"off", "host", "join"},
       {"Off", "Host  (you are player 1)", "Join  (you are player 2)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both containers are copied into vectors of std::string, so they compare with == whatever
    // element type the table holds.
    EXPECT_EQ(std::vector<std::string>(c.table.values.begin(), c.table.values.end()), c.values);
    EXPECT_EQ(std::vector<std::string>(c.table.labels.begin(), c.table.labels.end()), c.labels);
    // size() must agree with the number of values listed.
    EXPECT_EQ(c.table.size(), static_cast<int>(c.values.size()));
  }
}

}  // namespace
