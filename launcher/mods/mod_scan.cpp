// The mod scan on a worker thread, one scan at a time.
#include "mods/mod_scan.h"

#include <chrono>
#include <cstring>
#include <future>
#include <system_error>
#include <thread>

#include "common/frame_wake.h"
#include "mods/mod_catalogue.h"
#include "base/translate.h"

namespace launcher {

// A scan's thread and its result. Let go, it waits for the thread, which ends
// soon: a scan only lists a folder.
struct ModScanWork {
  ModScanWork() = default;
  ~ModScanWork() {
    if (worker.joinable()) worker.join();
  }
  ModScanWork(const ModScanWork&) = delete;
  ModScanWork& operator=(const ModScanWork&) = delete;

  std::future<std::vector<ModInfo>> result;
  std::thread worker;
};

namespace {

// The worker sets the result, then wakes the frame loop: woken, the loop finds
// the future ready (a wake sent from inside std::async would come before it).
void scan(std::promise<std::vector<ModInfo>> done, std::filesystem::path folder) {
  try {
    done.set_value(scanModsIn(folder));
  } catch (...) {
    done.set_exception(std::current_exception());  // out of memory: takeModScan keeps the old list
  }
  wakeFrameLoop();
}

void launch(ModScanner& scanner) {
  scanner.again = false;
  scanner.work.reset();  // finished: its result was just taken
  auto work = std::make_shared<ModScanWork>();
  std::promise<std::vector<ModInfo>> done;
  work->result = done.get_future();
  try {
    work->worker = std::thread(scan, std::move(done), scanner.folder);
    scanner.work = std::move(work);
    scanner.error.clear();
  } catch (const std::system_error& e) {
    // No thread to be had (too many processes, no memory): no scan runs, the
    // list on screen stays as it is, and the Mods page says so until a Refresh
    // gets a thread. We never list on the frame loop's thread instead: a large
    // mods folder would stall the window.
    scanner.error = trf("The mods could not be listed: %s. Press Refresh to try again.", std::strerror(e.code().value()));

  }
}

}  // namespace

void startModScan(ModScanner& scanner, const std::filesystem::path& modsFolder) {
  if (scanner.work) {
    scanner.folder = modsFolder;
    scanner.again = true;
    return;
  }
  scanner.folder = modsFolder;
  launch(scanner);
}

void noteModEdit(ModScanner& scanner) {
  if (scanner.work) scanner.again = true;
}

bool takeModScan(ModScanner& scanner, std::vector<ModInfo>& list) {
  if (!scanner.work) return false;
  ModScanWork& work = *scanner.work;
  if (work.result.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return false;
  if (work.worker.joinable()) work.worker.join();  // ready: the worker is at its end
  std::vector<ModInfo> result;
  try {
    result = work.result.get();
  } catch (const std::exception&) {
    scanner.work.reset();
    return false;  // out of memory in the worker: the old catalogue stays
  }
  scanner.work.reset();
  if (scanner.again) {
    launch(scanner);
    return false;
  }
  list = std::move(result);
  return true;
}

bool modScanRunning(const ModScanner& scanner) { return scanner.work != nullptr; }

}  // namespace launcher
