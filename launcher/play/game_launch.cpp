// Starting the game.
#include "play/game_launch.h"

#include <string>
#include <system_error>

#include "base/translate.h"
#include "coop/eos_ini.h"
#include "play/save_steps.h"
#include "process/desktop.h"
#include "settings/install_layout.h"
#include "settings/settings.h"
#include "settings/settings_guard.h"
#include "state/launcher_state.h"
#include "base/translate.h"

namespace launcher {

namespace fs = std::filesystem;

namespace {

// Each change carries a name, a value and a removal mark; set leaves the mark false, and removed
// marks the variable for removal with an empty value.
EnvChange set(const char* name, std::string value) { return {name, std::move(value), false}; }
EnvChange removed(const char* name) { return {name, "", true}; }
// Switches go to the game as "1" or "0".
std::string flag(bool on) { return on ? "1" : "0"; }

// An index outside the table, negative or too large, falls back to the table's first value, so a
// stale settings file still yields a valid option.
const char* option(const OptionTable& table, int32_t index) {
  return index >= 0 && index < table.size() ? table.values[index] : table.values[0];
}

// Puts `message` in the status as an error and returns false, so a check can end with `return
// failLaunch(...)`.
bool failLaunch(LauncherState& state, const std::string& message) {
  state.statusText = message;
  state.statusIsError = true;
  return false;
}

// The co-op checks, in order; the eos.ini copy happens before the later ones.
bool coopReady(LauncherState& state) {
  const LauncherSettings& s = state.settings;
  // eos.ini is looked up from the game executable's side; one found elsewhere is installed into
  // the launcher folder before the later checks, so it stays there even when one of them refuses
  // the start.
  const fs::path eos = findEosIni(state.gameExecutable);
  if (eos.empty()) return failLaunch(state, tr("Co-op needs eos.ini in the launcher's folder (see the Co-op tab)."));
  if (eos.parent_path() != launcherFolder()) installEosIni(eos);
  // The build dialog is requested only when no build runs; either way the start is refused until
  // the game is rebuilt.
  if (gameNeedsRebuild()) {
    if (!state.build.run.running()) state.buildDialogRequest = true;
    return failLaunch(state, tr("Quillon was updated: rebuild the game before co-op."));
  }
  // Only joining needs a code; a host gives one out.
  if (s.net_mode == kNetJoin && s.net_code.empty())
    return failLaunch(state, tr("Paste the host's join code in the Co-op tab first."));
  return true;
}

}  // namespace

// Try again is always offered; the rebuild step only when this folder has the build script.
PlayerMessage gameStartFailure(const std::string& error) {
  PlayerMessage message;
  message.title = tr("The game did not start");
  message.text =
      error + "\n\n" + tr("Try again. If it keeps failing, rebuild the game: that writes ps2EntryRunner anew.");
  message.steps.push_back(MessageStep::TryGameStartAgain);
  std::error_code ec;
  if (fs::exists(buildScriptFile(), ec)) message.steps.push_back(MessageStep::BuildGame);
  return message;
}

// Each entry either sets a variable or marks it for removal; the Auto renderer and Auto glyphs,
// sharp interlace and mods on are sent by removing their variable.
std::vector<EnvChange> gameEnvironment(const LauncherSettings& s, bool gameMode) {
  std::vector<EnvChange> env;
  if (s.renderer == kRendererAuto) env.push_back(removed("ZEPH_GS_GPU"));
  else env.push_back(set("ZEPH_GS_GPU", s.renderer == kRendererCpu ? "0" : "1"));
  // A scale of 0 means auto; 2 is sent as "2".
  env.push_back(set("ZEPH_GS_SCALE", s.scale == 0 ? "auto" : std::to_string(s.scale)));

  // Three cases: an automatic window sends no size and goes full screen when asked or in game
  // mode; game mode with a chosen size still drops the size and forces full screen; otherwise the
  // size is sent as e.g. "1280x720" with the player's full-screen choice.
  if (s.window_auto) {
    env.push_back(removed("ZEPH_WINDOW"));
    env.push_back(set("ZEPH_FULLSCREEN", flag(s.fullscreen || gameMode)));
  } else if (gameMode) {
    env.push_back(removed("ZEPH_WINDOW"));
    env.push_back(set("ZEPH_FULLSCREEN", "1"));
  } else {
    env.push_back(set("ZEPH_WINDOW", std::to_string(s.window_width) + "x" + std::to_string(s.window_height)));
    env.push_back(set("ZEPH_FULLSCREEN", flag(s.fullscreen)));
  }

  env.push_back(set("ZEPH_ASPECT", option(kAspectOptions, s.aspect)));
  env.push_back(set("ZEPH_FILTER", option(kFilterOptions, s.filter)));
  env.push_back(set("ZEPH_PRESENT_VSYNC", flag(s.vsync)));
  env.push_back(set("ZEPH_FRAMEGEN", flag(s.framegen)));
  // Any interlace choice other than sharp sends "tv".
  if (s.interlace == kInterlaceSharp) env.push_back(removed("ZEPH_GS_FLICKER"));
  else env.push_back(set("ZEPH_GS_FLICKER", "tv"));
  env.push_back(set("ZEPH_TEXPACK_HD", flag(s.hd_textures)));
  env.push_back(set("ZEPH_BRANDING", flag(s.branding)));
  if (s.glyphs == kGlyphsAuto) env.push_back(removed("ZEPH_GLYPHS"));
  else env.push_back(set("ZEPH_GLYPHS", option(kGlyphsOptions, s.glyphs)));
  env.push_back(set("ZEPH_AUDIO", flag(s.audio)));
  env.push_back(set("ZEPH_AUDIO_VOLUME", std::to_string(s.volume)));
  env.push_back(set("ZEPH_RUMBLE", flag(s.rumble)));
  env.push_back(set("ZEPH_STEAM_INPUT", flag(s.steam_input)));
  // Mods on removes the variable; only mods off sends "0".
  if (s.mods) env.push_back(removed("ZEPH_MODS"));
  else env.push_back(set("ZEPH_MODS", "0"));
  env.push_back(set("ZEPH_60FPS", flag(s.fps60)));

  // With co-op off only the mode and the code go; an earlier co-op start's name
  // and delay stay in our environment, as the game reads them only with a mode.
  if (s.net_mode == kNetOff) {
    env.push_back(removed("ZEPH_NETPLAY"));
    env.push_back(removed("ZEPH_NETPLAY_CODE"));
    return env;
  }
  const bool host = s.net_mode == kNetHost;
  env.push_back(set("ZEPH_NETPLAY", host ? "host" : "join"));
  // An empty name becomes "Host" or "Guest" by role.
  env.push_back(set("ZEPH_NETPLAY_NAME", !s.net_name.empty() ? s.net_name : (host ? "Host" : "Guest")));
  env.push_back(set("ZEPH_NETPLAY_DELAY", std::to_string(s.net_delay)));
  // Only a joiner sends a code; a host's is removed.
  if (host) env.push_back(removed("ZEPH_NETPLAY_CODE"));
  else env.push_back(set("ZEPH_NETPLAY_CODE", s.net_code));
  return env;
}

namespace {

// The checks run in order: game built, executable present, co-op, settings saved (only when
// `saveFirst`), memory cards backed up; the first one that refuses ends the start.
void startGame(LauncherState& state, bool saveFirst) {
  std::error_code ec;
  if (!gameIsBuilt()) {
    failLaunch(state, tr("ps2EntryRunner is missing from the launcher's folder."));
    return;
  }
  if (state.gameExecutable.empty() || !fs::exists(state.gameExecutable, ec)) {
    failLaunch(state, tr("Game files not found: choose SLES_246.80 under Advanced."));
    return;
  }
  if (state.settings.net_mode != kNetOff && !coopReady(state)) return;

  if (saveFirst) {
    // A failed save starts nothing; the dialog lets the player play anyway or go back.
    if (const int error = saveSettingsOf(state, settingsFile()); error != 0) {
      state.settingsSaveFailure = settingsSaveFailureText(error);
      state.settingsDialogRequest = true;
      return;
    }
  }
  // The memory cards are backed up first, on a worker; the start goes on once it is done.
  if (waitForBackupBeforeStart(state, saveFirst)) return;
  const fs::path gameFolder = gameFolderOf(state.gameExecutable);
  // The console echo is shown only outside game mode.
  const bool echo = state.settings.show_console && !state.gameMode;
  Started started = startGameProcess(rebuiltGameFile().string(), state.gameExecutable.string(), gameFolder,
                                     gameEnvironment(state.settings, state.gameMode), gameLogOf(state.gameExecutable),
                                     echo);
  // The couch layouts get the message inside the window; the desktop layout gets a warning box.
  if (!started) {
    failLaunch(state, started.error);
    // A desktop box beside a full-screen window may never get the focus.
    if (state.couchMode) state.messages.push_back(gameStartFailure(started.error));
    else showWarningInBackground("Quillon", started.error);
    return;
  }
  // The running child is kept in `game`; the window is hidden only when a hide callback is set.
  state.game = std::move(started.child);
  state.statusText.clear();
  state.statusIsError = false;
  if (state.hideWindow) state.hideWindow();
}

}  // namespace

void launchGame(LauncherState& state) { startGame(state, true); }

void playWithUnsavedSettings(LauncherState& state) { startGame(state, false); }

// Saves the settings again only when the start that waited for the backup did.
void resumeGameStart(LauncherState& state, bool saveSettings) { startGame(state, saveSettings); }

// Leaves "Settings not saved: <reason>" in the status as an error.
void keepUnsavedSettings(LauncherState& state) {
  failLaunch(state, trf("Settings not saved: %s", state.settingsSaveFailure.c_str()));
}

std::string unsavedSettingsQuestion(const LauncherState& state) {
  // TRANSLATORS: %s is why, a sentence of its own ("the disk is full. Free some space.").
  return trf("Your settings could not be saved: %s Play with them anyway, or go back and fix it first?",
             state.settingsSaveFailure.c_str());

}

}  // namespace launcher
