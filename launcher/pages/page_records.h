// PageRecords: what the program owns beside LauncherState for the pages and
// passes down with it. It holds the records the workers share with the pages
// (the update's and the LAN search's, each stating its own synchronisation),
// the fonts the screens switch to, and the little the pages remember between
// frames. Everything here lives for the whole run, on the main thread; the
// UI tests' harness owns one the same way.
#pragma once

#include <string>

#include "build_update/update_info.h"
#include "coop/lan_state.h"
#include "mods/mod_conflicts.h"
#include "page_logic/saves_options.h"
#include "pages/file_pick.h"
#include "pages/onscreen_keyboard.h"
#include "pages/steam_row.h"
#include "widgets/ui.h"

namespace launcher {

struct ModConflictCache {
  uint64_t key = 0;  // of the list's switches and priorities when computed
  std::vector<std::vector<ModConflict>> conflicts;
};

struct PageRecords {
  SharedUpdateInfo update = std::make_shared<UpdateInfo>();
  LanWorker lan;             // started by the LAN page, stopped by the program at exit
  ui::Fonts fonts;           // from ui::loadFonts
  FilePick filePick;         // the one pick any page may start
  SteamRowLine steamRow;     // the Advanced page's "Add to Steam" outcome
  int joinCodeLength = 0;    // the co-op page's code field after its last edit
  ModConflictCache modConflicts;  // the Mods page's conflicts, kept until a mod is switched or the list changes
  std::string modRemoveAsk;  // the Mods page: the folder of the mod whose Remove waits for a yes
  std::string modsNotice;    // the Mods page: how the last Remove went
  bool modsNoticeIsError = false;
  int modsFocusRow = -1;     // the Mods page's row holding the focus in the last frame; -1 when none
  SavesList saves;           // the Advanced page's list of the memory cards' backups
  KeyboardSession keyboard;  // the on-screen keyboard a text field opened for a gamepad player
  std::string tabsLanguage;  // the language the tab bar was last drawn in; empty before the first frame
};

}  // namespace launcher
