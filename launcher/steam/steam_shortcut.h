// Adding the launcher to Steam as a non-Steam game: for every Steam user found
// in the Steam folders, our entry goes into userdata/<user>/config/shortcuts.vdf
// (every other byte of the file kept), and its pictures into config/grid/. We
// refuse while Steam runs, since Steam writes its own copy of the file on exit.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "steam/shortcuts_vdf.h"

namespace launcher {

namespace fs = std::filesystem;

// What our entry says and the pictures that go with it (PNG bytes; an empty
// picture is not written).
struct SteamShortcut {
  std::string appName = "Quillon";
  fs::path program;      // the launcher program, absolute
  fs::path startFolder;  // the launcher folder
  std::string iconPng;      // config/grid/<appid>_icon.png, named by the entry's icon
  std::string portraitPng;  // config/grid/<appid>p.png, 600 x 900
  std::string widePng;      // config/grid/<appid>.png, 920 x 430
};

// The Steam folders we look in, for this home folder: ~/.steam/steam,
// ~/.local/share/Steam and the Flatpak one.
std::vector<fs::path> steamFoldersIn(const fs::path& home);

// The shortcuts.vdf of every Steam user (the numeric folders of userdata) in
// these Steam folders, each once even where the folders are links to one another.
std::vector<fs::path> steamUserShortcutFiles(const std::vector<fs::path>& steamFolders);

// A process of this user whose name (comm) is "steam" or "steamwebhelper", or
// whose program is named "steam", in the process folder `proc` (/proc).
bool steamIsRunning(const fs::path& proc = "/proc");

// The application id Steam gives a non-Steam game: crc32(exe + name) with the
// high bit set, where exe is the Exe field as stored (quoted).
uint32_t shortcutAppId(const std::string& exeField, const std::string& appName);

// "\"/path\"": how Steam stores the Exe and StartDir fields.
std::string quotedPath(const fs::path& path);

// Adds our entry to a parsed file (one node "shortcuts"), after the last one
// with the next free index; its icon is <appid>_icon.png in `gridFolder`. False,
// with the document as it was, when an entry whose Exe names our program is
// there already. The appid of our entry (new or found) goes to `appId`.
bool addShortcut(VdfDocument& document, const SteamShortcut& shortcut, const fs::path& gridFolder,
                 uint32_t& appId);

// A document that can hold shortcuts: one node "shortcuts" and nothing else;
// `error` says why not.
bool isShortcutsDocument(const VdfDocument& document, std::string& error);

struct SteamUserResult {
  fs::path file;        // the user's shortcuts.vdf
  bool ok = false;      // ours is in the file now
  bool added = false;   // we added it this time (false: it was there)
  std::string message;  // why not, when !ok
};

struct AddToSteamResult {
  bool ok = false;       // every user has ours now
  std::string message;   // one line for the player
  std::vector<SteamUserResult> users;
};

// The whole action: refuses while Steam runs (looked for in `proc`), otherwise
// updates each user's file and pictures.
AddToSteamResult addToSteam(const std::vector<fs::path>& steamFolders, const SteamShortcut& shortcut,
                            const fs::path& proc = "/proc");

// One user's file: read (bounded), add ours, write through a temporary file in
// the same folder with the old file kept as shortcuts.vdf.bak; a file missing
// is made new. A file we cannot read whole is left untouched.
SteamUserResult addToUserShortcuts(const fs::path& file, const SteamShortcut& shortcut);

}  // namespace launcher
