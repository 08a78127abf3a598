// LauncherState: the one record the frame loop owns for the whole run. Every
// page and operation of the main thread receives it by reference. It holds no
// type of the UI library; what the pages need beside it (the fonts, the workers'
// records) is in the page records the program owns with it.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "process/child_process.h"
#include "state/build_run.h"
#include "state/disc_setup_run.h"
#include "state/game_end.h"
#include "state/gamepad.h"
#include "state/launcher_settings.h"
#include "state/mod_info.h"
#include "state/player_message.h"
#include "state/save_backup_run.h"

namespace launcher {

struct LauncherState {
  LauncherSettings settings;

  std::vector<ModInfo> modList;              // active when `enabled`
  ModScanner modScan;                        // replaces modList when a scan finishes
  ModInstaller modInstall;                   // an install from an archive (dropped, or Install mod...)
  std::string modSelect;                     // the folder the Mods page brings into view after the next scan
  std::filesystem::path gameExecutable;      // empty when none was found
  ChildProcess game;                         // the running game; empty when none runs

  // launcher.ini: a file we could not read is kept as it is, and nothing is
  // saved over it until the player restores the defaults.
  bool settingsKept = false;
  std::string settingsSaveFailure;           // why the save before the last game start failed
  bool settingsDialogRequest = false;        // ask the player whether to play with unsaved settings

  std::string statusText;                    // empty: the ready line is shown
  bool statusIsError = false;
  bool gameFailed = false;                   // the last game run ended with a non-zero code and left its log
  std::string gameLogStatus;                 // the status that run left: "Open log" stands beside it only
  std::vector<PlayerMessage> messages;       // shown inside the window one after the other, oldest first

  float uiScale = 1.0f;
  int monitorWidth = 0;
  int monitorHeight = 0;

  bool couchMode = false;
  bool gameMode = false;

  bool gamepadPresent = false;
  int activePad = 0;                         // the pad read: the last one that gave input
  PadKind padKind = PadKind::Xbox;           // of that pad, for the hints
  bool startPressed = false;                 // Start went down this frame
  int tabStep = 0;                           // -1, 0, +1 from the shoulder buttons
  float stickScroll = 0.0f;                  // right stick, 0 inside the dead zone
  bool focusRequest = true;                  // focus the main button on the next gamepad frame
  int currentTab = 0;
  int forcedTab = -1;

  BuildRun build;
  bool buildDialogRequest = false;
  DiscSetupRun discSetup;
  SaveBackupRun saves;                       // the memory cards' backups and restores
  GameCrash crash;                           // the last run's crash, for its dialog
  SupportFileRun support;                    // the support file being written, and the last one
  GlFacts gl;                                // the launcher window's GL context, read at start-up

  // Hides the launcher window while the game runs; set by the program, left
  // empty where there is no window (the tests).
  void (*hideWindow)() = nullptr;

  // Going back to the kept version: the program lets go of the launcher
  // folder's lock and socket before the other launcher starts there, and takes
  // them again when that start failed. Empty where there is no program (the tests).
  std::function<void()> releaseFolder;
  std::function<void()> claimFolderAgain;
  bool goBackDialogRequest = false;      // ask before going back
  bool settingsSavedForRestart = false;  // saved before another launcher started: not again at exit
};

}  // namespace launcher
