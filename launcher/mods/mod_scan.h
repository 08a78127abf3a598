// The mod scan on a worker thread. Listing a mods folder with 100,000 files
// takes tens of milliseconds of directory reading on an ordinary disk, longer
// than a frame, so the frame loop starts the scan and picks the finished
// catalogue up on a later frame; the catalogue itself is the same.
// The record, ModScanner, is in state/mod_info.h.
#pragma once

#include <filesystem>
#include <vector>

#include "state/mod_info.h"

namespace launcher {

// Starts a scan of the folder. While one runs, its result will be dropped and
// the folder scanned again, so what the player sees is never older than the
// moment of the request. When no thread can be had nothing runs, the list
// stays as it is and scanner.error says why (a later start clears it).
void startModScan(ModScanner& scanner, const std::filesystem::path& modsFolder);

// A mod.ini was just written: a scan in flight may have read the old text.
void noteModEdit(ModScanner& scanner);

// Once per frame: when a scan has finished and is not out of date, moves its
// catalogue into `list` and returns true. Never waits.
bool takeModScan(ModScanner& scanner, std::vector<ModInfo>& list);

bool modScanRunning(const ModScanner& scanner);

}  // namespace launcher
