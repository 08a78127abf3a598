// Derivations of the home screen: bottom bar case, ready line, main button.
#include "core/home_logic.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "base/translate.h"
#include "build_update/update_download.h"
#include "core/crash_view.h"
#include "mods/mod_install.h"
#include "mods/mod_scan.h"
#include "play/disc_setup.h"
#include "play/game_executable.h"
#include "play/game_launch.h"
#include "settings/install_layout.h"
#include "widgets/icons.h"

namespace launcher {

HomeFacts readHomeFacts(const UpdateInfo& info) {
  HomeFacts facts;
  facts.gameBuilt = gameIsBuilt();
  facts.buildScriptPresent = buildScriptPresent();
  facts.update = info.load();
  // The download thread writes the error text while it runs and then publishes
  // Available; only once we have seen Available (read with acquire) is the
  // text ours to read. In any other state it may be in the middle of a write.
  facts.downloadFailed = facts.update == UpdateState::Available && !info.downloadError.empty();
  facts.cancelPending = cancelPending(info);
  std::error_code ec;
  facts.setupToolPresent = std::filesystem::is_regular_file(setupToolFile(), ec);
  return facts;
}

bool buildRunning(const LauncherState& state) { return state.build.run.running(); }

bool updateBusy(UpdateState update) {
  return update == UpdateState::Downloading || update == UpdateState::Downloaded;
}

bool updateOffered(const HomeFacts& facts) {
  return facts.update == UpdateState::Available && (facts.gameBuilt || facts.downloadFailed);
}

BottomBarCase bottomBarCase(const LauncherState& state, const HomeFacts& facts) {
  if (buildRunning(state)) return BottomBarCase::BuildRunning;
  if (discSetupRunning(state)) return BottomBarCase::DiscSetupRunning;
  if (updateBusy(facts.update)) return BottomBarCase::UpdateBusy;
  const bool errorStatus = !state.statusText.empty() && state.statusIsError;
  if (updateOffered(facts) && !errorStatus) return BottomBarCase::UpdateAvailable;
  if (!state.statusText.empty()) return BottomBarCase::Status;
  if (!facts.gameBuilt && facts.buildScriptPresent) return BottomBarCase::NotBuilt;
  return BottomBarCase::Ready;
}

bool openLogShown(const LauncherState& state) {
  return state.gameFailed && !state.statusText.empty() && state.statusText == state.gameLogStatus &&
         !state.gameExecutable.empty() && !state.gameMode;
}

BottomBar bottomBar(const LauncherState& state, const HomeFacts& facts) {
  BottomBar bar;
  bar.left = bottomBarCase(state, facts);
  // Only an error status can stand in the offer's way (see bottomBarCase).
  bar.offerBelowStatus = bar.left == BottomBarCase::Status && updateOffered(facts);
  bar.openLog = bar.left == BottomBarCase::Status && openLogShown(state);
  if (bar.left == BottomBarCase::UpdateBusy) {
    bar.cancel = true;
    bar.cancelEnabled = !facts.cancelPending;
  } else if (bar.left == BottomBarCase::DiscSetupRunning) {
    bar.cancel = true;
    bar.cancelEnabled = !state.discSetup.cancelRequested;
  }
  const bool besideText = bar.left == BottomBarCase::Status || bar.left == BottomBarCase::NotBuilt ||
                          bar.left == BottomBarCase::Ready;
  bar.setUpFromDisc = besideText && discSetupOffered(state, facts.setupToolPresent);
  return bar;
}

std::string updateLineText(const UpdateInfo& info, const HomeFacts& facts) {
  // TRANSLATORS: %s is the version being downloaded.
  if (updateBusy(facts.update)) return trf("Downloading Quillon %s...", info.latestVersion.c_str());
  if (facts.update != UpdateState::Available) return {};
  if (facts.downloadFailed) return ui::iconLabel(kIconWarning, trf("Update failed: %s", info.downloadError.c_str()));
  // TRANSLATORS: %s is the new version.
  return ui::iconLabel(kIconCircleDown, trf("Quillon %s is available.", info.latestVersion.c_str()));
}

std::string discSetupLine(const LauncherState& state) {
  // TRANSLATORS: %s is the step of the copy, as qln_setup tells it.
  return trf("Setting up from disc  -  %s", state.discSetup.run.stepText.c_str());
}

std::string readyLine(const LauncherState& state) {
  const LauncherSettings& s = state.settings;
  const bool cpu = s.renderer == kRendererCpu;
  const std::string renderer = cpu ? "CPU" : "GPU";
  std::string scale;
  // TRANSLATORS: the pieces of the line beside PLAY: "GPU  -  3x  -  windowed  -  2 mods  -  co-op host".
  if (cpu) scale = trf("%dx", 1);
  else if (s.scale == 0) scale = trc("the game's scale", "auto");
  else scale = trf("%dx", static_cast<int>(s.scale));
  const std::string display = (s.fullscreen || state.gameMode) ? tr("fullscreen") : tr("windowed");

  int activeMods = 0;
  for (const ModInfo& mod : state.modList) activeMods += mod.enabled ? 1 : 0;
  std::string mods;
  if (s.mods && activeMods > 0) {
    mods = "  -  " + trn("%d mod", "%d mods", static_cast<unsigned long>(activeMods), activeMods);
  }

  std::string coop;
  if (s.net_mode == kNetHost) coop = std::string("  -  ") + tr("co-op host");
  else if (s.net_mode == kNetJoin) coop = std::string("  -  ") + tr("co-op join");

  return renderer + "  -  " + scale + "  -  " + display + mods + coop;
}

MainButtonCase mainButtonCase(const LauncherState& state, const HomeFacts& facts) {
  if (updateBusy(facts.update)) return MainButtonCase::Updating;
  if (buildRunning(state)) return MainButtonCase::Building;
  if (discSetupRunning(state)) return MainButtonCase::SettingUp;
  if (facts.gameBuilt || !facts.buildScriptPresent) return MainButtonCase::Play;
  if (facts.update == UpdateState::Available) return MainButtonCase::Update;
  return MainButtonCase::BuildGame;
}

std::string mainButtonLabel(MainButtonCase c) {
  switch (c) {
    case MainButtonCase::Updating: return ui::iconLabel(kIconDownload, tr("UPDATING"));
    case MainButtonCase::Building: return ui::iconLabel(kIconHammer, tr("BUILDING"));
    case MainButtonCase::SettingUp: return ui::iconLabel(kIconDownload, tr("SETTING UP"));
    case MainButtonCase::Play: return ui::iconLabel(kIconPlay, tr("PLAY"));
    case MainButtonCase::Update: return ui::iconLabel(kIconDownload, tr("UPDATE"));
    case MainButtonCase::BuildGame: return ui::iconLabel(kIconHammer, tr("BUILD GAME"));
  }
  return {};
}

bool mainButtonDisabled(MainButtonCase c) {
  return c == MainButtonCase::Updating || c == MainButtonCase::Building || c == MainButtonCase::SettingUp;
}

void pressMainButton(LauncherState& state, UpdateInfo& info, MainButtonCase c) {
  switch (c) {
    case MainButtonCase::Update: info.updateDialogRequest = true; break;
    case MainButtonCase::BuildGame: state.buildDialogRequest = true; break;
    case MainButtonCase::Play: launchGame(state); break;
    case MainButtonCase::Updating:
    case MainButtonCase::Building:
    case MainButtonCase::SettingUp: break;
  }
}

std::string percentText(float fraction) {
  // TRANSLATORS: a progress bar's percentage ("42%"); some languages put a space before the sign.
  return trf("%d%%", static_cast<int>(fraction * 100.0f + 0.5f));
}

float downloadFraction(uint64_t expectedSize, const std::filesystem::path& target) {
  if (expectedSize == 0) return 0.0f;
  // While it downloads the setup grows under a temporary name beside the target.
  std::error_code ec;
  uintmax_t size = std::filesystem::file_size(partialDownloadFile(target), ec);
  if (ec) size = std::filesystem::file_size(target, ec);
  if (ec) return 0.0f;
  const double fraction = static_cast<double>(size) / static_cast<double>(expectedSize);
  return fraction > 1.0 ? 1.0f : static_cast<float>(fraction);
}

std::string gameExitMessage(int32_t exitCode) {
  // TRANSLATORS: %X is the exit code in hexadecimal; run_log.txt is a file name.
  return trf("The game stopped with an error (exit code 0x%X). run_log.txt has the details.",
             static_cast<unsigned>(static_cast<uint32_t>(exitCode)));
}

std::string gameEndMessage(int32_t exitCode, int logError) {
  if (logError == 0) return exitCode == 0 ? std::string() : gameExitMessage(exitCode);
  // TRANSLATORS: %s is the system's reason ("No space left on device").
  const std::string noLog = trf("run_log.txt could not be written: %s", std::strerror(logError));
  if (exitCode == 0) return noLog;
  // TRANSLATORS: %1$X is the exit code in hexadecimal, %2$s why run_log.txt could not be written.
  return trf("The game stopped with an error (exit code 0x%X). %s",
             static_cast<unsigned>(static_cast<uint32_t>(exitCode)), noLog.c_str());
}

// "Open log" (gameFailed) is offered only for a log that was written. A good
// run without a log still says so, as a notice: the game went fine, but the
// player should know there will be nothing to look at next time either.
void finishGameRun(LauncherState& state, int32_t exitCode, int logError) {
  state.game.release();
  state.statusText = gameEndMessage(exitCode, logError);
  state.statusIsError = exitCode != 0;
  state.gameFailed = exitCode != 0 && logError == 0;
  state.gameLogStatus = state.gameFailed ? state.statusText : std::string();
  noteGameCrash(state, exitCode);
  // Mods may have been added or edited while the game ran.
  startModScan(state.modScan, modsFolder());
  state.focusRequest = true;
}

void resolveGameExecutable(LauncherState& state) {
  const std::string& elf = state.settings.elf;
  std::error_code ec;
  if (!elf.empty() && std::filesystem::exists(elf, ec) && isElfFile(elf)) {
    state.gameExecutable = elf;
  } else {
    state.gameExecutable = findGameExecutable();
  }
  // A status the start-up has set already (a launcher.ini that could not be
  // read, settings the last run could not save) matters more: the offer to set
  // the game files up stands beside it all the same.
  if (state.gameExecutable.empty() && state.statusText.empty()) {
    state.statusText = tr(kGameFilesNotFound);
    state.statusIsError = true;
  }
}

void applyInstallNotice(LauncherState& state, const InstallNotice& notice) {
  if (notice.kind == NoticeKind::kNone) return;
  const bool replaceable = state.statusText.empty() || state.statusText == tr(kGameFilesNotFound);
  if (!replaceable && !notice.isError) return;
  state.statusText = notice.text;
  state.statusIsError = notice.isError;
}

void applyDroppedFiles(LauncherState& state, const std::vector<std::string>& paths) {
  for (const std::string& path : paths) {
    if (looksLikeModArchive(path)) {
      if (!state.modInstall.work && state.modInstall.queue.empty()) state.modInstall.earlier.clear();
      if (state.modInstall.work || !startModInstall(state.modInstall, path, modsFolder())) {
        state.modInstall.queue.push_back(path);
      }
      continue;
    }
    if (!isGameExecutableName(std::filesystem::path(path).filename().string())) continue;
    state.gameExecutable = path;
    state.settings.elf = path;
    state.statusText.clear();
    state.statusIsError = false;
  }
}

bool takeModInstall(LauncherState& state) {
  ModInstaller& installer = state.modInstall;
  if (!pollModInstall(installer)) return false;
  state.modSelect = installer.outcome.selectFolder;
  startModScan(state.modScan, modsFolder());
  // The next archive dropped meanwhile; its outcome takes the place of this one's.
  while (!installer.queue.empty() && !installer.work) {
    const std::filesystem::path next = installer.queue.front();
    installer.queue.erase(installer.queue.begin());
    installer.earlier.push_back(installer.outcome.message);
    startModInstall(installer, next, modsFolder());
  }
  return true;
}

}  // namespace launcher
