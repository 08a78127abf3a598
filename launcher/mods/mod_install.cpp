// Installing mods from an archive: finding the mod's root in what was
// unpacked, placing it, and the worker that does both off the frame loop.
#include "mods/mod_install.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <random>
#include <set>
#include <system_error>
#include <thread>

#include "common/frame_wake.h"
#include "mods/mod_ini.h"
#include "process/trash.h"
#include "base/translate.h"

namespace launcher {

namespace fs = std::filesystem;

namespace {

// Staging folders carry this prefix, then the process id and a random number; removeStaleInstalls
// deletes any folder that starts with it.
constexpr const char* kStagingPrefix = ".installing-";
constexpr const char* kNoModMessage =
    N_("This archive holds no mod. A mod archive holds a folder with a mod.ini, or a folder with files/ (disc files "
       "to replace) or textures/ in it, or files/ and textures/ at its top.");

// "a/b/mod.ini" gives "a/b". A path with no slash is at the archive's top and gives the empty
// string, which stands for the top in a ModRoot.
std::string parentOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string lastPart(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The empty folder is the top, so it holds every path. The '/' check stops a name prefix from
// counting: "a/bc" is not inside "a/b", while "a/b/c" is.
bool isInside(const std::string& path, const std::string& folder) {
  return folder.empty() || (path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == '/');
}

// A folder name the catalogue lists: no leading "." or "_", not empty.
std::string listedName(std::string name) {
  // Leading dots and underscores are stripped, so "._Foo" becomes "Foo". A name made only of those
  // characters, or an empty one, becomes "mod".
  const size_t start = name.find_first_not_of("._");
  name = start == std::string::npos ? std::string() : name.substr(start);
  return name.empty() ? std::string("mod") : name;
}

}  // namespace

// ---------------------------------------------------------------------------
// Roots

bool findModRoots(const std::vector<std::string>& files, const std::vector<std::string>& folders,
                  const std::string& stem, std::vector<ModRoot>& roots, std::string& error) {
  // Candidates are the parents of every mod.ini. A candidate inside another is dropped, so
  // subfolders with their own mod.ini do not become separate mods. A mod.ini at the top gives the
  // candidate "", which contains all the others and so is the only one left.
  roots.clear();
  std::set<std::string> candidates;
  for (const std::string& f : files) {
    if (lastPart(f) == "mod.ini") candidates.insert(parentOf(f));
  }
  std::vector<std::string> paths;
  for (const std::string& c : candidates) {
    const bool nested = std::any_of(candidates.begin(), candidates.end(),
                                    [&](const std::string& other) { return other != c && isInside(c, other); });
    if (!nested) paths.push_back(c);
  }
  if (paths.empty()) {
    // Reached only when no mod.ini exists. Each entry's first path part is collected: from files
    // only when they have a slash, from folders always.
    std::set<std::string> top;  // the top's folders, named or implied by a deeper entry
    bool topFiles = false;
    for (const std::vector<std::string>* list : {&files, &folders}) {
      for (const std::string& p : *list) {
        const size_t slash = p.find('/');
        if (slash != std::string::npos || list == &folders) top.insert(p.substr(0, slash));
        else topFiles = true;
      }
    }
    (void)topFiles;  // loose files beside one folder (a readme) are left out
    // files/ or textures/ at the top makes the top the root. Otherwise exactly one top folder is
    // taken as the root, and two or more give no root.
    if (top.count("files") || top.count("textures")) paths.push_back("");
    else if (top.size() == 1) paths.push_back(*top.begin());
  }
  if (paths.empty()) {
    error = tr(kNoModMessage);
    return false;
  }
  // Names are made unique within this archive only: roots "x/Mod" and "y/Mod" get "Mod" and "Mod
  // (2)". A root at the top is named after the archive's stem, and clashes with installed folders
  // are settled by placeModRoots.
  std::set<std::string> used;
  for (const std::string& p : paths) {
    std::string name = listedName(p.empty() ? stem : lastPart(p));
    std::string unique = name;
    for (int n = 2; used.count(unique); ++n) unique = name + " (" + std::to_string(n) + ")";
    used.insert(unique);
    roots.push_back({p, unique});
  }
  return true;
}

// ---------------------------------------------------------------------------
// Placing

std::string freeModFolderName(const fs::path& modsFolder, const std::string& name) {
  std::error_code ec;
  std::string candidate = name;
  // symlink_status does not follow links, so a dangling link or any other entry with the name
  // counts as taken. With "Mod" and "Mod (2)" present, the result is "Mod (3)".
  for (int n = 2; fs::symlink_status(modsFolder / candidate, ec).type() != fs::file_type::not_found; ++n) {
    candidate = name + " (" + std::to_string(n) + ")";
  }
  return candidate;
}

namespace {

// The keys of the old mod.ini the player sets on the Mods page, as they are.
void carryChoices(const fs::path& oldFolder, const fs::path& newFolder) {
  // Keys missing from the old mod.ini leave the new one's values as they are. A failed write is
  // ignored, and the new mod keeps its own values.
  const IniMap old = readModIni(oldFolder / "mod.ini");
  for (const char* key : {"enabled", "priority"}) {
    const auto it = old.find(key);
    if (it != old.end()) setIniValue(newFolder / "mod.ini", key, it->second);
  }
}

// The choices are copied into the staged mod before anything moves. The old folder is renamed
// aside rather than removed, so if the new one cannot be moved in, the old one is renamed back;
// the aside copy is removed only after both renames. The aside name starts with ".replaced-",
// which removeStaleInstalls clears.
bool placeReplacing(const fs::path& modsFolder, const fs::path& from, const std::string& name, std::string& error) {
  const fs::path target = modsFolder / name;
  carryChoices(target, from);
  const fs::path aside = modsFolder / (std::string(".replaced-") + std::to_string(::getpid()) + "-" + name);
  std::error_code ec;
  fs::rename(target, aside, ec);
  if (ec) {
    error = trf("The installed %s could not be moved aside: %s.", name.c_str(), ec.message().c_str());
    return false;
  }
  fs::rename(from, target, ec);
  if (ec) {
    std::error_code back;
    fs::rename(aside, target, back);  // the old mod stays as it was
    error = trf("The new %s could not be put in place: %s.", name.c_str(), ec.message().c_str());
    return false;
  }
  fs::remove_all(aside, ec);
  return true;
}

}  // namespace

bool placeModRoots(const fs::path& modsFolder, const fs::path& staging, const std::vector<ModRoot>& roots,
                   ExistingModChoice choice, std::vector<std::string>& placed, std::string& error) {
  placed.clear();
  // Cancel places nothing and is not an error; placed stays empty.
  if (choice == ExistingModChoice::Cancel) return true;
  // Roots are placed in order, and the first failure returns false. Roots already moved stay in
  // the mods folder and are listed in placed.
  for (const ModRoot& root : roots) {
    // A root at the archive's top is the staging folder itself, renamed whole.
    const fs::path from = root.inArchive.empty() ? staging : staging / root.inArchive;
    std::error_code ec;
    const bool exists = fs::symlink_status(modsFolder / root.folderName, ec).type() != fs::file_type::not_found;
    if (exists && choice == ExistingModChoice::Replace) {
      if (!placeReplacing(modsFolder, from, root.folderName, error)) return false;
      placed.push_back(root.folderName);
      continue;
    }
    // KeepBoth with a clash takes a free "Name (n)". A root with no clash keeps its name, whatever
    // the choice.
    const std::string name = exists ? freeModFolderName(modsFolder, root.folderName) : root.folderName;
    fs::rename(from, modsFolder / name, ec);
    if (ec) {
      error = trf("%s could not be put in the mods folder: %s.", name.c_str(), ec.message().c_str());
      return false;
    }
    placed.push_back(name);
  }
  return true;
}

bool removeModToTrash(const ModInfo& mod, const fs::path& dataHome, std::string& message) {
  std::string error;
  if (!moveToTrash(mod.path, dataHome, error)) {
    message = trf("Could not remove %s: %s", mod.name.c_str(), error.c_str());
    return false;
  }
  message = trf("Moved %s to the trash; restore it from there to get it back.", mod.name.c_str());
  return true;
}

void removeStaleInstalls(const fs::path& modsFolder) {
  std::error_code ec;
  for (fs::directory_iterator it(modsFolder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.starts_with(kStagingPrefix) || name.starts_with(".replaced-")) {
      std::error_code rm;
      fs::remove_all(it->path(), rm);
    }
  }
}

// ---------------------------------------------------------------------------
// The worker

// Shared between the worker and the frame loop: `progress` by its own rules
// (mod_archive.h), everything else under `mutex`.
struct ModInstallWork {
  // The answer is set to Cancel before the join so that a worker blocked in askExisting wakes and
  // reaches its end. Without it, the join would wait forever on a question nobody answers.
  ~ModInstallWork() {
    progress.cancel = true;
    {
      std::lock_guard<std::mutex> lock(mutex);
      answered = true;
      answer = ExistingModChoice::Cancel;
    }
    asked.notify_all();
    if (worker.joinable()) worker.join();
  }

