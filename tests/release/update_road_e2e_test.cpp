// The whole update road as a player walks it, with the real parts only: a
// launcher folder installed by the 1.0.0 release and holding a player's files,
// a mirror of the releases served over HTTPS from 127.0.0.1 (a certificate made
// here and trusted by this test's launchers alone), and the real launchers
// under a private Xvfb, clicked where the in-process harness finds the buttons.
// On it: the update to 1.1.0, which the installer finishes by starting the new
// launcher; 1.2.0, whose launcher cannot start, rolled back and not offered
// again; 1.3.0, signed by another key, refused; and 1.3.0 without a signature,
// not offered. The road runs in the desktop layout and in Game Mode; each state
// is saved as <build>/screenshots/road_<layout>_<state>.png.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "build_update/installed_folder.h"
#include "build_update/update_info.h"
#include "core/home_logic.h"
#include "imgui.h"
#include "pages/pages.h"
#include "support/http_server.h"
#include "support/programs.h"
#include "support/temp_folder.h"
#include "ui_harness.h"
#include "widgets/icons.h"
#include "widgets/ui.h"
#include "launcher_screen.h"  // last: X11's macros (Status) would spoil the launcher's headers

#include <X11/Xatom.h>

using namespace launcher;

namespace {

namespace fs = std::filesystem;
using testing_support::HttpServer;
using testing_support::HttpServerOptions;
using testing_support::readFile;
using testing_support::runProgram;
using testing_support::TempFolder;
using testing_support::waitFor;
using testing_support::writeFile;

constexpr int kAdvancedTab = 6;
// The accent green of the main button and of the offer's line; a modal dialog dims it.
constexpr int kGreen[3] = {84, 199, 92};
// The amber of an error in the bottom bar.
constexpr int kAmber[3] = {250, 184, 77};
// More green than this in the offer's place is the offer (its line has some
// hundreds of green pixels; a line of grey text none).
constexpr int kOfferedGreen = 100;

struct Layout {
  const char* name;
  const char* uiOverride;  // QUILLON_LAUNCHER_UI
  float scale;             // the UI scale the launcher picks on the 1280 x 800 test screen
  bool gameMode;
};
constexpr Layout kDesktop{"desktop", "", 1.0f, false};
constexpr Layout kGameMode{"gamemode", "gamescope", 1.25f, true};

fs::path releaseFolder(const std::string& version) { return fs::path(QLN_RELEASES_DIR) / version; }
std::string setupName(const std::string& version) { return "Quillon-" + version + "-linux-x86_64.run"; }

std::string randomBytes(size_t size, unsigned seed) {
  std::mt19937 generator(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(generator() & 0xFF);
  return bytes;
}

// Every regular file under `folder` with its bytes, by relative path; with
// `players` only those the installer must never write: nothing in .quillon,
// no link (the program names lead into .quillon), not the lock.
using Fingerprint = std::map<std::string, std::string>;
Fingerprint fingerprint(const fs::path& folder, bool players) {
  Fingerprint files;
  for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
    const fs::path relative = fs::relative(it->path(), folder);
    if (it->is_symlink()) {
      if (!players) files[relative.string()] = "-> " + fs::read_symlink(it->path()).string();
      continue;
    }
    if (players && relative == ".quillon") {
      it.disable_recursion_pending();
      continue;
    }
    if (it->is_regular_file() && relative != "launcher.lock") files[relative.string()] = readFile(it->path());
  }
  return files;
}

// The names that differ between two fingerprints, for a failure's message.
std::string differences(const Fingerprint& before, const Fingerprint& after) {
  std::string names;
  for (const auto& [name, bytes] : before) {
    const auto found = after.find(name);
    if (found == after.end()) names += " gone:" + name;
    else if (found->second != bytes) names += " changed:" + name;
  }
  for (const auto& [name, bytes] : after) {
    if (!before.count(name)) names += " new:" + name;
  }
  return names;
}

// The player's files are as they were; the only new ones are the launcher's
// backups of the memory cards (made before each hand-off when the cards changed).
bool sameButNewBackups(const Fingerprint& before, const Fingerprint& now) {
  for (const auto& [name, bytes] : before) {
    const auto found = now.find(name);
    if (found == now.end() || found->second != bytes) return false;
  }
  for (const auto& [name, bytes] : now) {
    if (!before.count(name) && !name.starts_with("backups/")) return false;
  }
  return true;
}

// The backups' memory-card copies among the files, by relative path.
std::vector<std::string> backedUpCards(const Fingerprint& files) {
  std::vector<std::string> cards;
  for (const auto& [name, bytes] : files) {
    if (name.starts_with("backups/") && name.find("/mc") != std::string::npos) cards.push_back(name);
  }
  return cards;
}

std::string linkTarget(const fs::path& link) {
  std::error_code ec;
  return fs::read_symlink(link, ec).string();
}

// The launcher holds an flock on launcher.lock while it runs.
bool lockFree(const fs::path& folder) {
  const int fd = ::open((folder / "launcher.lock").c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return true;
  const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  ::close(fd);
  return free;
}

// The process that made the window, as the window says (_NET_WM_PID); 0 when it does not say.
pid_t windowPid(Display* display, Window window) {
  const Atom property = XInternAtom(display, "_NET_WM_PID", False);
  Atom type = 0;
  int format = 0;
  unsigned long items = 0, remaining = 0;
  unsigned char* data = nullptr;
  pid_t pid = 0;
  if (XGetWindowProperty(display, window, property, 0, 1, False, XA_CARDINAL, &type, &format, &items, &remaining,
                         &data) == Success && data && items == 1) {
    pid = static_cast<pid_t>(*reinterpret_cast<const long*>(data));
  }
  if (data) XFree(data);
  return pid;
}

// The parent of a process, from /proc/<pid>/stat; 0 when it is gone.
pid_t parentOf(pid_t pid) {
  const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
  const size_t close = stat.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream rest(stat.substr(close + 2));
  char state = 0;
  pid_t parent = 0;
  rest >> state >> parent;
  return parent;
}

fs::path programOf(pid_t pid) {
  std::error_code ec;
  return fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec);
}

// The centre of the item labelled `label` in the harness after `set` has put
// it in the state the window is in; with `opener`, in the dialog a click on
// that item opens.
ImVec2 itemCentre(const Layout& layout, const XWindowAttributes& window, const std::function<void(UiHarness&)>& set,
                  const std::string& label, const std::string& opener = "") {
  UiHarness ui(layout.scale, ImVec2(static_cast<float>(window.width), static_cast<float>(window.height)));
  ui.state.gameMode = ui.state.couchMode = layout.gameMode;
  set(ui);
  ui.frames(2);
  if (!opener.empty()) {
    if (!ui.click(opener)) return ImVec2(-1, -1);
    ui.frames(2);
  }
  const ui_hooks::Item* item = ui.find(label);
  if (!item) return ImVec2(-1, -1);
  return ImVec2((item->min.x + item->max.x) / 2, (item->min.y + item->max.y) / 2);
}

// ---------------------------------------------------------------------------
// The road's fixture: the installed folder, the mirror, the screen
// ---------------------------------------------------------------------------

class UpdateRoad : public e2e::LauncherScreenTest {
 protected:
  // The shared set-up copies the build's own launcher into a folder the road
  // never uses; the player's folder is made by the 1.0.0 release.
  UpdateRoad() : LauncherScreenTest(1280, 800, "unused") {}

