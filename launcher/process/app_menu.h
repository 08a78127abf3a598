// The launcher in the desktop's applications menu: a desktop entry and its icon
// in the player's XDG data folder ($XDG_DATA_HOME, else ~/.local/share), the
// entry starting the launcher program where it lies. Plain file work, no UI;
// failures come back as a text for the page to show.
#pragma once

#include <filesystem>
#include <string>

namespace launcher {

namespace fs = std::filesystem;

// The entry's and the icon's names; stable, so a second add replaces the first.
inline constexpr const char* kAppMenuEntryName = "quillon-launcher.desktop";
inline constexpr const char* kAppMenuIconName = "quillon-launcher";  // the entry's Icon= (a theme name)

struct AppMenuPlaces {
  fs::path applications;  // <data>/applications
  fs::path entry;         // <data>/applications/quillon-launcher.desktop
  fs::path icon;          // <data>/icons/hicolor/<n>x<n>/apps/quillon-launcher.png
};

// The places for an icon of iconSize x iconSize pixels, from XDG_DATA_HOME when
// it is an absolute path, else from HOME. False, with the reason in `error`,
// when neither gives a folder.
bool appMenuPlaces(int iconSize, AppMenuPlaces& places, std::string& error);

// One argument of an Exec line: double-quoted with ", `, $ and \ escaped, "%"
// doubled, then escaped as a desktop-entry string value (\ doubled).
std::string desktopExecArgument(const std::string& argument);

// The program (first argument) of a raw Exec value as a desktop would run it;
// false when the value holds no program or an unterminated quote.
bool desktopExecProgram(const std::string& execValue, std::string& program);

// The desktop entry's whole text for the launcher program at `program`; false
// with the reason when the path cannot go into a desktop entry (it must be
// UTF-8 text without control characters or "%").
bool appMenuEntryText(const fs::path& program, std::string& text, std::string& error);

enum class AppMenuEntry {
  kAbsent,         // no entry of ours
  kThisLauncher,   // the entry starts `program`
  kOtherLauncher,  // an entry of ours starts another copy (or cannot be read)
};

// What the applications folder holds now; `otherProgram` gets the program of
// an entry that starts another copy (empty when it cannot be told).
AppMenuEntry appMenuEntryFor(const AppMenuPlaces& places, const fs::path& program, std::string* otherProgram = nullptr);

// Writes the icon (PNG bytes) and then the entry, each through a temporary
// file renamed into place, so a failure leaves the old files whole. False with
// a message for the player.
bool addToAppMenu(const AppMenuPlaces& places, const fs::path& program, const std::string& iconPng,
                  std::string& error);

// Removes the entry and the icon, nothing else; a missing one is no error.
bool removeFromAppMenu(const AppMenuPlaces& places, std::string& error);

// Runs update-desktop-database on the applications folder in the background
// when it is installed; menus that read its cache then see the change. Never needed.
void refreshAppMenuDatabase(const AppMenuPlaces& places);

}  // namespace launcher
