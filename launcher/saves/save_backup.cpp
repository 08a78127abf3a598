// Backups of the memory cards: reading a card's content, copying it under a
// temporary name and renaming it into place, the record beside it, pruning
// and restoring. The cards are a few files of 8 MiB and a few hundred small
// ones, so a start with nothing changed reads them once (from the page cache,
// as a rule) and compares one digest per card with the newest backup's record.
#include "saves/save_backup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <sstream>

#include "base/io.h"
#include "base/translate.h"

namespace launcher {

namespace {

constexpr size_t kBufferBytes = 256 * 1024;
constexpr size_t kRecordMaxBytes = 64 * 1024;
constexpr const char* kPartialPrefix = ".partial-";
constexpr const char* kRestorePrefix = ".restoring-";

// ---------------------------------------------------------------------------
// Content digests
// ---------------------------------------------------------------------------
// A fast 64-bit digest, eight bytes a step. It tells changed cards from
// unchanged ones; nobody gains anything by forging it.
struct Digest {
  uint64_t h = 0x243F6A8885A308D3ull;
  void word(uint64_t w) {
    h ^= w;
    h *= 0x9E3779B97F4A7C15ull;
    h ^= h >> 29;
  }
  void bytes(const unsigned char* p, size_t n) {
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
      uint64_t w = 0;
      std::memcpy(&w, p + i, 8);
      word(w);
    }
    uint64_t tail = 0;
    std::memcpy(&tail, p + i, n - i);
    word(tail ^ (static_cast<uint64_t>(n - i) << 56));
  }
  void text(const std::string& s) {
    bytes(reinterpret_cast<const unsigned char*>(s.data()), s.size());
  }
};

std::string errnoText(int error) { return std::strerror(error); }

// The files of a card, by their path relative to it, in a fixed order; folders
// are walked, links and other kinds skipped. False with `error` when the
// folder cannot be listed.
bool listCardFiles(const fs::path& card, std::vector<fs::path>& files, std::string& error) {
  std::error_code ec;
  fs::recursive_directory_iterator it(card, fs::directory_options::none, ec);
  for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    std::error_code typeEc;
    if (it->is_regular_file(typeEc) && !it->is_symlink(typeEc)) files.push_back(it->path().lexically_relative(card));
  }
  if (ec) {
    error = trf("cannot list %s: %s", card.filename().c_str(), ec.message().c_str());
    return false;
  }
  std::sort(files.begin(), files.end());
  return true;
}

bool digestFile(const fs::path& file, Digest& digest, uint64_t& size, std::vector<unsigned char>& buffer,
                std::string& error) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    error = trf("cannot read %s: %s", file.filename().c_str(), errnoText(errno).c_str());
    return false;
  }
  size = 0;
  for (;;) {
    const ssize_t got = readRetrying(fd, buffer.data(), buffer.size());
    if (got < 0) {
      error = trf("cannot read %s: %s", file.filename().c_str(), errnoText(errno).c_str());
      ::close(fd);
      return false;
    }
    if (got == 0) break;
    digest.bytes(buffer.data(), static_cast<size_t>(got));
    size += static_cast<uint64_t>(got);
  }
  ::close(fd);
  digest.word(size);
  return true;
}

bool readCard(const fs::path& card, CardContent& content, std::vector<unsigned char>& buffer, std::string& error) {
  std::error_code ec;
  content = CardContent{};
  if (!fs::is_directory(card, ec)) return true;
  content.present = true;
  std::vector<fs::path> files;
  if (!listCardFiles(card, files, error)) return false;
  Digest digest;
  for (const fs::path& name : files) {
    digest.text(name.string());
    uint64_t size = 0;
    if (!digestFile(card / name, digest, size, buffer, error)) return false;
    content.bytes += size;
    ++content.files;
  }
  content.digest = digest.h;
  return true;
}

bool sameContent(const CardContent& a, const CardContent& b) {
  return a.present == b.present && a.digest == b.digest && a.bytes == b.bytes && a.files == b.files;
}

