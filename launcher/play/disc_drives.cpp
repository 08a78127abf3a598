// The optical drives from /dev, /sys and udev's by-label links. Every file
// system call takes an error code, and the one file we read (the size in
// sysfs) goes through the outside-file reader: a missing or odd entry makes a
// field unknown, never an exception. The devices themselves are never opened.
#include "play/disc_drives.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "common/files.h"
#include "base/translate.h"

namespace launcher {

namespace fs = std::filesystem;

namespace {

// "sr" and digits only; `digits` gets the number's digits.
bool driveName(const std::string& name, std::string& digits) {
  if (name.size() < 3 || !name.starts_with("sr")) return false;
  digits = name.substr(2);
  return std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// By number, without turning the digits into an integer that could overflow:
// fewer significant digits is smaller, then digit by digit.
bool numberBefore(const std::string& a, const std::string& b) {
  const std::string x = a.substr(std::min(a.find_first_not_of('0'), a.size()));
  const std::string y = b.substr(std::min(b.find_first_not_of('0'), b.size()));
  if (x.size() != y.size()) return x.size() < y.size();
  if (x != y) return x < y;
  return a < b;  // "sr01" and "sr1": one order whatever the folder's
}

// The size sysfs gives the block device, in 512-byte sectors: above 0 with a
// disc in, 0 without. False when it cannot be read or is no number.
bool readSectorCount(const fs::path& file, unsigned long long& sectors) {
  ReadRules rules;
  rules.maxBytes = 64;
  const ReadResult read = readOutsideFile(file, rules);
  if (!read.ok()) return false;
  std::string text = read.bytes;
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  if (text.empty() || text.size() > 19) return false;  // 19 digits always fit
  sectors = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    sectors = sectors * 10 + static_cast<unsigned long long>(c - '0');
  }
  return true;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The names in by-label, sorted, so that a drive with two labels always shows
// the same one.
std::vector<fs::path> labelLinks(const fs::path& folder) {
  std::vector<fs::path> links;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::error_code typeEc;
    if (it->is_symlink(typeEc)) links.push_back(it->path());
  }
  std::sort(links.begin(), links.end());
  return links;
}

// Gives each drive the label of the first link that leads to it. canonical()
// follows the links with stat calls only; it opens nothing.
void findLabels(const fs::path& devRoot, std::vector<DiscDrive>& drives) {
  const std::vector<fs::path> links = labelLinks(devRoot / "disk" / "by-label");
  if (links.empty()) return;  // no udev (a container): no labels
  std::vector<fs::path> targets;
  for (const DiscDrive& drive : drives) {
    std::error_code ec;
    fs::path target = fs::canonical(drive.device, ec);
    targets.push_back(ec ? fs::path() : std::move(target));
  }
  for (const fs::path& link : links) {
    std::error_code ec;
    const fs::path target = fs::canonical(link, ec);
    if (ec) continue;  // a dangling link
    for (size_t i = 0; i < drives.size(); ++i) {
      if (!targets[i].empty() && targets[i] == target && drives[i].label.empty()) {
        drives[i].label = unescapeUdevName(link.filename().string());
      }
    }
  }
}

}  // namespace

std::string unescapeUdevName(const std::string& name) {
  std::string out;
  out.reserve(name.size());
  for (size_t i = 0; i < name.size(); ++i) {
    if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x') {
      const int high = hexValue(name[i + 2]);
      const int low = hexValue(name[i + 3]);
      const int value = (high < 0 || low < 0) ? -1 : high * 16 + low;
      if (value > 0) {
        out += static_cast<char>(value);
        i += 3;
        continue;
      }
    }
    out += name[i];
  }
  return out;
}

std::vector<DiscDrive> listDiscDrives(const fs::path& devRoot, const fs::path& sysRoot) {
  std::vector<std::pair<std::string, DiscDrive>> found;  // the number's digits, the drive
  std::error_code ec;
  fs::directory_iterator it(devRoot, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::string digits;
    const std::string name = it->path().filename().string();
    std::error_code typeEc;
    if (!driveName(name, digits) || it->is_directory(typeEc)) continue;
    DiscDrive drive;
    drive.device = it->path();
    drive.name = name;
    unsigned long long sectors = 0;
    drive.hasDisc = readSectorCount(sysRoot / "block" / name / "size", sectors) && sectors > 0;
    found.emplace_back(std::move(digits), std::move(drive));
  }
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return numberBefore(a.first, b.first); });
  std::vector<DiscDrive> drives;
  for (auto& entry : found) drives.push_back(std::move(entry.second));
  findLabels(devRoot, drives);
  // udev makes a by-label link only for a medium it has read: a label says a
  // disc is in even where sysfs cannot be read.
  for (DiscDrive& drive : drives) drive.hasDisc = drive.hasDisc || !drive.label.empty();
  return drives;
}

std::string discDriveLabel(const DiscDrive& drive) {
  // TRANSLATORS: %1$s is the drive's device name ("sr0"), %2$s its disc's label.
  if (!drive.label.empty()) return trf("Disc drive %s: %s", drive.name.c_str(), drive.label.c_str());
  return drive.hasDisc ? trf("Disc drive %s: disc in", drive.name.c_str())
                       : trf("Disc drive %s: no disc", drive.name.c_str());

}

}  // namespace launcher