  void SetUp() override {
    LauncherScreenTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    for (const char* version : {"1.0.0", "1.1.0", "1.2.0", "1.3.0"}) {
      ASSERT_TRUE(fs::exists(releaseFolder(version) / "release.json")) << "the releases fixture made no " << version;
    }
    fs::create_directories(home_);
    ASSERT_NO_FATAL_FAILURE(makeCertificate());
    // The mirror serves each release's folder under its version.
    fs::create_directories(site_);
    for (const char* version : {"1.1.0", "1.2.0", "1.3.0"}) {
      fs::create_directory_symlink(releaseFolder(version), site_ / version);
    }
    server_ = std::make_unique<HttpServer>(QLN_HTTP_SERVER, site_, HttpServerOptions{cert_, key_, requests_});
    ASSERT_TRUE(server_->ok()) << "the HTTPS server did not start";
    ASSERT_NO_FATAL_FAILURE(installFirstVersion());
    ASSERT_NO_FATAL_FAILURE(addPlayerFiles());
    players_ = fingerprint(road_, true);
  }

  void TearDown() override {
    // A launcher an installer started is no child of ours: end any still
    // running from the folder (a failed step leaves one).
    for (const auto& entry : fs::directory_iterator("/proc")) {
      const std::string name = entry.path().filename().string();
      if (name.find_first_not_of("0123456789") != std::string::npos) continue;
      const pid_t pid = std::stoi(name);
      if (programOf(pid).string().rfind((road_ / ".quillon").string(), 0) == 0) ::kill(pid, SIGKILL);
    }
    LauncherScreenTest::TearDown();
  }