bool sameCards(const CardContent* a, const CardContent* b) {
  for (int i = 0; i < kCardCount; ++i) {
    if (!sameContent(a[i], b[i])) return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Writing
// ---------------------------------------------------------------------------
bool syncFolder(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

// Flushes everything written to the file system that holds `folder`: one call
// for a whole copy instead of one per file, which on an ordinary disk is the
// difference between a fraction of a second and several seconds for a few
// hundred save files. False with `error` when the flush fails (a full disk
// may only tell here).
bool flushFileSystemOf(const fs::path& folder, std::string& error) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 || ::syncfs(fd) != 0) {
    error = errnoText(errno);
    if (fd >= 0) ::close(fd);
    return false;
  }
  ::close(fd);
  return true;
}

// Copies one file; the caller flushes the copy as a whole. False with `error` on any failure.
bool copyFile(const fs::path& from, const fs::path& to, std::vector<unsigned char>& buffer, std::string& error) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (in < 0) {
    error = trf("cannot read %s: %s", from.filename().c_str(), errnoText(errno).c_str());
    return false;
  }
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (out < 0) {
    error = errnoText(errno);
    ::close(in);
    return false;
  }
  bool ok = true;
  for (;;) {
    const ssize_t got = readRetrying(in, buffer.data(), buffer.size());
    if (got < 0) {
      error = trf("cannot read %s: %s", from.filename().c_str(), errnoText(errno).c_str());
      ok = false;
      break;
    }
    if (got == 0) break;
    if (!writeAll(out, buffer.data(), static_cast<size_t>(got))) {
      error = errnoText(errno ? errno : ENOSPC);
      ok = false;
      break;
    }
  }
  if (::close(out) != 0 && ok) {
    error = errnoText(errno);
    ok = false;
  }
  ::close(in);
  return ok;
}

// Copies a card folder whole into `to` (which must not exist).
bool copyCard(const fs::path& card, const fs::path& to, std::vector<unsigned char>& buffer, std::string& error) {
  std::vector<fs::path> files;
  if (!listCardFiles(card, files, error)) return false;
  std::error_code ec;
  if (!fs::create_directory(to, ec)) {
    error = ec ? ec.message() : tr("the folder already exists");
    return false;
  }
  std::set<fs::path> folders;
  for (const fs::path& name : files) {
    const fs::path parent = name.parent_path();
    if (!parent.empty() && folders.insert(parent).second) {
      fs::create_directories(to / parent, ec);
      if (ec) {
        error = ec.message();
        return false;
      }
    }
    if (!copyFile(card / name, to / name, buffer, error)) return false;
  }
  return true;
}

bool writeRecord(const fs::path& file, const std::string& text, std::string& error) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = errnoText(errno);
    return false;
  }
  bool ok = writeAll(fd, text.data(), text.size());
  if (!ok) error = errnoText(errno ? errno : ENOSPC);
  if (::close(fd) != 0 && ok) {
    error = errnoText(errno);
    ok = false;
  }
  return ok;
}

std::string changedText(const CardContent* now, const BackupEntry* previous) {
  if (!previous) return N_("first backup");  // the record's word; the page translates it
  std::string text;
  for (int i = 0; i < kCardCount; ++i) {
    if (sameContent(now[i], previous->cards[i])) continue;
    if (!text.empty()) text += ", ";
    text += kCardNames[i];
  }
  return text.empty() ? "none" : text;
}

// A name for the new backup that no folder in the root has yet.
fs::path freeBackupFolder(const fs::path& root, std::time_t now) {
  const std::string base = backupFolderName(now);
  std::error_code ec;
  fs::path folder = root / base;
  for (int n = 2; fs::symlink_status(folder, ec).type() != fs::file_type::not_found; ++n) {
    folder = root / (base + "-" + std::to_string(n));
  }
  return folder;
}