  ArchiveProgress progress;
  std::thread worker;
  // Taken when the work is made; modInstallView reports slow once 400 ms have passed since then.
  std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
  std::string archiveName;

  std::mutex mutex;
  std::condition_variable asked;
  ModInstallPhase phase = ModInstallPhase::Unpacking;
  std::vector<std::string> existing;
  // answerExistingMods keeps only the first answer; the destructor sets Cancel regardless.
  bool answered = false;
  ExistingModChoice answer = ExistingModChoice::Cancel;
  // Set by the worker together with outcome, under the mutex, as its last step before waking the
  // frame loop.
  bool finished = false;
  ModInstallOutcome outcome;
};

namespace {

// The process id and a random number keep two installs from sharing a staging folder.
std::string stagingName() {
  std::random_device device;
  return std::string(kStagingPrefix) + std::to_string(::getpid()) + "-" + std::to_string(device());
}

// The lock is released around wakeFrameLoop so the woken frame loop can read the phase and the
// names. The wait then holds the worker until an answer arrives, from the player, a cancel or the
// work's destructor.
ExistingModChoice askExisting(ModInstallWork& work, std::vector<std::string> existing) {
  std::unique_lock<std::mutex> lock(work.mutex);
  work.existing = std::move(existing);
  work.phase = ModInstallPhase::AskExisting;
  lock.unlock();
  wakeFrameLoop();
  lock.lock();
  work.asked.wait(lock, [&] { return work.answered; });
  work.phase = ModInstallPhase::Placing;
  return work.answer;
}

std::string installedLine(const std::vector<std::string>& placed) {
  std::string names;
  // {"A", "B"} gives "A, B", and trn picks the plural form from the count 2.
  for (size_t i = 0; i < placed.size(); ++i) names += (i ? ", " : "") + placed[i];
  // TRANSLATORS: %s is the mod's name, or the mods' names joined by commas.
  return trn("Installed the mod %s.", "Installed the mods %s.", static_cast<unsigned long>(placed.size()),
             names.c_str());
}

ModInstallOutcome install(ModInstallWork& work, const fs::path& archive, const fs::path& modsFolder,
                          const ArchiveLimits& limits) {
  ModInstallOutcome outcome;
  // The staging folder sits inside the mods folder, so the final renames stay within it. If it
  // cannot be created, the install ends before anything is unpacked.
  const fs::path staging = modsFolder / stagingName();
  std::error_code ec;
  // Its error is ignored; create_directory below reports a folder that cannot be written.
  fs::create_directories(modsFolder, ec);
  if (!fs::create_directory(staging, ec)) {
    outcome.message = trf("The mods folder cannot be written: %s.", ec.message().c_str());
    return outcome;
  }
  // Progress updates wake the frame loop so the progress bar moves without other input.
  work.progress.onProgress = wakeFrameLoop;
  UnpackResult unpacked = unpackArchive(archive, staging, limits, work.progress);
  std::vector<ModRoot> roots;
  std::string error = unpacked.error;
  // error starts as the unpack's error, and findModRoots sets it only when no root fits. One
  // string thus carries whichever step failed.
  if (unpacked.ok) findModRoots(unpacked.files, unpacked.folders, archiveStem(archive), roots, error);
  std::vector<std::string> placed;
  if (unpacked.ok && !roots.empty()) {
    std::vector<std::string> existing;
    for (const ModRoot& r : roots) {
      if (fs::symlink_status(modsFolder / r.folderName, ec).type() != fs::file_type::not_found) {
        existing.push_back(r.folderName);
      }
    }
    // The player is asked only when a root's folder name is already taken. Otherwise placing goes
    // ahead as KeepBoth and meets no clash.
    const ExistingModChoice choice = existing.empty() ? ExistingModChoice::KeepBoth : askExisting(work, existing);
    if (choice == ExistingModChoice::Cancel) error = tr("The install was cancelled; nothing was changed.");
    else if (placeModRoots(modsFolder, staging, roots, choice, placed, error)) error.clear();
  }
  // The staging folder goes in every case, together with any roots not moved and any loose files
  // beside them.
  fs::remove_all(staging, ec);
  // Success needs no error and at least one placed folder. The unpack's notes are passed on either
  // way, and on success the first placed folder is the one to select.
  outcome.ok = error.empty() && !placed.empty();
  outcome.message = outcome.ok ? installedLine(placed) : error;
  outcome.notes = std::move(unpacked.notes);
  if (outcome.ok) outcome.selectFolder = placed.front();
  return outcome;
}

}  // namespace

bool startModInstall(ModInstaller& installer, const fs::path& archive, const fs::path& modsFolder,
                     const ArchiveLimits& limits) {
  // One install runs at a time; a running install is not touched.
  if (installer.work) return false;
  // Stale staging and aside folders are cleared only here, while this installer has no install
  // running.
  removeStaleInstalls(modsFolder);
  // The old outcome is cleared first, so a failure to start leaves only its own message.
  installer.outcome = {};
  auto work = std::make_shared<ModInstallWork>();
  work->archiveName = archive.filename().string();
  // The thread gets a raw pointer. The work owns the thread, and its destructor joins before the
  // work is freed, so the pointer stays valid for the thread's whole life.
  ModInstallWork* raw = work.get();
  try {
    work->worker = std::thread([raw, archive, modsFolder, limits] {
      ModInstallOutcome outcome = install(*raw, archive, modsFolder, limits);
      {
        std::lock_guard<std::mutex> lock(raw->mutex);
        raw->outcome = std::move(outcome);
        raw->finished = true;
      }
      wakeFrameLoop();
    });
  } catch (const std::system_error& e) {
    installer.outcome.message = trf("The install could not start: %s.", e.what());

    return false;
  }
  installer.work = std::move(work);
  return true;
}

ModInstallView modInstallView(const ModInstaller& installer) {
  ModInstallView view;
  if (!installer.work) return view;
  ModInstallWork& work = *installer.work;
  {
    std::lock_guard<std::mutex> lock(work.mutex);
    // A finished install is shown as Placing until pollModInstall takes its outcome.
    view.phase = work.finished ? ModInstallPhase::Placing : work.phase;
    view.existing = work.existing;
  }
  view.archiveName = work.archiveName;
  // The progress fields are read without the mutex, by the rules of ArchiveProgress.
  view.current = work.progress.current();
  const uint64_t total = work.progress.archiveBytes.load();
  // Reading 3 MiB of a 12 MiB archive gives 0.25. A total of 0 gives 0, and the clamp keeps the
  // value at most 1.
  view.fraction = total ? std::min(1.0f, static_cast<float>(work.progress.archiveBytesRead.load()) / total) : 0.0f;
  view.slow = std::chrono::steady_clock::now() - work.started > std::chrono::milliseconds(400);
  return view;
}

void cancelModInstall(ModInstaller& installer) {
  if (!installer.work) return;
  installer.work->progress.cancel = true;
  // The flag is the unpack's cancel. The Cancel answer wakes a worker waiting on the question,
  // unless an answer was already given.
  answerExistingMods(installer, ExistingModChoice::Cancel);
}

void answerExistingMods(ModInstaller& installer, ExistingModChoice choice) {
  if (!installer.work) return;
  {
    std::lock_guard<std::mutex> lock(installer.work->mutex);
    // Only the first answer counts, so a cancel after Replace or KeepBoth does not change the
    // choice.
    if (installer.work->answered) return;
    installer.work->answered = true;
    installer.work->answer = choice;
  }
  installer.work->asked.notify_all();
}

bool pollModInstall(ModInstaller& installer) {
  if (!installer.work) return false;
  {
    std::lock_guard<std::mutex> lock(installer.work->mutex);
    if (!installer.work->finished) return false;
    installer.outcome = std::move(installer.work->outcome);
  }
  // Dropping the last reference runs the destructor, which joins the thread. The worker has
  // already set finished, so the join waits only for its last steps.
  installer.work.reset();  // joins the worker, which is at its end
  return true;
}

}  // namespace launcher