  // A certificate for 127.0.0.1 that only this test's launchers trust: curl
  // through CURL_CA_BUNDLE (and OpenSSL's SSL_CERT_FILE), wget through a
  // wgetrc of its own.
  void makeCertificate() {
    testing_support::RunOptions quiet;
    quiet.mergeStreams = true;
    const auto made = runProgram({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                                  "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", key_.string(), "-out",
                                  cert_.string(), "-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
                                  "subjectAltName=IP:127.0.0.1"},
                                 quiet);
    ASSERT_EQ(made.exitCode, 0) << made.out;
    ASSERT_TRUE(writeFile(wgetrc_, "ca_certificate = " + cert_.string() + "\n"));
  }

  // `.run --target <folder> --no-start`, as a player who starts it later.
  void installFirstVersion() {
    testing_support::RunOptions options;
    options.env = {"HOME=" + home_.string(), "XDG_DATA_HOME=" + (home_ / "data").string(),
                   "TMPDIR=" + tmp_.path().string(), "DISPLAY"};
    options.mergeStreams = true;
    const auto installed =
        runProgram({"sh", (releaseFolder("1.0.0") / setupName("1.0.0")).string(), "--target", road_.string(),
                    "--no-start"},
                   options);
    ASSERT_EQ(installed.exitCode, 0) << installed.out;
    ASSERT_EQ(linkTarget(road_ / ".quillon" / "current"), "versions/1.0.0");
  }

