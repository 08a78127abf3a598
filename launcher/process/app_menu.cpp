// The applications-menu entry: its text, where it and its icon go, and adding
// and removing them. The launcher folder may hold blanks, quotes, "$" or
// backslashes, so the program's path goes into Exec as one quoted argument
// (the desktop's own quoting, then the string escapes of an entry's values)
// and comes back out the same way when we look whose entry is installed.
#include "process/app_menu.h"

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "common/files.h"
#include "process/desktop.h"
#include "base/translate.h"

namespace launcher {

namespace {

constexpr size_t kMaxEntryBytes = 64 * 1024;  // an entry of ours is a few hundred bytes

// An entry's values are UTF-8 strings; control characters we refuse outright
// rather than trust every menu to read their escapes back.
bool fitsDesktopEntry(const std::string& text) {
  size_t i = 0;
  while (i < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7f) return false;
    int more = 0;
    if (c < 0x80) more = 0;
    else if ((c & 0xE0) == 0xC0 && c >= 0xC2) more = 1;
    else if ((c & 0xF0) == 0xE0) more = 2;
    else if ((c & 0xF8) == 0xF0 && c <= 0xF4) more = 3;
    else return false;
    if (i + more >= text.size()) return false;  // cut short
    for (int k = 1; k <= more; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    }
    // No overlong forms, no surrogates, nothing past U+10FFFF.
    const unsigned char second = static_cast<unsigned char>(more > 0 ? text[i + 1] : 0);
    if ((c == 0xE0 && second < 0xA0) || (c == 0xED && second >= 0xA0) || (c == 0xF0 && second < 0x90) ||
        (c == 0xF4 && second >= 0x90)) {
      return false;
    }
    i += 1 + more;
  }
  return true;
}

// A string value as an entry stores it: backslash and line breaks escaped.
std::string escapeValue(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";
    else if (c == '\t') out += "\\t";
    else if (c == '\r') out += "\\r";
    else out += c;
  }
  return out;
}

std::string unescapeValue(const std::string& value) {
  std::string out;
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '\\' || i + 1 == value.size()) {
      out += value[i];
      continue;
    }
    const char next = value[++i];
    if (next == 's') out += ' ';
    else if (next == 'n') out += '\n';
    else if (next == 't') out += '\t';
    else if (next == 'r') out += '\r';
    else if (next == '\\') out += '\\';
    else out += std::string{'\\', next};
  }
  return out;
}

std::string trimBlanks(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// The raw Exec value of the [Desktop Entry] group; false when there is none.
bool execValueOf(const std::string& entryText, std::string& value) {
  bool inMainGroup = false;
  size_t start = 0;
  while (start < entryText.size()) {
    size_t end = entryText.find('\n', start);
    if (end == std::string::npos) end = entryText.size();
    const std::string line = entryText.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line[0] == '[') {
      inMainGroup = trimBlanks(line) == "[Desktop Entry]";
      continue;
    }
    const size_t equals = line.find('=');
    if (!inMainGroup || equals == std::string::npos || trimBlanks(line.substr(0, equals)) != "Exec") continue;
    value = trimBlanks(line.substr(equals + 1));
    return true;
  }
  return false;
}

bool makeFolder(const fs::path& folder, std::string& error) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (!ec) return true;
  error = trf("Could not create %s: %s.", folder.c_str(), ec.message().c_str());
  return false;
}

bool removeFile(const fs::path& file, std::string& error) {
  std::error_code ec;
  fs::remove(file, ec);
  if (!ec) return true;
  error = trf("Could not remove %s: %s.", file.c_str(), ec.message().c_str());
  return false;
}

}  // namespace

bool appMenuPlaces(int iconSize, AppMenuPlaces& places, std::string& error) {
  // A relative XDG_DATA_HOME is to be ignored, as if it were not set.
  fs::path data;
  const char* xdg = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  if (xdg && xdg[0] == '/') data = xdg;
  else if (home && home[0] == '/') data = fs::path(home) / ".local" / "share";
  if (data.empty()) {
    error = tr("No home folder is known (HOME is not set), so there is no applications menu to add to.");

    return false;
  }
  const std::string size = std::to_string(iconSize) + "x" + std::to_string(iconSize);
  places.applications = data / "applications";
  places.entry = places.applications / kAppMenuEntryName;
  places.icon = data / "icons" / "hicolor" / size / "apps" / (std::string(kAppMenuIconName) + ".png");
  return true;
}

std::string desktopExecArgument(const std::string& argument) {
  std::string quoted = "\"";
  for (const char c : argument) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += std::string{'\\', c};
    else if (c == '%') quoted += "%%";
    else quoted += c;
  }
  quoted += '"';
  return escapeValue(quoted);
}