// Writes the backup of `cards` under a temporary name and renames it into place.
BackupOutcome writeBackup(const fs::path& gameFolder, const fs::path& root, const BackupEntry& entry) {
  BackupOutcome outcome;
  std::error_code ec;
  fs::create_directories(root, ec);
  if (ec) {
    outcome.error = trf("cannot make %s: %s", root.filename().c_str(), ec.message().c_str());
    return outcome;
  }
  const fs::path partial = root / (kPartialPrefix + entry.name);
  fs::remove_all(partial, ec);
  if (!fs::create_directory(partial, ec)) {
    outcome.error = ec ? ec.message() : tr("cannot make the backup folder");
    return outcome;
  }
  std::vector<unsigned char> buffer(kBufferBytes);
  bool ok = true;
  for (int i = 0; i < kCardCount && ok; ++i) {
    if (entry.cards[i].present) ok = copyCard(gameFolder / kCardNames[i], partial / kCardNames[i], buffer, outcome.error);
  }
  if (ok) ok = writeRecord(partial / kBackupRecordName, formatBackupRecord(entry), outcome.error);
  if (ok) ok = flushFileSystemOf(partial, outcome.error);
  const fs::path folder = root / entry.name;
  if (ok && ::rename(partial.c_str(), folder.c_str()) != 0) {
    outcome.error = errnoText(errno);
    ok = false;
  }
  if (!ok) {
    fs::remove_all(partial, ec);
    return outcome;
  }
  syncFolder(root);
  outcome.kind = BackupOutcome::Kind::kMade;
  outcome.folder = folder;
  return outcome;
}

std::string localDay(int64_t time) {
  const std::time_t t = static_cast<std::time_t>(time);
  std::tm tm{};
  localtime_r(&t, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d", &tm);
  return text;
}

}  // namespace

// ---------------------------------------------------------------------------
// Texts and the record
// ---------------------------------------------------------------------------
const char* backupReasonText(BackupReason reason) {
  switch (reason) {
    // The record's words, kept in English in backup.ini; the page translates them.
    case BackupReason::kGameStart: return N_("game start");
    case BackupReason::kBuild: return N_("build");
    case BackupReason::kUpdate: return N_("update");
    case BackupReason::kRestore: return N_("before a restore");
    case BackupReason::kByHand: return N_("by hand");
  }
  return "";
}

