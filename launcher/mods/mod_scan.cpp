// The mod scan on a worker thread, one scan at a time.
#include "mods/mod_scan.h"

#include <chrono>
#include <cstring>
#include <system_error>

#include "mods/mod_catalogue.h"

namespace {

// No thread to be had (too many processes, no memory): no scan runs, the
// list on screen stays as it is, and the Mods page says so until a Refresh
// gets a thread. We never list on the frame loop's thread instead: a large
// mods folder would stall the window.
void launch(ModScanner& scanner) {
  scanner.again = false;
  try {
    scanner.running = std::async(std::launch::async, scanModsIn, scanner.folder);
    scanner.error.clear();
  } catch (const std::system_error& e) {
    scanner.running = {};
    scanner.error = std::string("The mods could not be listed: ") + std::strerror(e.code().value()) +
                    ". Press Refresh to try again.";
  }
}

}  // namespace

void startModScan(ModScanner& scanner, const std::filesystem::path& modsFolder) {
  if (scanner.running.valid()) {
    scanner.folder = modsFolder;
    scanner.again = true;
    return;
  }
  scanner.folder = modsFolder;
  launch(scanner);
}

void noteModEdit(ModScanner& scanner) {
  if (scanner.running.valid()) scanner.again = true;
}

bool takeModScan(ModScanner& scanner, std::vector<ModInfo>& list) {
  if (!scanner.running.valid()) return false;
  if (scanner.running.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return false;
  std::vector<ModInfo> result;
  try {
    result = scanner.running.get();
  } catch (const std::exception&) {
    return false;  // out of memory in the worker: the old catalogue stays
  }
  if (scanner.again) {
    launch(scanner);
    return false;
  }
  list = std::move(result);
  return true;
}

bool modScanRunning(const ModScanner& scanner) { return scanner.running.valid(); }