// The reverse, in the order a desktop reads it: string escapes, then "%%",
// then the quoting of the first argument.
bool desktopExecProgram(const std::string& execValue, std::string& program) {
  const std::string unescaped = unescapeValue(execValue);
  std::string text;
  for (size_t i = 0; i < unescaped.size(); ++i) {
    text += unescaped[i];
    if (unescaped[i] == '%' && i + 1 < unescaped.size() && unescaped[i + 1] == '%') ++i;
  }
  size_t i = text.find_first_not_of(" \t");
  if (i == std::string::npos) return false;
  std::string result;
  if (text[i] != '"') {
    result = text.substr(i, text.find_first_of(" \t", i) - i);
  } else {
    bool closed = false;
    for (++i; i < text.size(); ++i) {
      const char c = text[i];
      if (c == '"') {
        closed = true;
        break;
      }
      const bool escaped = c == '\\' && i + 1 < text.size() &&
                           (text[i + 1] == '"' || text[i + 1] == '`' || text[i + 1] == '$' || text[i + 1] == '\\');
      if (escaped) ++i;
      result += text[i];
    }
    if (!closed) return false;
  }
  if (result.empty()) return false;
  program = result;
  return true;
}

bool appMenuEntryText(const fs::path& program, std::string& text, std::string& error) {
  const std::string path = program.string();
  if (!program.is_absolute() || !fitsDesktopEntry(path)) {
    error = trf("The launcher's path cannot go into the applications menu: it must be UTF-8 text without control "
                "characters (%s).",
                path.c_str());
    return false;
  }
  // "%%" is the standard form of a percent sign in Exec, but GLib's menus look
  // for the program before they read it back, so they would drop the entry.
  if (path.find('%') != std::string::npos) {
    error = trf("The launcher's path holds a %% sign, which applications menus cannot start reliably: move the "
                "launcher folder to a path without one (%s).",
                path.c_str());
    return false;
  }
  text = "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=Quillon\n"
         "GenericName=Game launcher\n"
         "Comment=Build and play Hearthmoor from your own disc\n"
         "Exec=" + desktopExecArgument(path) + "\n"
         "Path=" + escapeValue(program.parent_path().string()) + "\n"
         "Icon=" + std::string(kAppMenuIconName) + "\n"
         "Terminal=false\n"
         "Categories=Game;\n";
  return true;
}

AppMenuEntry appMenuEntryFor(const AppMenuPlaces& places, const fs::path& program, std::string* otherProgram) {
  if (otherProgram) otherProgram->clear();
  const ReadResult read = readOutsideFile(places.entry, {.maxBytes = kMaxEntryBytes});
  // A data folder that is a file is as empty as a missing one.
  if (read.status == ReadStatus::kMissing || (read.status == ReadStatus::kFailed && read.error == ENOTDIR)) {
    return AppMenuEntry::kAbsent;
  }
  std::string exec;
  std::string started;
  if (!read.ok() || !execValueOf(read.bytes, exec) || !desktopExecProgram(exec, started)) {
    return AppMenuEntry::kOtherLauncher;
  }
  if (started == program.string()) return AppMenuEntry::kThisLauncher;
  if (otherProgram) *otherProgram = started;
  return AppMenuEntry::kOtherLauncher;
}

bool addToAppMenu(const AppMenuPlaces& places, const fs::path& program, const std::string& iconPng,
                  std::string& error) {
  std::string text;
  if (!appMenuEntryText(program, text, error)) return false;
  if (!makeFolder(places.icon.parent_path(), error) || !makeFolder(places.applications, error)) return false;
  std::error_code ec;
  const bool hadIcon = fs::exists(places.icon, ec);
  if (!replaceFileText(places.icon, iconPng)) {
    error = trf("Could not write %s.", places.icon.c_str());
    return false;
  }
  if (!replaceFileText(places.entry, text)) {
    error = trf("Could not write %s.", places.entry.c_str());
    if (!hadIcon) fs::remove(places.icon, ec);  // leave no icon without its entry
    return false;
  }
  return true;
}

// The entry goes first: once it is gone the menu shows nothing of ours, even
// when the icon then cannot be removed.
bool removeFromAppMenu(const AppMenuPlaces& places, std::string& error) {
  return removeFile(places.entry, error) && removeFile(places.icon, error);
}

void refreshAppMenuDatabase(const AppMenuPlaces& places) {
  if (!commandExists("update-desktop-database")) return;
  const std::string line = "update-desktop-database " + shellQuote(places.applications.string()) + " >/dev/null 2>&1 &";
  [[maybe_unused]] const int status = std::system(line.c_str());
}

}  // namespace launcher
