// shortcuts.vdf read, changed and written on files made by hand byte by byte
// (not by our writer), with entries of several kinds; the whole "Add to Steam"
// on real folder trees; and the refusal while a process named steam runs.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

#include "gtest/gtest.h"
#include "steam/shortcuts_vdf.h"
#include "steam/steam_shortcut.h"
#include "support/temp_folder.h"

using namespace launcher;

// Passed to posix_spawn in RefusesWhileSteamRuns so the copy named steam gets this process's
// environment.
extern char** environ;

namespace {

using testing_support::readFile;
using testing_support::TempFolder;
using testing_support::writeFile;

// ---------------------------------------------------------------------------
// The binary form, spelled out by hand

std::string str(const std::string& key, const std::string& value) {
  // Writes a string item as kind byte 0x01, the key, a NUL, the value and a NUL, so str("a", "b")
  // is the five bytes 01 'a' 00 'b' 00.
  return std::string(1, '\x01') + key + '\0' + value + '\0';
}
// Writes a 32-bit item as kind byte 0x02, the key and a NUL, then the value low byte first:
// 0x9A3C55E1 becomes E1 55 3C 9A.
std::string i32(const std::string& key, uint32_t v) {
  std::string out = std::string(1, '\x02') + key + '\0';
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
  return out;
}
// Same as i32 but with kind byte 0x07 and eight little-endian bytes.
std::string i64(const std::string& key, uint64_t v) {
  std::string out = std::string(1, '\x07') + key + '\0';
  for (int i = 0; i < 8; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
  return out;
}
// A nested item: kind byte 0x00, the key, a NUL, the children's bytes, then 0x08 to close it.
std::string node(const std::string& key, const std::string& children) {
  return std::string(1, '\0') + key + '\0' + children + '\x08';
}
// The extra 0x08 ends the whole document, so every file built here ends in two 0x08 bytes: one
// closing "shortcuts", one closing the document.
std::string shortcutsFile(const std::string& entries) { return node("shortcuts", entries) + '\x08'; }

// Two entries of other programs: one in the lower-case keys of older Steam
// versions with a 64-bit field and tags, one unquoted with options and hidden.
const std::string kOtherEntries =
    node("0", i32("appid", 0x9A3C55E1u) + str("appname", "Other Game") + str("exe", "\"/games/other/run.sh\"") +
                  str("StartDir", "\"/games/other/\"") + str("icon", "") + i32("LastPlayTime", 1700000000u) +
                  i64("SomeTime64", 0x0102030405060708ull) +
                  node("tags", str("0", "favorite") + str("1", "Co-op"))) +
    node("1", i32("appid", 0x80001234u) + str("AppName", "RetroArch") + str("Exe", "/usr/bin/retroarch") +
                  str("LaunchOptions", "-L core.so \"game.iso\"") + i32("IsHidden", 1) + node("tags", ""));
// The two foreign entries wrapped as a complete file; several tests compare against these exact
// bytes or cut them short.
const std::string kFile = shortcutsFile(kOtherEntries);

// Our shortcut with its program at <folder>/QuillonLauncher; each picture's bytes are a short text
// so the files written into the grid folder can be matched by content.
SteamShortcut ourShortcut(const fs::path& folder) {
  SteamShortcut s;
  s.program = folder / "QuillonLauncher";
  s.startFolder = folder;
  s.iconPng = "icon-png";
  s.portraitPng = "portrait-png";
  s.widePng = "wide-png";
  return s;
}

// Returns "<missing>" for an absent or non-string field, so a failed EXPECT_EQ prints a readable
// value instead of dereferencing null.
std::string stringField(const VdfItem& entry, const char* key) {
  const VdfItem* f = findVdfItem(entry, key);
  return f != nullptr && f->kind == VdfKind::kString ? f->value : "<missing>";
}

// ---------------------------------------------------------------------------
// Reader and writer

TEST(ShortcutsVdf, FilesWeAcceptWriteBackByteForByte) {
  struct Case { const char* name; std::string bytes; };
  // The last case puts 0x08, the end byte, inside fixed-width numbers: the reader must read those
  // by length, not stop at the byte.
  const Case cases[] = {
      {"empty list", shortcutsFile("")},
      {"two entries of several kinds", kFile},
      {"empty keys and texts", shortcutsFile(node("", str("", "") + i32("", 0)))},
      {"bytes above 0x7F and 0x08 inside numbers", shortcutsFile(node("0", str("AppName", "Caf\xC3\xA9") +
                                                                         i32("appid", 0x08080808u) +
                                                                         i64("t", 0x0800000000000008ull)))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    // The ASSERT below keeps writeVdf from being called on an empty optional.
    const auto document = parseVdf(c.bytes, error);
    ASSERT_TRUE(document.has_value()) << error;
    // Equality proves the reader keeps each item's kind, key spelling and order, with nothing
    // normalised.
    EXPECT_EQ(writeVdf(*document), c.bytes);
  }
}

TEST(ShortcutsVdf, ReadsKindsAndKeysAsWritten) {
  std::string error;
  const auto document = parseVdf(kFile, error);
  ASSERT_TRUE(document.has_value()) << error;
  // The single top item is "shortcuts"; its two children are the entries "0" and "1" of
  // kOtherEntries.
  ASSERT_EQ(document->items.size(), 1u);
  const VdfItem& root = document->items[0];
  ASSERT_EQ(root.children.size(), 2u);
  const VdfItem& first = root.children[0];
  // findVdfItem matches keys regardless of case, as the "APPID" lookup on the next line shows
  // again.
  EXPECT_EQ(stringField(first, "AppName"), "Other Game");  // found though written "appname"
  // Cast to uint32_t so the comparison with an unsigned literal whose high bit is set holds
  // whatever signedness vdfInt32Value returns.
  EXPECT_EQ(static_cast<uint32_t>(vdfInt32Value(*findVdfItem(first, "APPID"))), 0x9A3C55E1u);
  EXPECT_EQ(findVdfItem(first, "SomeTime64")->kind, VdfKind::kInt64);
  const VdfItem* tags = findVdfItem(first, "tags");
  ASSERT_NE(tags, nullptr);
  ASSERT_EQ(tags->children.size(), 2u);
  EXPECT_EQ(tags->children[1].value, "Co-op");
}

TEST(ShortcutsVdf, RefusesWhatItCannotReadWhole) {
  struct Case { const char* name; std::string bytes; };
  // Each pass wraps the previous bytes in another node "n"; with the "shortcuts" root the nesting
  // is 41 deep, which the reader must refuse.
  std::string deep = "";
  for (int i = 0; i < 40; ++i) deep = node("n", deep);
  // Literals holding NUL bytes need their length given: "\x03" "f\0" "abcd" is 1 + 2 + 4 = 7
  // bytes, and the wide-string case is 7 as well.
  const Case cases[] = {
      {"nothing", ""},
      {"last end byte missing", kFile.substr(0, kFile.size() - 1)},
      {"a float field (kind 3)", shortcutsFile(node("0", std::string("\x03" "f\0" "abcd", 7)))},
      {"a wide string (kind 5)", shortcutsFile(node("0", std::string("\x05" "w\0" "a\0\0\0", 7)))},
      {"bytes after the end", kFile + "x"},
      {"nodes nested 40 deep", shortcutsFile(deep)},
      {"text", "\"shortcuts\" { \"0\" { } }"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    EXPECT_FALSE(parseVdf(c.bytes, error).has_value());
    // A refusal must also say why: an empty error would fail here.
    EXPECT_FALSE(error.empty());
  }
  // Every cut of a good file is refused, whichever item it ends in.
  for (size_t size = 0; size < kFile.size(); ++size) {
    std::string error;
    // Every prefix from 0 up to one byte short of the whole is tried, so a cut inside any key,
    // value, number or end byte is covered.
    EXPECT_FALSE(parseVdf(kFile.substr(0, size), error).has_value()) << "cut at " << size;
  }
}

// The id is crc32 of the exe text followed by the name, with bit 31 set: 0x414FA339 | 0x80000000
// gives 0xC14FA339.
TEST(ShortcutsVdf, AppIdIsCrc32OfExeAndNameWithTheHighBit) {
  // crc32 of "The quick brown fox jumps over the lazy dog" is 0x414FA339.
  EXPECT_EQ(shortcutAppId("The quick brown fox ", "jumps over the lazy dog"), 0xC14FA339u);
  EXPECT_EQ(shortcutAppId("12345", "6789"), 0xCBF43926u);  // crc32("123456789"), high bit already set
}

// ---------------------------------------------------------------------------
// One user's file

TEST(AddToUserShortcuts, AddsOursAfterTheOthersKeepingTheirBytes) {
  TempFolder t;
  const fs::path file = t / "userdata/111/config/shortcuts.vdf";
  ASSERT_TRUE(writeFile(file, kFile));
  const SteamShortcut ours = ourShortcut(t / "Quillon");

  const SteamUserResult result = addToUserShortcuts(file, ours);
  ASSERT_TRUE(result.ok) << result.message;
  EXPECT_TRUE(result.added);
  const std::string now = readFile(file);
  // The old entries' bytes come first, unchanged; then ours; then the two ends.
  const std::string kept = kFile.substr(0, kFile.size() - 2);
  ASSERT_GT(now.size(), kFile.size());
  EXPECT_EQ(now.substr(0, kept.size()), kept);
  EXPECT_EQ(now.substr(now.size() - 2), std::string("\x08\x08"));
  // Before writing, the file as it was is kept beside it with ".bak" appended.
  EXPECT_EQ(readFile(fs::path(file.string() + ".bak")), kFile);

  std::string error;
  const auto document = parseVdf(now, error);
  ASSERT_TRUE(document.has_value()) << error;
  const VdfItem& root = document->items[0];
  // Ours takes key "2", the next number after the existing "0" and "1".
  ASSERT_EQ(root.children.size(), 3u);
  const VdfItem& entry = root.children[2];
  EXPECT_EQ(entry.key, "2");
  // The program path is stored inside double quotes, and StartDir likewise; the app id below is
  // computed over this quoted text.
  const std::string exe = "\"" + (t / "Quillon/QuillonLauncher").string() + "\"";
  EXPECT_EQ(stringField(entry, "AppName"), "Quillon");
  EXPECT_EQ(stringField(entry, "Exe"), exe);
  EXPECT_EQ(stringField(entry, "StartDir"), "\"" + (t / "Quillon").string() + "\"");
  const uint32_t appId = shortcutAppId(exe, "Quillon");
  EXPECT_EQ(static_cast<uint32_t>(vdfInt32Value(*findVdfItem(entry, "appid"))), appId);
  // The grid folder sits beside shortcuts.vdf; the pictures are <appid>p.png, <appid>.png and
  // <appid>_icon.png, and the icon field holds the icon's full path.
  const fs::path grid = t / "userdata/111/config/grid";
  EXPECT_EQ(stringField(entry, "icon"), (grid / (std::to_string(appId) + "_icon.png")).string());
  ASSERT_NE(findVdfItem(entry, "tags"), nullptr);
  // Tags is written as an empty node, not left out.
  EXPECT_EQ(findVdfItem(entry, "tags")->kind, VdfKind::kNode);
  EXPECT_EQ(readFile(grid / (std::to_string(appId) + "p.png")), "portrait-png");
  EXPECT_EQ(readFile(grid / (std::to_string(appId) + ".png")), "wide-png");
  EXPECT_EQ(readFile(grid / (std::to_string(appId) + "_icon.png")), "icon-png");

  // Twice: nothing added, not a byte changed, no temporary file left.
  const SteamUserResult again = addToUserShortcuts(file, ours);
  // A second run succeeds with added false, since our entry is found.
  EXPECT_TRUE(again.ok);
  EXPECT_FALSE(again.added);
  EXPECT_EQ(readFile(file), now);
  int files = 0;
  // Only regular files are counted, so the grid folder does not count; a temporary left from
  // writing would raise the count.
  for (const auto& e : fs::directory_iterator(file.parent_path())) files += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 2) << "shortcuts.vdf and its .bak only";
}

// The existing entry is named "My Quillon", so it must be recognised by its program path, whatever
// the key's case, the quotes, or "." and ".." in it.
TEST(AddToUserShortcuts, AnEntryOfOursInAnyFormIsKept) {
  TempFolder t;
  const SteamShortcut ours = ourShortcut(t / "Quillon");
  struct Case { const char* name; std::string exeKey; std::string exe; };
  const Case cases[] = {
      {"as we write it", "Exe", "\"" + (t / "Quillon/QuillonLauncher").string() + "\""},
      {"lower-case key, unquoted", "exe", (t / "Quillon/QuillonLauncher").string()},
      {"a path with . and ..", "EXE", "\"" + (t / "Quillon/./lib/../QuillonLauncher").string() + "\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own folder, named after it, so the files do not mix.
    const fs::path file = t / c.name / "shortcuts.vdf";
    const std::string bytes =
        shortcutsFile(kOtherEntries + node("2", str("AppName", "My Quillon") + str(c.exeKey, c.exe)));
    ASSERT_TRUE(writeFile(file, bytes));
    const SteamUserResult result = addToUserShortcuts(file, ours);
    EXPECT_TRUE(result.ok) << result.message;
    EXPECT_FALSE(result.added);
    EXPECT_EQ(readFile(file), bytes);
    // Nothing was written, so no backup is made either.
    EXPECT_FALSE(fs::exists(file.string() + ".bak"));
  }
}

TEST(AddToUserShortcuts, AUserWithoutAListGetsANewOne) {
  struct Case { const char* name; bool fileThere; };
  const Case cases[] = {{"no file, no config folder", false}, {"an empty file", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder t;
    const fs::path file = t / "userdata/222/config/shortcuts.vdf";
    // Only the user folder exists; in the first case the config folder must be created by
    // addToUserShortcuts.
    fs::create_directories(t / "userdata/222");
    if (c.fileThere) {
      ASSERT_TRUE(writeFile(file, ""));
    }
    const SteamUserResult result = addToUserShortcuts(file, ourShortcut(t.path()));
    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_TRUE(result.added);
    std::string error;
    const auto document = parseVdf(readFile(file), error);
    ASSERT_TRUE(document.has_value()) << error;
    ASSERT_EQ(document->items[0].key, "shortcuts");
    ASSERT_EQ(document->items[0].children.size(), 1u);
    // A new list numbers our entry "0".
    EXPECT_EQ(document->items[0].children[0].key, "0");
    EXPECT_EQ(fs::exists(file.string() + ".bak"), c.fileThere) << "the empty file is kept as the backup";
  }
}

TEST(AddToUserShortcuts, FilesWeCannotReadAreLeftUntouched) {
  struct Case { const char* name; std::string bytes; };
  // The unknown-kind literal is 1 + 6 + 4 = 11 bytes; the last two cases parse but have the wrong
  // top item or two of them.
  const Case cases[] = {
      {"cut short", kFile.substr(0, kFile.size() - 9)},
      {"an unknown kind", shortcutsFile(node("0", std::string("\x06" "color\0" "abcd", 11)))},
      {"garbage", "\xFF\xFE garbage \x01\x02"},
      {"not a shortcuts list", node("config", "") + '\x08'},
      {"two top lists", node("shortcuts", "") + node("shortcuts", "") + '\x08'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder t;
    const fs::path file = t / "shortcuts.vdf";
    ASSERT_TRUE(writeFile(file, c.bytes));
    const SteamUserResult result = addToUserShortcuts(file, ourShortcut(t.path()));
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.added);
    // The message names the file, so the user knows which list was left alone.
    EXPECT_NE(result.message.find(file.string()), std::string::npos) << result.message;
    EXPECT_EQ(readFile(file), c.bytes);
    int entries = 0;
    // Directories count here too, so a grid folder made before the refusal would fail the check.
    for (auto it = fs::directory_iterator(t.path()); it != fs::directory_iterator(); ++it) ++entries;
    EXPECT_EQ(entries, 1) << "no backup, picture or temporary file";
  }
}

// ---------------------------------------------------------------------------
// Every user of every Steam folder

TEST(AddToSteam, EveryUserOfEveryFolderOnceEvenThroughLinks) {
  TempFolder home;
  // Handing addToSteam an empty folder as the process folder means no process is found, so a Steam
  // running on the machine cannot change the result.
  TempFolder noProcesses;  // a process folder where nothing runs
  const fs::path native = home / ".local/share/Steam";
  const fs::path flatpak = home / ".var/app/com.valvesoftware.Steam/.local/share/Steam";
  ASSERT_TRUE(writeFile(native / "userdata/111/config/shortcuts.vdf", kFile));
  // This user has no config folder and still gets a new list.
  fs::create_directories(native / "userdata/222");  // a user without config yet
  // "anonymous" is not a number, so this folder is not a user; the check further down confirms no
  // list is made there.
  fs::create_directories(native / "userdata/anonymous/config");
  fs::create_directories(flatpak / "userdata/333/config");
  fs::create_directories(home / ".steam");
  // ~/.steam/steam leads to the native folder a second time; its users must be counted and changed
  // once.
  fs::create_directory_symlink(native, home / ".steam/steam");

  const SteamShortcut ours = ourShortcut(home / "Quillon");
  const AddToSteamResult result = addToSteam(steamFoldersIn(home.path()), ours, noProcesses.path());
  ASSERT_TRUE(result.ok) << result.message;
  // Users 111, 222 and 333: the link adds none.
  EXPECT_EQ(result.users.size(), 3u);
  for (const fs::path& file : {native / "userdata/111/config/shortcuts.vdf",
                               native / "userdata/222/config/shortcuts.vdf",
                               flatpak / "userdata/333/config/shortcuts.vdf"}) {
    SCOPED_TRACE(file.string());
    std::string error;
    const auto document = parseVdf(readFile(file), error);
    ASSERT_TRUE(document.has_value()) << error;
    int ourEntries = 0;
    for (const VdfItem& entry : document->items[0].children) {
      ourEntries += stringField(entry, "AppName") == "Quillon" ? 1 : 0;
    }
    // Exactly one entry of ours per list shows the native folder reached through the link was not
    // written twice.
    EXPECT_EQ(ourEntries, 1);
  }
  EXPECT_FALSE(fs::exists(native / "userdata/anonymous/config/shortcuts.vdf"));

  const AddToSteamResult again = addToSteam(steamFoldersIn(home.path()), ours, noProcesses.path());
  EXPECT_TRUE(again.ok);
  // The second run finds ours in every list and says so in this fixed text.
  EXPECT_EQ(again.message, "Quillon is in Steam already.");
}

// One user's list we cannot read: the others get ours, and the message says
// for how many and names the file left as it was.
TEST(AddToSteam, AListWeCannotReadStopsOnlyItsUser) {
  TempFolder home;
  TempFolder noProcesses;
  const fs::path steam = home / ".local/share/Steam";
  const fs::path bad = steam / "userdata/111/config/shortcuts.vdf";
  const fs::path good = steam / "userdata/222/config/shortcuts.vdf";
  // The first 40 bytes of a good file, which the reader refuses.
  const std::string cut = kFile.substr(0, 40);
  ASSERT_TRUE(writeFile(bad, cut));
  ASSERT_TRUE(writeFile(good, kFile));
  const AddToSteamResult result = addToSteam(steamFoldersIn(home.path()), ourShortcut(home.path()),
                                             noProcesses.path());
  EXPECT_FALSE(result.ok);
  EXPECT_NE(result.message.find("Quillon is in Steam for 1 of 2 Steam users."), std::string::npos) << result.message;
  EXPECT_NE(result.message.find(bad.string()), std::string::npos) << result.message;
  EXPECT_EQ(readFile(bad), cut);
  // The readable list still grew although the other user's failed.
  EXPECT_GT(readFile(good).size(), kFile.size());
}

// A list that is a symbolic link (a Steam folder kept elsewhere) stays a link;
// the file it points to gets ours.
TEST(AddToUserShortcuts, AListThatIsALinkStaysOne) {
  TempFolder t;
  const fs::path real = t / "elsewhere/shortcuts.vdf";
  const fs::path link = t / "config/shortcuts.vdf";
  ASSERT_TRUE(writeFile(real, kFile));
  fs::create_directories(link.parent_path());
  fs::create_symlink(real, link);
  // Called with the link's path, not the target's.
  const SteamUserResult result = addToUserShortcuts(link, ourShortcut(t.path()));
  ASSERT_TRUE(result.ok) << result.message;
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_GT(readFile(real).size(), kFile.size());
  // The backup sits beside the target, named after it, not beside the link.
  EXPECT_EQ(readFile(real.string() + ".bak"), kFile);
}

TEST(AddToSteam, NoSteamUserIsSaidSo) {
  TempFolder home;
  TempFolder noProcesses;
  // An empty home holds no Steam folder, hence no user.
  const AddToSteamResult result = addToSteam(steamFoldersIn(home.path()), ourShortcut(home.path()),
                                             noProcesses.path());
  EXPECT_FALSE(result.ok);
  EXPECT_NE(result.message.find("No Steam user"), std::string::npos) << result.message;
}

// Steam's quoted program field has no escape for a double quote: a launcher
// folder named with one is refused and no user's list is touched.
TEST(AddToSteam, ALauncherFolderWithADoubleQuoteIsRefused) {
  TempFolder home;
  TempFolder noProcesses;
  const fs::path file = home / ".local/share/Steam/userdata/111/config/shortcuts.vdf";
  ASSERT_TRUE(writeFile(file, kFile));
  const AddToSteamResult result =
      addToSteam(steamFoldersIn(home.path()), ourShortcut(home / "Quillon \"beta\""), noProcesses.path());
  EXPECT_FALSE(result.ok);
  EXPECT_NE(result.message.find("double quote"), std::string::npos) << result.message;
  // The refusal comes before any list is read for writing: the file is unchanged and has no
  // backup.
  EXPECT_EQ(readFile(file), kFile);
  EXPECT_FALSE(fs::exists(file.string() + ".bak"));
}

// A real process named steam (a copy of sleep) makes us refuse.
TEST(AddToSteam, RefusesWhileSteamRuns) {
  TempFolder t;
  const fs::path steam = t / "steam";
  // A copy of sleep named steam gives a process whose name is "steam" once executed.
  fs::copy_file("/bin/sleep", steam);
  // Gives the owner read, write and execute, so the copy can be run whatever permissions copy_file
  // set.
  fs::permissions(steam, fs::perms::owner_all);
  const fs::path file = t / "Steam/userdata/111/config/shortcuts.vdf";
  ASSERT_TRUE(writeFile(file, kFile));

  pid_t pid = 0;
  // Sleeping 30 seconds outlasts the test; the process is killed at the end.
  char* argv[] = {const_cast<char*>(steam.c_str()), const_cast<char*>("30"), nullptr};
  ASSERT_EQ(posix_spawn(&pid, steam.c_str(), nullptr, nullptr, argv, environ), 0);
  // The name shows once the program has been executed.
  const auto comm = "/proc/" + std::to_string(pid) + "/comm";
  // Waits at most 200 × 10 ms, two seconds, for /proc/<pid>/comm to show the new name.
  for (int i = 0; i < 200 && readFile(comm) != "steam\n"; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));

  EXPECT_TRUE(steamIsRunning());
  // Without the empty process folder the check sees the copy just started, as steamIsRunning did.
  const AddToSteamResult result = addToSteam({t / "Steam"}, ourShortcut(t.path()));
  EXPECT_FALSE(result.ok);
  EXPECT_NE(result.message.find("Steam is running"), std::string::npos) << result.message;
  // The refusal leaves the list as it was.
  EXPECT_EQ(readFile(file), kFile);

  ::kill(pid, SIGKILL);
  // waitpid reaps the killed child, so its /proc entry is gone before the check below.
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_FALSE(steamIsRunning()) << "only our copy was named steam";
}

}  // namespace
