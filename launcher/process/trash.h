// Moving a file or folder to the desktop's trash, as file managers do, so the
// player can restore it: the home trash ($XDG_DATA_HOME/Trash, else
// ~/.local/share/Trash) when the item lies on the same file system, else the
// trash at the top of the item's own file system (.Trash/<uid> when the
// administrator made one, else .Trash-<uid>). Nothing is ever deleted.
#pragma once

#include <filesystem>
#include <string>

namespace launcher {

// The home trash's folder for `dataHome` (the XDG data folder), holding
// files/ and info/.
std::filesystem::path homeTrashFolder(const std::filesystem::path& dataHome);

// The XDG data folder: $XDG_DATA_HOME when absolute, else $HOME/.local/share;
// empty when neither is known.
std::filesystem::path xdgDataHome();

// Moves `item` into the trash of `dataHome` (or of its own file system),
// with a .trashinfo that names where it was and when. False with `error`
// when no trash can take it; the item then stays where it was.
bool moveToTrash(const std::filesystem::path& item, const std::filesystem::path& dataHome, std::string& error);

}  // namespace launcher