std::string backupFolderName(std::time_t now) {
  std::tm tm{};
  localtime_r(&now, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d_%H-%M-%S", &tm);
  return text;
}

std::string backupFailureText(const std::string& reason) {
  return trf("Your saves could not be backed up: %s", reason.c_str());
}

std::string formatBackupRecord(const BackupEntry& entry) {
  std::string text = "time = " + std::to_string(entry.time) + "\n";
  text += "reason = " + entry.reason + "\n";
  text += "changed = " + entry.changed + "\n";
  for (int i = 0; i < kCardCount; ++i) {
    const CardContent& c = entry.cards[i];
    char line[160];
    std::snprintf(line, sizeof line, "%s = %d %" PRIu32 " %" PRIu64 " %016" PRIx64 "\n", kCardNames[i],
                  c.present ? 1 : 0, c.files, c.bytes, c.digest);
    text += line;
  }
  return text;
}

bool parseBackupRecord(const std::string& text, BackupEntry& entry) {
  std::map<std::string, std::string> values;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    auto trim = [](std::string s) {
      const size_t a = s.find_first_not_of(" \t\r");
      const size_t b = s.find_last_not_of(" \t\r");
      return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
    };
    values[trim(line.substr(0, eq))] = trim(line.substr(eq + 1));
  }
  if (!values.count("time")) return false;
  char* end = nullptr;
  errno = 0;
  const long long time = std::strtoll(values["time"].c_str(), &end, 10);
  if (errno != 0 || end == values["time"].c_str() || *end != '\0') return false;
  entry.time = time;
  entry.reason = values["reason"];
  entry.changed = values["changed"];
  for (int i = 0; i < kCardCount; ++i) {
    CardContent c;
    int present = 0;
    unsigned files = 0;
    unsigned long long bytes = 0, digest = 0;
    char rest = 0;
    const std::string& v = values[kCardNames[i]];
    if (std::sscanf(v.c_str(), "%d %u %llu %llx %c", &present, &files, &bytes, &digest, &rest) != 4) return false;
    if (present != 0 && present != 1) return false;
    c.present = present == 1;
    c.files = files;
    c.bytes = bytes;
    c.digest = digest;
    entry.cards[i] = c;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Reading, backing up, listing, pruning
// ---------------------------------------------------------------------------
std::optional<std::vector<CardContent>> readCardContents(const fs::path& gameFolder, std::string& error) {
  std::vector<unsigned char> buffer(kBufferBytes);
  std::vector<CardContent> cards(kCardCount);
  for (int i = 0; i < kCardCount; ++i) {
    if (!readCard(gameFolder / kCardNames[i], cards[i], buffer, error)) return std::nullopt;
  }
  return cards;
}

BackupOutcome backUpCards(const fs::path& gameFolder, const fs::path& backupsRoot, BackupReason reason,
                          std::time_t now) {
  BackupOutcome outcome;
  const std::optional<std::vector<CardContent>> cards = readCardContents(gameFolder, outcome.error);
  if (!cards) return outcome;
  if ((*cards)[0].files == 0 && (*cards)[1].files == 0) {
    outcome.kind = BackupOutcome::Kind::kNothingToSave;
    return outcome;
  }
  const std::vector<BackupEntry> backups = listBackups(backupsRoot);
  const BackupEntry* newest = backups.empty() ? nullptr : &backups.front();
  if (newest && newest->recordRead && sameCards(newest->cards, cards->data())) {
    outcome.kind = BackupOutcome::Kind::kUnchanged;
    outcome.folder = newest->folder;
    return outcome;
  }
  BackupEntry entry;
  entry.time = static_cast<int64_t>(now);
  entry.reason = backupReasonText(reason);
  entry.changed = changedText(cards->data(), newest);
  for (int i = 0; i < kCardCount; ++i) entry.cards[i] = (*cards)[i];
  entry.name = freeBackupFolder(backupsRoot, now).filename().string();
  outcome = writeBackup(gameFolder, backupsRoot, entry);
  if (!outcome.failed()) pruneBackups(backupsRoot, now, *cards);
  return outcome;
}

std::vector<BackupEntry> listBackups(const fs::path& backupsRoot) {
  std::vector<BackupEntry> entries;
  std::error_code ec;
  for (fs::directory_iterator it(backupsRoot, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const std::string name = it->path().filename().string();
    std::error_code typeEc;
    if (name.empty() || name[0] == '.' || !it->is_directory(typeEc) || it->is_symlink(typeEc)) continue;
    BackupEntry entry;
    entry.folder = it->path();
    entry.name = name;
    std::string text;
    const int fd = ::open((it->path() / kBackupRecordName).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) continue;  // not a backup of ours
    char buffer[4096];
    ssize_t got = 0;
    while (text.size() < kRecordMaxBytes && (got = readRetrying(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(got));
    ::close(fd);
    entry.recordRead = got == 0 && parseBackupRecord(text, entry);
    if (!entry.recordRead) {
      // A damaged record: the folder's time stands for when it was made, and
      // its content counts as unknown (a new backup is made beside it).
      struct stat st{};
      if (::stat(it->path().c_str(), &st) == 0) entry.time = st.st_mtime;
    }
    entries.push_back(std::move(entry));
  }
  std::sort(entries.begin(), entries.end(), [](const BackupEntry& a, const BackupEntry& b) {
    return a.time != b.time ? a.time > b.time : a.name > b.name;
  });
  return entries;
}

std::vector<size_t> backupsToPrune(const std::vector<BackupEntry>& entries, std::time_t now,
                                   const std::vector<CardContent>& current) {
  std::vector<bool> keep(entries.size(), false);
  std::set<std::string> days;
  const int64_t oldest = static_cast<int64_t>(now) - int64_t{kKeepDays} * 24 * 3600;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (i < static_cast<size_t>(kKeepNewest)) keep[i] = true;
    if (entries[i].time > oldest && days.insert(localDay(entries[i].time)).second) keep[i] = true;
  }
  // The cards as they are now (after a restore, an old backup's content)
  // keep one backup whatever its age.
  if (current.size() == kCardCount) {
    std::optional<size_t> newestOfCurrent;
    bool kept = false;
    for (size_t i = 0; i < entries.size(); ++i) {
      if (!entries[i].recordRead || !sameCards(entries[i].cards, current.data())) continue;
      if (!newestOfCurrent) newestOfCurrent = i;
      kept = kept || keep[i];
    }
    if (newestOfCurrent && !kept) keep[*newestOfCurrent] = true;
  }
  std::vector<size_t> prune;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (!keep[i]) prune.push_back(i);
  }
  return prune;
}

void pruneBackups(const fs::path& backupsRoot, std::time_t now, const std::vector<CardContent>& current) {
  const std::vector<BackupEntry> entries = listBackups(backupsRoot);
  for (size_t i : backupsToPrune(entries, now, current)) {
    // Renamed away first, so a removal cut short never leaves half a backup
    // that the list would show.
    const fs::path doomed = backupsRoot / (kPartialPrefix + entries[i].name + ".old");
    std::error_code ec;
    if (::rename(entries[i].folder.c_str(), doomed.c_str()) == 0) fs::remove_all(doomed, ec);
  }
}

// ---------------------------------------------------------------------------
// Restoring
// ---------------------------------------------------------------------------
std::string restoreBackup(const fs::path& gameFolder, const fs::path& backupsRoot, const BackupEntry& entry,
                          bool gameRunning, std::time_t now) {
  if (gameRunning) return tr("Close the game before restoring saves.");
  std::error_code ec;
  if (!fs::is_directory(entry.folder, ec)) return tr("That backup is gone.");
  const BackupOutcome before = backUpCards(gameFolder, backupsRoot, BackupReason::kRestore, now);
  if (before.failed()) return backupFailureText(before.error);

  std::vector<unsigned char> buffer(kBufferBytes);
  for (int i = 0; i < kCardCount; ++i) {
    const fs::path from = entry.folder / kCardNames[i];
    if (!fs::is_directory(from, ec)) continue;  // the backup had no such card: the one here stays
    const fs::path card = gameFolder / kCardNames[i];
    const fs::path incoming = gameFolder / (std::string(kRestorePrefix) + kCardNames[i]);
    fs::remove_all(incoming, ec);
    std::string error;
    if (!copyCard(from, incoming, buffer, error) || !flushFileSystemOf(incoming, error)) {
      fs::remove_all(incoming, ec);
      // TRANSLATORS: %1$s is a memory card's folder ("mc0"), %2$s why.
      return trf("Could not restore %s: %s", kCardNames[i], error.c_str());
    }
    // One rename swaps the whole card: the game sees the old card or the new one.
    const bool exists = fs::symlink_status(card, ec).type() != fs::file_type::not_found;
    const int swapped = exists ? ::renameat2(AT_FDCWD, incoming.c_str(), AT_FDCWD, card.c_str(), RENAME_EXCHANGE)
                               : ::rename(incoming.c_str(), card.c_str());
    if (swapped != 0) {
      const std::string reason = errnoText(errno);
      fs::remove_all(incoming, ec);
      return trf("Could not restore %s: %s", kCardNames[i], reason.c_str());

    }
    syncFolder(gameFolder);
    if (exists) fs::remove_all(incoming, ec);  // now the card as it was, which the backup above holds
  }
  std::string error;
  if (const auto cards = readCardContents(gameFolder, error)) pruneBackups(backupsRoot, now, *cards);
  return {};
}

}  // namespace launcher