  // What a player has in the folder after setting up the disc, building the
  // game (the build puts the game in place, newer than the build script) and
  // playing: settings, mods, memory cards beside the game executable, logs.
  void addPlayerFiles() {
    const fs::path& f = road_;
    ASSERT_TRUE(writeFile(f / "launcher.ini",
                          "; Quillon launcher settings (written by QuillonLauncher.exe)\n"
                          "elf = " + (f / "extracted" / "SLES_246.80").string() + "\n"
                          "renderer = auto\nscale = 3\nfullscreen = false\nwindow = 1600x900\naspect = 16:9\n"
                          "filter = sharp\nvsync = true\nframegen = true\ninterlace = sharp\nhd_textures = true\n"
                          "branding = true\nglyphs = xbox\naudio = true\nvolume = 35\nrumble = true\n"
                          "steam_input = false\nmods = true\nfps60 = false\nshow_console = false\nnet_mode = off\n"
                          "net_name = Ada\nnet_code = \nnet_delay = 2\ndeck_scale = false\nlanguage = \n"));
    ASSERT_TRUE(writeFile(f / "extracted" / "SLES_246.80", "\x7f" "ELF the disc's executable\n"));
    ASSERT_TRUE(writeFile(f / "extracted" / "DATA" / "MAP.BIN", randomBytes(70000, 1)));
    ASSERT_TRUE(writeFile(f / "extracted" / "mc0" / "Mcd001.ps2", randomBytes(8192, 2)));
    ASSERT_TRUE(writeFile(f / "extracted" / "mc1" / "Mcd002.ps2", randomBytes(8192, 3)));
    ASSERT_TRUE(writeFile(f / "mods" / "Brighter Lanterns" / "mod.ini",
                          "name = Brighter Lanterns\nversion = 1.2\nenabled = true\npriority = 5\n"));
    ASSERT_TRUE(writeFile(f / "mods" / "Brighter Lanterns" / "files" / "DATA" / "LAMP.TEX", randomBytes(3000, 4)));
    ASSERT_TRUE(writeFile(f / "eos.ini", "ProductId = p1\nSandboxId = s1\nDeploymentId = d1\nClientId = c1\n"
                                         "ClientSecret = secret\n"));
    ASSERT_TRUE(writeFile(f / "run_log.txt", "stand-in: exiting with status 0\n"));
    fs::permissions(f / "run_log.txt", fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(writeFile(f / "setup_output.txt", "Copying DATA/MAP.BIN\nPROGRESS 100\n"));
    ASSERT_TRUE(writeFile(f / "build_output.txt", "STEP Done\nPROGRESS 100\n"));
    fs::copy_file(f / ".standin" / "ps2EntryRunner", f / "ps2EntryRunner");
    ASSERT_GT(fs::last_write_time(f / "ps2EntryRunner"), fs::last_write_time(f / "build_game.sh"));
  }

  // The mirror's latest release: `version`'s description with its assets'
  // addresses on this server, and without the signature when `signed_` is false.
  void publish(const std::string& version, bool signed_ = true) {
    const std::string from = "http://127.0.0.1:1/v" + version + "/";
    const std::string to = server_->url(version + "/");
    std::istringstream in(readFile(releaseFolder(version) / "release.json"));
    std::string text, line;
    while (std::getline(in, line)) {
      for (size_t at = line.find(from); at != std::string::npos; at = line.find(from, at)) {
        line.replace(at, from.size(), to);
      }
      if (!signed_ && line.find(".minisig\"") != std::string::npos) {
        text.erase(text.find_last_of(','), 1);  // the asset before it is the last one now
        continue;
      }
      text += line + "\n";
    }
    ASSERT_NE(text.find(to + setupName(version)), std::string::npos) << text;
    ASSERT_TRUE(writeFile(site_ / "latest.json", text));
  }

  // How often the server has answered a request for `path`.
  int served(const std::string& path) {
    std::istringstream log(readFile(requests_));
    int count = 0;
    for (std::string line; std::getline(log, line);) count += line == "/" + path ? 1 : 0;
    return count;
  }

  std::vector<std::string> launcherEnvironment() const {
    return {"QUILLON_RELEASES_URL=" + server_->url("latest.json"), "CURL_CA_BUNDLE=" + cert_.string(),
            "SSL_CERT_FILE=" + cert_.string(), "WGETRC=" + wgetrc_.string(), "TMPDIR=" + tmp_.path().string(),
            "HOME=" + home_.string(), "XDG_DATA_HOME=" + (home_ / "data").string()};
  }

  // The player starts the folder's launcher; its output, and that of the
  // installer it hands off to, goes to output.txt.
  std::unique_ptr<LauncherProcess> startLauncher() {
    return std::make_unique<LauncherProcess>(road_ / "QuillonLauncher", displayName(), layout_.uiOverride,
                                             launcherEnvironment(), output_);
  }

  // The launcher's window once its home screen shows and has settled, after
  // its update check has fetched the release description (and a moment to
  // draw what it found: the picture settles after that).
  Window homeScreenAfterCheck(LauncherProcess& launcher, int checksBefore) {
    const Window window = waitForHomeScreen(launcher);
    if (window == 0) return 0;
    if (!waitFor([&] { return served("latest.json") > checksBefore; }, 60)) return 0;
    if (!x11::waitUntilStill(display_, window, 1.0, 30)) return 0;
    XGetWindowAttributes(display_, window, &attributes_);
    return window;
  }

  // The green pixels of the bottom bar's offer (its icon and line, edges
  // and all): left of the middle of its Update button, on that button's row,
  // where the harness draws it.
  int offerGreen(const x11::Picture& picture) {
    const ImVec2 update = itemCentre(layout_, attributes_, offerOf("1.1.0", "1.0.0"), "Update");
    const int top = std::max(0, static_cast<int>(update.y) - static_cast<int>(14 * layout_.scale));
    const int bottom = std::min(picture.height, static_cast<int>(update.y) + static_cast<int>(14 * layout_.scale));
    int count = 0;
    for (int y = top; y < bottom; ++y) {
      for (int x = 0; x < static_cast<int>(update.x) && x < picture.width; ++x) {
        const unsigned char* p = &picture.rgb[3 * (static_cast<size_t>(y) * picture.width + x)];
        count += p[1] >= 120 && p[1] - p[0] >= 60 && p[1] - p[2] >= 60;
      }
    }
    return count;
  }

  // A window of the launcher that is not `old`'s process, once it shows its
  // home screen and has settled; 0 when none did within `seconds`.
  Window newLauncherWindow(pid_t old, double seconds) {
    Window window = 0;
    waitFor([&] {
      window = x11::findWindow(display_, e2e::kWindowTitle, true);
      return window != 0 && windowPid(display_, window) != old;
    }, seconds);
    if (window == 0 || windowPid(display_, window) == old) return 0;
    x11::Picture picture;
    const bool shown = waitFor([&] {
      return x11::grab(display_, window, picture) && picture.count(kGreen[0], kGreen[1], kGreen[2], 3) >= 500;
    }, 60);
    if (!shown || !x11::waitUntilStill(display_, window, 1.0, 30)) return 0;
    XGetWindowAttributes(display_, window, &attributes_);
    return window;
  }

  // Closes a launcher that is not our child (an installer started it): the
  // window's close request, then its lock let go.
  void closeStarted(Window window) {
    const pid_t pid = windowPid(display_, window);
    x11::sendCloseRequest(display_, window);
    EXPECT_TRUE(waitFor([&] { return ::kill(pid, 0) != 0 && lockFree(road_); }, 30)) << "it did not close";
  }

  // Whether the launchers and the installers they started have written
  // `text` to their output (an installer may still be finishing its last line).
  bool said(const std::string& text) {
    return waitFor([&] { return readFile(output_).find(text) != std::string::npos; }, 30);
  }

  void save(Window window, const std::string& state) {
    shot_ = shoot(window, std::string("road_") + layout_.name + "_" + state);
  }
  int greenNow(Window window) {
    x11::Picture picture;
    return x11::grab(display_, window, picture) ? picture.count(kGreen[0], kGreen[1], kGreen[2], 3) : -1;
  }

  // The bottom bar's offer of `version` (over the 1.0.0 launcher's first
  // start: the installed notice gives way to it).
  std::function<void(UiHarness&)> offerOf(const std::string& version, const std::string& installed) {
    return [=](UiHarness& ui) {
      ui.info.latestVersion = version;
      ui.info.installedVersion = installed;
      ui.info.downloadSize = fs::file_size(releaseFolder(version) / setupName(version));
      ui.info.publish(UpdateState::Available);
      ui.facts.update = UpdateState::Available;
      ui.facts.gameBuilt = ui.facts.buildScriptPresent = ui.facts.setupToolPresent = true;
    };
  }

  // Update in the bar, then Update in the dialog, where the harness finds
  // them in this layout. The bar's button is clicked until the dialog dims
  // the window.
  void pressUpdate(Window window, const std::string& version, const std::string& installed, bool shootDialog) {
    const auto offer = offerOf(version, installed);
    const ImVec2 bar = itemCentre(layout_, attributes_, offer, "Update");
    const ImVec2 dialog = itemCentre(layout_, attributes_, offer, std::string(kIconDownload) + "  Update", "Update");
    ASSERT_GT(bar.x, 0);
    ASSERT_GT(dialog.x, 0);
    const int undimmed = greenNow(window);
    ASSERT_TRUE(waitFor([&] {
      x11::click(display_, window, static_cast<int>(bar.x), static_cast<int>(bar.y));
      return waitFor([&] { return greenNow(window) < undimmed / 4; }, 1.5);
    }, 30)) << "the offer's Update did not open the dialog";
    if (shootDialog) save(window, "dialog");
    x11::click(display_, window, static_cast<int>(dialog.x), static_cast<int>(dialog.y));
  }

  void runRoad();
  void updateTo110();
  void rollBack120();
  void refuse130();

  Layout layout_ = kDesktop;
  TempFolder tmp_;  // the launchers' temporary folder: the downloads and the setup's unpacked copy
  const fs::path home_ = root_ / "home";
  const fs::path road_ = root_ / "Quillon games";
  const fs::path site_ = root_ / "mirror";
  const fs::path cert_ = root_ / "cert.pem";
  const fs::path key_ = root_ / "key.pem";
  const fs::path wgetrc_ = root_ / "wgetrc";
  const fs::path requests_ = root_ / "requests.txt";
  const fs::path output_ = root_ / "output.txt";
  std::unique_ptr<HttpServer> server_;
  Fingerprint players_;
  XWindowAttributes attributes_{};
  x11::Picture shot_;
};

// ---------------------------------------------------------------------------
// The road
// ---------------------------------------------------------------------------

// 1.1.0: offered to the 1.0.0 launcher, downloaded, handed off; the installer
// waits for the launcher to close, switches, and starts the new launcher (no
// child of ours), which says it was updated.
void UpdateRoad::updateTo110() {
  ASSERT_NO_FATAL_FAILURE(publish("1.1.0"));
  auto launcher = startLauncher();
  ASSERT_TRUE(launcher->started());
  const Window window = homeScreenAfterCheck(*launcher, served("latest.json"));
  ASSERT_NE(window, 0u) << "the 1.0.0 launcher did not show its home screen after its check";
  save(window, "offer");
  EXPECT_GT(offerGreen(shot_), kOfferedGreen) << "the offer of 1.1.0 shows";
  ASSERT_NO_FATAL_FAILURE(pressUpdate(window, "1.1.0", "1.0.0", true));

  ASSERT_TRUE(launcher->waitForExit(90)) << "the launcher did not quit after the download";
  EXPECT_TRUE(WIFEXITED(launcher->status()) && WEXITSTATUS(launcher->status()) == 0);
  EXPECT_EQ(served("1.1.0/" + setupName("1.1.0")), 1);
  EXPECT_EQ(served("1.1.0/" + setupName("1.1.0") + ".minisig"), 1);
  const Window updated = newLauncherWindow(launcher->pid(), 120);
  ASSERT_NE(updated, 0u) << "no new launcher window; the installer said:\n" << readFile(output_);
  save(updated, "updated");

  const pid_t pid = windowPid(display_, updated);
  EXPECT_EQ(programOf(pid), road_ / ".quillon/versions/1.1.0/QuillonLauncher");
  EXPECT_NE(parentOf(pid), ::getpid()) << "the installer started it, not the test";
  EXPECT_EQ(linkTarget(road_ / ".quillon/current"), "versions/1.1.0");
  EXPECT_EQ(linkTarget(road_ / ".quillon/previous"), "versions/1.0.0");
  EXPECT_EQ(readFile(road_ / "version.txt"), "1.1.0\n");
  EXPECT_FALSE(fs::exists(road_ / ".quillon/notice.txt")) << "the new launcher took the notice";
  EXPECT_TRUE(said("Quillon is updated to 1.1.0 in " + road_.string())) << readFile(output_);
  EXPECT_EQ(shot_.count(kAmber[0], kAmber[1], kAmber[2], 10), 0) << "the update is no error";
  const Fingerprint now = fingerprint(road_, true);
  EXPECT_TRUE(sameButNewBackups(players_, now)) << "player files touched:" << differences(players_, now);
  // The old launcher backed up the memory cards before it handed off; later
  // updates find them unchanged and make no other backup.
  EXPECT_EQ(backedUpCards(now).size(), 2u) << differences(players_, now);
  players_ = now;
  EXPECT_GT(fs::last_write_time(road_ / "build_game.sh"), fs::last_write_time(road_ / "ps2EntryRunner"))
      << "the new build script is newer than the built game";

  // The Advanced page offers the rebuild.
  UiHarness ui(layout_.scale, ImVec2(static_cast<float>(attributes_.width), static_cast<float>(attributes_.height)));
  ui.state.gameMode = ui.state.couchMode = layout_.gameMode;
  ui.frames(2);
  const ui_hooks::Item* tab = ui.find(ui::kSettingsTabs[kAdvancedTab].label);
  ASSERT_NE(tab, nullptr);
  x11::click(display_, updated, static_cast<int>((tab->min.x + tab->max.x) / 2),
             static_cast<int>((tab->min.y + tab->max.y) / 2));
  x11::scroll(display_, updated, 4, 4, 0);  // the pointer away, where it highlights nothing
  ASSERT_TRUE(x11::waitUntilStill(display_, updated, 0.8, 30));
  save(updated, "rebuild_offered");
  closeStarted(updated);
}

// 1.2.0: the same road, but its launcher cannot start: the installer puts
// 1.1.0 back and starts it, which says why; started again, it does not offer
// 1.2.0.
void UpdateRoad::rollBack120() {
  ASSERT_NO_FATAL_FAILURE(publish("1.2.0"));
  auto launcher = startLauncher();
  ASSERT_TRUE(launcher->started());
  const Window window = homeScreenAfterCheck(*launcher, served("latest.json"));
  ASSERT_NE(window, 0u) << "the 1.1.0 launcher did not show its home screen after its check";
  ASSERT_NO_FATAL_FAILURE(pressUpdate(window, "1.2.0", "1.1.0", false));
  ASSERT_TRUE(launcher->waitForExit(90)) << "the launcher did not quit after the download";

  const Window rolledBack = newLauncherWindow(launcher->pid(), 120);
  ASSERT_NE(rolledBack, 0u) << "no launcher came back; the installer said:\n" << readFile(output_);
  save(rolledBack, "rolled_back");
  EXPECT_GT(shot_.count(kAmber[0], kAmber[1], kAmber[2], 10), 40) << "the rollback shows as an error";
  EXPECT_EQ(programOf(windowPid(display_, rolledBack)), road_ / ".quillon/versions/1.1.0/QuillonLauncher");
  EXPECT_EQ(linkTarget(road_ / ".quillon/current"), "versions/1.1.0");
  EXPECT_EQ(readFile(road_ / "version.txt"), "1.1.0\n");
  EXPECT_FALSE(fs::exists(road_ / ".quillon/versions/1.2.0"));
  EXPECT_EQ(readFile(road_ / ".quillon/skip_version.txt"), "1.2.0\n");
  EXPECT_FALSE(fs::exists(road_ / ".quillon/notice.txt")) << "the launcher took the notice";
  // The installer's own words: the reason is the dynamic loader's, about the library.
  const std::string output = readFile(output_);
  const std::string rolledBackLine = "Quillon 1.2.0 could not start on this PC and was rolled back: ";
  const size_t line = output.find(rolledBackLine);
  ASSERT_NE(line, std::string::npos) << output;
  const size_t from = line + rolledBackLine.size();
  const std::string reason = output.substr(from, output.find('\n', from) - from);
  EXPECT_NE(reason.find("error while loading shared libraries: "), std::string::npos) << reason;
  EXPECT_NE(reason.find("libEOSSDK-Linux-Shipping.so"), std::string::npos) << reason;
  const Fingerprint now = fingerprint(road_, true);
  EXPECT_TRUE(sameButNewBackups(players_, now)) << "player files touched:" << differences(players_, now);

  // The whole reason, in the tooltip of the line shortened to fit the desktop
  // window (Game Mode's wider bar shows it whole).
  const ImVec2 status = itemCentre(layout_, attributes_, [&](UiHarness& ui) {
    applyInstallNotice(ui.state, parseInstallNotice("rolled-back\n1.2.0\n" + reason + "\n", road_));
    ui.facts.gameBuilt = ui.facts.buildScriptPresent = ui.facts.setupToolPresent = true;
  }, "##status");
  if (!layout_.gameMode && status.x > 0) {
    x11::scroll(display_, rolledBack, static_cast<int>(status.x), static_cast<int>(status.y), 0);
    save(rolledBack, "rolled_back_reason");
    x11::scroll(display_, rolledBack, 4, 4, 0);
  }
  closeStarted(rolledBack);

  // Started again: the check reads 1.2.0 and does not offer it.
  auto again = startLauncher();
  ASSERT_TRUE(again->started());
  const int setups = served("1.2.0/" + setupName("1.2.0"));
  const Window skipped = homeScreenAfterCheck(*again, served("latest.json"));
  ASSERT_NE(skipped, 0u);
  save(skipped, "skipped");
  EXPECT_LT(offerGreen(shot_), kOfferedGreen) << "1.2.0 is offered again";
  EXPECT_EQ(served("1.2.0/" + setupName("1.2.0")), setups);
  closeLauncher(*again, skipped);
}

// 1.3.0 signed by another key: offered, downloaded and refused, nothing
// started and nothing in the folder changed; without its signature in the
// description it is not offered at all.
void UpdateRoad::refuse130() {
  ASSERT_NO_FATAL_FAILURE(publish("1.3.0"));
  const Fingerprint folderBefore = fingerprint(road_, false);
  // The setups started before stay in the temporary folder for a day.
  const Fingerprint tmpBefore = fingerprint(tmp_.path(), false);
  auto launcher = startLauncher();
  ASSERT_TRUE(launcher->started());
  const Window window = homeScreenAfterCheck(*launcher, served("latest.json"));
  ASSERT_NE(window, 0u);
  ASSERT_NO_FATAL_FAILURE(pressUpdate(window, "1.3.0", "1.1.0", false));
  ASSERT_TRUE(waitFor([&] { return served("1.3.0/" + setupName("1.3.0") + ".minisig") == 1; }, 60))
      << "the signature was never fetched";
  x11::Picture picture;
  ASSERT_TRUE(waitFor([&] {
    return x11::grab(display_, window, picture) && picture.count(kAmber[0], kAmber[1], kAmber[2], 10) > 40;
  }, 30)) << "no refusal in the bottom bar";
  x11::scroll(display_, window, 4, 4, 0);
  ASSERT_TRUE(x11::waitUntilStill(display_, window, 1.0, 30));
  save(window, "refused");
  EXPECT_TRUE(launcher->running()) << "the launcher stays";
  const Fingerprint tmpAfter = fingerprint(tmp_.path(), false);
  EXPECT_TRUE(tmpAfter == tmpBefore) << "the refused setup was kept or unpacked:" << differences(tmpBefore, tmpAfter);
  const Fingerprint folderAfter = fingerprint(road_, false);
  EXPECT_TRUE(folderAfter == folderBefore) << "the folder changed:" << differences(folderBefore, folderAfter);
  closeLauncher(*launcher, window);

  ASSERT_NO_FATAL_FAILURE(publish("1.3.0", false));
  auto again = startLauncher();
  ASSERT_TRUE(again->started());
  const int setups = served("1.3.0/" + setupName("1.3.0"));
  const Window unsigned_ = homeScreenAfterCheck(*again, served("latest.json"));
  ASSERT_NE(unsigned_, 0u);
  save(unsigned_, "not_offered");
  EXPECT_LT(offerGreen(shot_), kOfferedGreen) << "a setup without its signature is offered";
  EXPECT_EQ(served("1.3.0/" + setupName("1.3.0")), setups);
  closeLauncher(*again, unsigned_);
  const Fingerprint now = fingerprint(road_, true);
  EXPECT_TRUE(sameButNewBackups(players_, now)) << "player files touched:" << differences(players_, now);
}

void UpdateRoad::runRoad() {
  const auto started = std::chrono::steady_clock::now();
  ASSERT_NO_FATAL_FAILURE(updateTo110());
  ASSERT_NO_FATAL_FAILURE(rollBack120());
  ASSERT_NO_FATAL_FAILURE(refuse130());
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
  std::printf("the %s road took %.1f s\n", layout_.name, took.count());
}

TEST_F(UpdateRoad, Desktop) {
  layout_ = kDesktop;
  runRoad();
}

TEST_F(UpdateRoad, GameMode) {
  layout_ = kGameMode;
  runRoad();
}

}  // namespace
