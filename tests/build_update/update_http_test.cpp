// The fetch, the update check and the download against a real HTTP server on
// 127.0.0.1, with the real curl and wget, the setups signed by the real
// minisign; and the hand-off to the setup.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>

#include "build_update/http_fetch.h"
#include "build_update/file_digest.h"
#include "build_update/release_signature.h"
#include "build_update/update_check.h"
#include "build_update/update_download.h"
#include "build_update/update_info.h"
#include "process/child_process.h"
#include "saves/save_backup.h"
#include "settings/install_layout.h"
#include "state/launcher_state.h"
#include "support/http_server.h"
#include "support/minisign.h"
#include "support/programs.h"
#include "support/temp_folder.h"

using namespace launcher;

namespace fs = std::filesystem;
using namespace testing_support;

namespace {

// Sets an environment variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old, had_ = true;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() { had_ ? setenv(name_, old_.c_str(), 1) : unsetenv(name_); }

 private:
  const char* name_;
  std::string old_;
  bool had_ = false;
};

// A folder of links to the named tools, to be the whole PATH.
fs::path toolFolder(const TempFolder& dir, const std::string& name, std::initializer_list<const char*> tools) {
  const fs::path bin = dir / name;
  fs::create_directories(bin);
  for (const char* tool : tools) {
    for (const char* place : {"/usr/bin/", "/bin/", "/usr/local/bin/"}) {
      if (fs::exists(std::string(place) + tool)) {
        fs::create_symlink(std::string(place) + tool, bin / tool);
        break;
      }
    }
  }
  return bin;
}

class UpdateHttp : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(site_.path() / "files");
    writeFile(site_ / "files" / "doc.json", "{\"tag_name\": \"v9.9\"}");
    server_ = std::make_unique<HttpServer>(QLN_HTTP_SERVER, site_.path() / "files");
    if (!server_->ok()) GTEST_SKIP() << "python3 cannot run the test server";
    fs::create_directories(tmp_.path());
    tmpEnv_ = std::make_unique<ScopedEnv>("TMPDIR", tmp_.path().string());
    ASSERT_TRUE(makeMinisignKey(keys_.path(), "release", key_));
    const std::optional<ReleaseKey> key = parseReleaseKeyFile(readFile(key_.publicKeyFile));
    ASSERT_TRUE(key.has_value());
    releaseKey_ = *key;
  }

  // A setup served under files/, with its signature beside it (name.minisig).
  void serveSigned(const std::string& name, const std::string& content) {
    ASSERT_TRUE(writeFile(site_ / "files" / name, content));
    ASSERT_TRUE(minisignFile(key_, site_ / "files" / name));
  }

  // The download checks its setup's signature, served beside it, by our key.
  void expectSignature(UpdateInfo& info) const {
    info.signatureUrl = info.downloadUrl + ".minisig";
    info.releaseKey = releaseKey_;
  }

  // Empty, or else the names of what was left behind.
  std::string leftInTmp() const {
    std::string names;
    for (const auto& entry : fs::directory_iterator(tmp_.path())) names += entry.path().filename().string() + " ";
    return names;
  }

  TempFolder site_;
  TempFolder tmp_;
  TempFolder tools_;
  TempFolder keys_;
  std::unique_ptr<HttpServer> server_;
  std::unique_ptr<ScopedEnv> tmpEnv_;
  MinisignKey key_;
  ReleaseKey releaseKey_;
};

TEST_F(UpdateHttp, FetchWithEachToolAndTheirFailures) {
  struct Case { const char* name; std::initializer_list<const char*> tools; };
  const Case cases[] = {{"curl", {"curl", "wget"}}, {"wget", {"wget"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedEnv path("PATH", toolFolder(tools_, c.name, c.tools).string());
    std::string body, error;
    ASSERT_TRUE(fetchUrl(server_->url("doc.json"), &body, {}, error)) << error;
    EXPECT_EQ(body, "{\"tag_name\": \"v9.9\"}");
    EXPECT_EQ(leftInTmp(), "") << "no quillon-http- file or folder is left behind";

    // Quotes, a dollar sign and a semicolon reach the tool as part of one argument.
    ASSERT_TRUE(fetchUrl(server_->url("doc.json?q='x\"$HOME;true"), &body, {}, error)) << error;
    EXPECT_EQ(body, "{\"tag_name\": \"v9.9\"}");

    const std::string missing = server_->url("status/404");
    EXPECT_FALSE(fetchUrl(missing, &body, {}, error));
    EXPECT_EQ(error, "Cannot download " + missing);
    EXPECT_EQ(leftInTmp(), "");

    const fs::path out = tmp_ / "setup.run";
    EXPECT_TRUE(fetchUrl(server_->url("doc.json"), nullptr, out, error));
    EXPECT_EQ(readFile(out), "{\"tag_name\": \"v9.9\"}");
    fs::remove(out);
    if (std::string(c.name) == "curl") {
      // wget retries a connection that closed early, so only curl fails at once here;
      // the download's size check catches a short file whichever tool fetched it.
      EXPECT_FALSE(fetchUrl(server_->url("short/doc.json"), nullptr, out, error)) << "a body shorter than announced";
      fs::remove(out);  // the file form leaves the tool's file to the caller
    }
  }
  ScopedEnv path("PATH", toolFolder(tools_, "none", {}).string());
  std::string error;
  const fs::path out = tmp_ / "never.run";
  EXPECT_FALSE(fetchUrl(server_->url("doc.json"), nullptr, out, error));
  EXPECT_EQ(error, "Neither curl nor wget is installed.");
  EXPECT_FALSE(fs::exists(out));
}

// The address always comes last, after "--"; an https one keeps curl on https
// and gives wget --https-only.
TEST(FetchArguments, EachToolWithItsLimits) {
  struct Case {
    const char* name;
    const char* tool;
    const char* url;
    FetchLimits limits;
    std::vector<std::string> args;
  };
  const std::string accept = "Accept: application/vnd.github+json, */*";
  const Case cases[] = {
      {"curl, https", "curl", "https://example.org/a", {},
       {"curl", "-fsSL", "-A", "Quillon-Launcher", "-H", accept, "--connect-timeout", "15", "--speed-limit", "1024",
        "--speed-time", "30", "--proto", "=https", "--proto-redir", "=https", "-o", "/o", "--",
        "https://example.org/a"}},
      {"curl, https in capitals", "curl", "HTTPS://example.org/a", {},
       {"curl", "-fsSL", "-A", "Quillon-Launcher", "-H", accept, "--connect-timeout", "15", "--speed-limit", "1024",
        "--speed-time", "30", "--proto", "=https", "--proto-redir", "=https", "-o", "/o", "--",
        "HTTPS://example.org/a"}},
      {"curl, http, other limits", "curl", "http://127.0.0.1:1/x", {.connectSeconds = 2, .stallSeconds = 3},
       {"curl", "-fsSL", "-A", "Quillon-Launcher", "-H", accept, "--connect-timeout", "2", "--speed-limit", "1024",
        "--speed-time", "3", "-o", "/o", "--", "http://127.0.0.1:1/x"}},
      {"wget, https", "wget", "https://example.org/a", {},
       {"wget", "-q", "-U", "Quillon-Launcher", "--timeout=30", "--tries=2", "--https-only", "-O", "/o", "--",
        "https://example.org/a"}},
      {"wget, anything else", "wget", "-a b", {.stallSeconds = 4, .tries = 1},
       {"wget", "-q", "-U", "Quillon-Launcher", "--timeout=4", "--tries=1", "-O", "/o", "--", "-a b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fetchArguments(c.tool, "/o", c.url, c.limits), c.args);
  }
}

TEST(FetchLimits, StallSecondsFromTheEnvironment) {
  struct Case {
    const char* value;  // nullptr: unset
    int seconds;
  };
  const Case cases[] = {{nullptr, 30}, {"", 30},  {"2", 2},    {"3600", 3600}, {"0", 30},
                        {"3601", 30},  {"-2", 30}, {"2s", 30}, {" 2", 30},     {"99999999999999999999", 30}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(unset)");
    std::unique_ptr<ScopedEnv> env;
    if (c.value) env = std::make_unique<ScopedEnv>("QUILLON_HTTP_STALL_SECONDS", c.value);
    else unsetenv("QUILLON_HTTP_STALL_SECONDS");
    const FetchLimits limits = fetchLimitsFromEnvironment();
    EXPECT_EQ(limits.stallSeconds, c.seconds);
    EXPECT_EQ(limits.connectSeconds, c.value && c.seconds != 30 ? c.seconds : 15);
    EXPECT_EQ(limits.tries, 2);
  }
}

// An address that looks like an option reaches the real tools as an address:
// before "--", both would have printed their version and "succeeded".
TEST_F(UpdateHttp, AnAddressStartingWithADashIsNoOption) {
  for (const char* tool : {"curl", "wget"}) {
    SCOPED_TRACE(tool);
    ScopedEnv path("PATH", toolFolder(tools_, tool, {tool}).string());
    for (const char* url : {"--version", "-h"}) {
      SCOPED_TRACE(url);
      std::string body = "old", error;
      EXPECT_FALSE(fetchUrl(url, &body, {}, error));
      EXPECT_EQ(error, std::string("Cannot download ") + url);
      const fs::path out = tmp_ / "setup.run";
      EXPECT_FALSE(fetchUrl(url, nullptr, out, error));
      fs::remove(out);
      EXPECT_EQ(leftInTmp(), "");
    }
  }
}

// A release description served for the check, pointing at a served setup and,
// unless told otherwise, at its signature.
std::string releaseFor(const HttpServer& server, const std::string& tag, const std::string& setupPath, uint64_t size,
                       const std::string& digest, bool withSignature = true) {
  const std::string signature =
      R"(, {"name": "setup.minisig", "size": 1, "browser_download_url": ")" + server.url(setupPath) + R"(.minisig"})";
  return R"({"tag_name": ")" + tag + R"(", "assets": [{"name": "setup", "size": )" + std::to_string(size) +
         (digest.empty() ? "" : R"(, "digest": ")" + digest + "\"") + R"(, "browser_download_url": ")" +
         server.url(setupPath) + R"("})" + (withSignature ? signature : "") + "]}";
}

TEST_F(UpdateHttp, CheckPublishesWhatTheReleaseSays) {
  struct Case {
    const char* name;
    const char* installed;
    std::string document;
    UpdateState state;
    const char* latest;
    const char* skipVersion = "";
  };
  const Case cases[] = {
      {"newer", "1.9", releaseFor(*server_, "v1.10", "Quillon-1.10-linux-x86_64.run", 5, ""), UpdateState::Available, "1.10"},
      {"same", "1.2", releaseFor(*server_, "v1.2.0", "Quillon-1.2-linux-x86_64.run", 5, ""), UpdateState::UpToDate, "1.2.0"},
      {"no linux setup", "1.0", releaseFor(*server_, "v2.0", "Quillon-2.0-windows.zip", 5, ""), UpdateState::UpToDate, "2.0"},
      {"not JSON", "1.0", "<html>", UpdateState::UpToDate, ""},
      // A setup we would refuse after its download is not offered at all.
      {"newer but unsigned", "1.9", releaseFor(*server_, "v2.0", "Quillon-2.0-linux-x86_64.run", 5, "", false),
       UpdateState::UpToDate, "2.0"},
      // A version given up on (rolled back, or gone back from) is not offered
      // again; one newer than it is.
      {"the skipped version", "1.9", releaseFor(*server_, "v2.0", "Quillon-2.0-linux-x86_64.run", 5, ""),
       UpdateState::UpToDate, "2.0", "2.0"},
      {"older than the skipped version", "1.9", releaseFor(*server_, "v2.0", "Quillon-2.0-linux-x86_64.run", 5, ""),
       UpdateState::UpToDate, "2.0", "v2.1"},
      {"newer than the skipped version", "1.9", releaseFor(*server_, "v2.0.1", "Quillon-2.0.1-linux-x86_64.run", 5, ""),
       UpdateState::Available, "2.0.1", "2.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(site_ / "files" / "latest.json", c.document);
    UpdateInfo info;
    info.installedVersion = c.installed;
    info.skipVersion = c.skipVersion;
    runUpdateCheck(info, server_->url("latest.json"));
    EXPECT_EQ(info.load(), c.state);
    EXPECT_EQ(info.latestVersion, c.latest);
    if (c.state == UpdateState::Available) {
      EXPECT_EQ(info.signatureUrl, info.downloadUrl + ".minisig");
    }
  }
  UpdateInfo failed;
  runUpdateCheck(failed, server_->url("status/500"));
  EXPECT_EQ(failed.load(), UpdateState::CheckFailed);
}

// The download thread's outcomes: the file is only ever there, executable, when
// it is exactly what the release announced.
TEST_F(UpdateHttp, DownloadChecksSizeAndDigest) {
  const std::string setup = "#!/bin/sh\necho setup\n";
  serveSigned("Quillon-2.0-linux-x86_64.run", setup);
  const std::string good = "sha256:" + sha256Hex(setup);
  struct Case {
    const char* name;
    std::string path;
    uint64_t size;
    std::string digest;
    const char* error;
    bool releaseOverHttps = false;
  };
  const Case cases[] = {
      {"complete", "Quillon-2.0-linux-x86_64.run", setup.size(), "", ""},
      {"complete with its digest", "Quillon-2.0-linux-x86_64.run", setup.size(), good, ""},
      {"no size announced", "Quillon-2.0-linux-x86_64.run", 0, "", ""},
      {"size differs", "Quillon-2.0-linux-x86_64.run", setup.size() + 1, "", "The download is incomplete. Try again."},
      // A wrong digest is no short download: retrying fetches the same file.
      {"digest differs", "Quillon-2.0-linux-x86_64.run", setup.size(), "sha256:" + std::string(64, '0'),
       "The downloaded file is not the one the release announced (its SHA-256 digest differs). It was not "
       "started."},
      {"digest we cannot check", "Quillon-2.0-linux-x86_64.run", setup.size(), "md5:abc",
       "The release gives a digest the launcher cannot check. The download was not started."},
      {"server error", "status/404", 10, "", "Cannot download "},
      {"plain http setup of a release read over https", "Quillon-2.0-linux-x86_64.run", setup.size(), "",
       "Cannot download http://", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UpdateInfo info;
    info.downloadUrl = server_->url(c.path);
    info.downloadSize = c.size;
    info.downloadDigest = c.digest;
    info.releaseOverHttps = c.releaseOverHttps;
    expectSignature(info);
    info.publish(UpdateState::Available);
    ASSERT_TRUE(prepareUpdateDownload(info));
    runUpdateDownload(info);
    const fs::path folder = info.downloadTarget.parent_path();
    struct stat st {};
    if (std::string(c.error).empty()) {
      ASSERT_EQ(stat(folder.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 0777, 0700u) << "a private folder";
      EXPECT_EQ(info.load(), UpdateState::Downloaded);
      EXPECT_EQ(info.downloadTarget.filename(), "Quillon-2.0-linux-x86_64.run");
      ASSERT_EQ(stat(info.downloadTarget.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 0777, 0755u);
      EXPECT_EQ(readFile(info.downloadTarget), setup);
    } else {
      EXPECT_EQ(info.load(), UpdateState::Available);
      EXPECT_EQ(info.downloadError.rfind(c.error, 0), 0u) << info.downloadError;
      if (c.releaseOverHttps) {
        EXPECT_EQ(info.downloadError, "Cannot download " + info.downloadUrl + ": not an https address.");
      }
      EXPECT_FALSE(fs::exists(folder)) << "a failed download takes its folder with it";
      EXPECT_EQ(leftInTmp(), "");
    }
    fs::remove_all(folder);
  }
}

// Only a setup signed by the release key is kept: every other way it comes
// ends in a refusal that names the reason, with nothing left in the temporary
// folder and nothing started.
TEST_F(UpdateHttp, DownloadKeepsOnlyASetupSignedByTheReleaseKey) {
  const fs::path marker = site_ / "started.txt";
  const std::string setup = "#!/bin/sh\necho started > '" + marker.string() + "'\n";
  serveSigned("Quillon-2.0-linux-x86_64.run", setup);
  // Signed by another key; and a setup changed after it was signed.
  MinisignKey other;
  ASSERT_TRUE(makeMinisignKey(keys_.path(), "other", other));
  writeFile(site_ / "files" / "other" / "Quillon-2.0-linux-x86_64.run", setup);
  ASSERT_TRUE(minisignFile(other, site_ / "files" / "other" / "Quillon-2.0-linux-x86_64.run"));
  serveSigned("changed/Quillon-2.0-linux-x86_64.run", setup);
  std::string changed = setup;
  changed.replace(changed.find("started"), 7, "STARTED");  // the announced size still fits
  writeFile(site_ / "files" / "changed" / "Quillon-2.0-linux-x86_64.run", changed);
  writeFile(site_ / "files" / "garbled.minisig", "untrusted comment: x\nnot base64\n");

  const std::string unsigned_ = "The download is not signed by Quillon's release key. It was not started.";
  struct Case {
    const char* name;
    std::string setupPath;
    std::string signaturePath;  // empty: the release names no signature
    bool launcherHasKey;
    std::string error;          // empty: kept, and handed off
  };
  const Case cases[] = {
      {"signed by the release key", "Quillon-2.0-linux-x86_64.run", "Quillon-2.0-linux-x86_64.run.minisig", true, ""},
      {"signed by another key", "other/Quillon-2.0-linux-x86_64.run", "other/Quillon-2.0-linux-x86_64.run.minisig",
       true, unsigned_},
      {"changed after signing", "changed/Quillon-2.0-linux-x86_64.run",
       "changed/Quillon-2.0-linux-x86_64.run.minisig", true, unsigned_},
      {"no signature named", "Quillon-2.0-linux-x86_64.run", "", true, unsigned_},
      {"not a signature", "Quillon-2.0-linux-x86_64.run", "garbled.minisig", true, unsigned_},
      {"a launcher without a key", "Quillon-2.0-linux-x86_64.run", "Quillon-2.0-linux-x86_64.run.minisig", false,
       unsigned_},
      {"signature missing on the server", "Quillon-2.0-linux-x86_64.run", "status/404",
       true, "The download was not started: its signature could not be fetched from "},
      // A reply past the signature's small bound is no signature either.
      {"an endless signature", "Quillon-2.0-linux-x86_64.run", "endless", true,
       "The download was not started: its signature could not be fetched from "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UpdateInfo info;
    info.downloadUrl = server_->url(c.setupPath);
    info.downloadSize = setup.size();
    if (!c.signaturePath.empty()) info.signatureUrl = server_->url(c.signaturePath);
    if (c.launcherHasKey) info.releaseKey = releaseKey_;
    info.publish(UpdateState::Available);
    ASSERT_TRUE(prepareUpdateDownload(info));
    runUpdateDownload(info);
    LauncherState state;
    handOffUpdate(state, info);
    if (c.error.empty()) {
      EXPECT_TRUE(info.quitRequested);
      EXPECT_TRUE(waitFor([&] { return fs::exists(marker); }, 10)) << "the setup ran";
      fs::remove(marker);
      fs::remove_all(info.downloadTarget.parent_path());
      continue;
    }
    EXPECT_EQ(info.load(), UpdateState::Available);
    EXPECT_FALSE(info.quitRequested);
    const std::string expected = c.error.ends_with(" from ") ? c.error + info.signatureUrl : c.error;
    EXPECT_EQ(info.downloadError, expected);
    EXPECT_EQ(leftInTmp(), "");
    EXPECT_FALSE(fs::exists(marker)) << "nothing was started";
  }
}

// The served setup proves it ran, in a session of its own, in the launcher
// folder and told which folder that is, by writing a marker: its session, its
// working directory, QUILLON_UPDATE_FOLDER and its arguments, a line each.
TEST_F(UpdateHttp, HandOffStartsTheSetupAndQuits) {
  const fs::path marker = site_ / "marker.txt";
  serveSigned("Quillon-2.0-linux-x86_64.run",
              "#!/bin/sh\n{ ps -o sid= -p $$; pwd; echo \"$QUILLON_UPDATE_FOLDER\"; echo \"$#\"; } > '" +
                  marker.string() + ".tmp'; mv '" + marker.string() + ".tmp' '" + marker.string() + "'\n");
  UpdateInfo info;
  info.downloadUrl = server_->url("Quillon-2.0-linux-x86_64.run");
  expectSignature(info);
  info.publish(UpdateState::Available);
  ASSERT_TRUE(prepareUpdateDownload(info));
  runUpdateDownload(info);
  ASSERT_EQ(info.load(), UpdateState::Downloaded);

  // Our own working directory is elsewhere: the setup must not inherit it.
  const fs::path ownFolder = fs::current_path();
  fs::current_path(site_.path());
  LauncherState state;
  handOffUpdate(state, info);
  fs::current_path(ownFolder);
  EXPECT_TRUE(info.quitRequested);
  EXPECT_TRUE(state.statusText.empty());
  ASSERT_TRUE(waitFor([&] { return fs::exists(marker); }, 10)) << "the setup ran";
  const std::string record = readFile(marker);
  EXPECT_NE(std::stol(record), static_cast<long>(getsid(0))) << "in a session of its own";
  const std::string folder = launcherFolder().string();
  ASSERT_NE(folder, site_.path().string());
  EXPECT_EQ(record.substr(record.find('\n') + 1), folder + "\n" + folder + "\n0\n")
      << "started in the launcher folder, told so, with no arguments";
  fs::remove_all(info.downloadTarget.parent_path());
}

// The memory cards are backed up just before the hand-off. A backup that
// cannot be made stops the update with the reason, and the player's next
// Update goes on without one.
TEST_F(UpdateHttp, HandOffBacksUpTheSavesFirstAndAFailedBackupAsks) {
  const fs::path backups = backupsFolder();
  if (fs::exists(backups)) GTEST_SKIP() << backups << " is in the way";  // not ours to change
  const fs::path marker = site_ / "marker.txt";
  serveSigned("Quillon-2.0-linux-x86_64.run", "#!/bin/sh\necho ran > '" + marker.string() + "'\n");
  TempFolder game;
  fs::create_directories(game / "extracted" / "mc0");
  writeFile(game / "extracted" / "SLES_246.80", "\x7F" "ELF the game");
  writeFile(game / "extracted" / "mc0" / "Mcd001.ps2", std::string(4096, 's'));
  LauncherState state;
  state.gameExecutable = game / "extracted" / "SLES_246.80";
  UpdateInfo info;
  info.downloadUrl = server_->url("Quillon-2.0-linux-x86_64.run");
  expectSignature(info);
  auto download = [&] {
    info.publish(UpdateState::Available);
    ASSERT_TRUE(prepareUpdateDownload(info));
    runUpdateDownload(info);
    ASSERT_EQ(info.load(), UpdateState::Downloaded);
  };

  // backups/ cannot be made: a file stands in its place.
  writeFile(backups, "in the way");
  ASSERT_NO_FATAL_FAILURE(download());
  handOffUpdate(state, info);
  fs::remove(backups);
  EXPECT_FALSE(info.quitRequested);
  EXPECT_EQ(info.load(), UpdateState::Available);
  EXPECT_TRUE(state.statusIsError);
  EXPECT_TRUE(state.statusText.starts_with("Your saves could not be backed up: ")) << state.statusText;
  EXPECT_NE(state.statusText.find("press Update again to update without a backup"), std::string::npos);
  EXPECT_FALSE(fs::exists(info.downloadTarget.parent_path())) << "the download is not left behind";

  // The player presses Update again: no backup, the setup starts.
  ASSERT_NO_FATAL_FAILURE(download());
  handOffUpdate(state, info);
  EXPECT_TRUE(info.quitRequested);
  EXPECT_TRUE(waitFor([&] { return fs::exists(marker); }, 10)) << "the setup ran";
  EXPECT_FALSE(fs::exists(backups));
  fs::remove_all(info.downloadTarget.parent_path());

  // A launcher started afresh backs up before its hand-off.
  fs::remove(marker);
  UpdateInfo fresh;
  fresh.downloadUrl = info.downloadUrl;
  expectSignature(fresh);
  fresh.publish(UpdateState::Available);
  ASSERT_TRUE(prepareUpdateDownload(fresh));
  runUpdateDownload(fresh);
  ASSERT_EQ(fresh.load(), UpdateState::Downloaded);
  state.statusText.clear();
  handOffUpdate(state, fresh);
  EXPECT_TRUE(fresh.quitRequested) << state.statusText;
  const std::vector<BackupEntry> made = listBackups(backups);
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(readFile(made[0].folder / "mc0" / "Mcd001.ps2"), std::string(4096, 's'));
  fs::remove_all(backups);
  fs::remove_all(fresh.downloadTarget.parent_path());
}

TEST_F(UpdateHttp, SetupThatCannotStartLeavesTheUpdateAvailable) {
  serveSigned("Broken-linux-x86_64.run", "no interpreter line\n");
  UpdateInfo info;
  info.downloadUrl = server_->url("Broken-linux-x86_64.run");
  expectSignature(info);
  info.publish(UpdateState::Available);
  ASSERT_TRUE(prepareUpdateDownload(info));
  runUpdateDownload(info);
  ASSERT_EQ(info.load(), UpdateState::Downloaded);
  LauncherState state;
  handOffUpdate(state, info);
  EXPECT_FALSE(info.quitRequested);
  EXPECT_EQ(info.load(), UpdateState::Available);
  EXPECT_TRUE(state.statusIsError);
  EXPECT_EQ(state.statusText, "Cannot start Broken-linux-x86_64.run: Exec format error");
  EXPECT_TRUE(info.downloadError.empty());
  fs::remove_all(info.downloadTarget.parent_path());
}

// A server that accepts and then goes quiet, before its answer or in the middle
// of the body: each tool gives up after the stall time (2 s here instead of
// 30), the download fails as any other, and Retry then works.
TEST_F(UpdateHttp, StalledServerFailsTheDownloadAndRetryWorks) {
  const std::string setup(64 * 1024, 's');
  serveSigned("Quillon-2.0-linux-x86_64.run", setup);
  ScopedEnv stall("QUILLON_HTTP_STALL_SECONDS", "2");
  const FetchLimits limits = fetchLimitsFromEnvironment();
  ASSERT_EQ(limits.stallSeconds, 2);
  for (const char* tool : {"curl", "wget"}) {
    ScopedEnv path("PATH", toolFolder(tools_, tool, {tool}).string());
    for (const char* stallPath : {"stall/", "stall-early/"}) {
      SCOPED_TRACE(std::string(tool) + " " + stallPath);
      UpdateInfo info;
      info.downloadUrl = server_->url(std::string(stallPath) + "Quillon-2.0-linux-x86_64.run");
      info.downloadSize = setup.size();
      info.publish(UpdateState::Available);
      ASSERT_TRUE(prepareUpdateDownload(info));
      runUpdateDownload(info, limits);
      EXPECT_EQ(info.load(), UpdateState::Available);
      EXPECT_EQ(info.downloadError, "Cannot download " + info.downloadUrl);
      EXPECT_EQ(leftInTmp(), "") << "the partial file went with its folder";

      info.downloadUrl = server_->url("Quillon-2.0-linux-x86_64.run");
      expectSignature(info);
      ASSERT_TRUE(prepareUpdateDownload(info)) << "Retry";
      EXPECT_EQ(info.downloadError, "");
      runUpdateDownload(info, limits);
      EXPECT_EQ(info.load(), UpdateState::Downloaded);
      EXPECT_EQ(readFile(info.downloadTarget), setup);
      fs::remove_all(info.downloadTarget.parent_path());
    }
  }
}

// Cancel beside the download bar, with each tool: the tool is stopped in the
// middle of a stalled transfer (without Cancel it would end only at the stall
// limit, with an error), the partial file and its folder go, and the offer
// comes back with no error. The next attempt is not stopped by the old
// request; Cancel as the download completes keeps the setup from starting.
TEST_F(UpdateHttp, CancelStopsTheToolAndLeavesNothingBehind) {
  const std::string setup(256 * 1024, 's');
  serveSigned("Quillon-2.0-linux-x86_64.run", setup);
  ScopedEnv stall("QUILLON_HTTP_STALL_SECONDS", "20");
  const FetchLimits limits = fetchLimitsFromEnvironment();
  for (const char* tool : {"curl", "wget"}) {
    SCOPED_TRACE(tool);
    ScopedEnv path("PATH", toolFolder(tools_, tool, {tool}).string());
    UpdateInfo info;
    info.downloadUrl = server_->url("stall/Quillon-2.0-linux-x86_64.run");
    info.downloadSize = setup.size();
    info.publish(UpdateState::Available);
    cancelUpdateDownload(info);
    EXPECT_FALSE(info.cancelRequested) << "nothing to cancel while the update is only offered";
    ASSERT_TRUE(prepareUpdateDownload(info));
    std::thread worker([&info, limits] { runUpdateDownload(info, limits); });

    // Part of the first half has reached the file; the server goes quiet after it.
    const fs::path partial = partialDownloadFile(info.downloadTarget);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    std::error_code ec;
    auto arrived = [&] {
      const uintmax_t size = fs::file_size(partial, ec);
      return !ec && size > 0;
    };
    while (!arrived() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(arrived()) << "the download began";
    EXPECT_LE(fs::file_size(partial, ec), setup.size() / 2);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(info.load(), UpdateState::Downloading);
    cancelUpdateDownload(info);
    worker.join();
    EXPECT_EQ(info.load(), UpdateState::Available);
    EXPECT_EQ(info.downloadError, "") << "a cancelled download is no failure";
    EXPECT_EQ(leftInTmp(), "") << "the partial file went with its folder";

    info.downloadUrl = server_->url("Quillon-2.0-linux-x86_64.run");
    expectSignature(info);
    ASSERT_TRUE(prepareUpdateDownload(info));
    runUpdateDownload(info, limits);
    ASSERT_EQ(info.load(), UpdateState::Downloaded) << "the next attempt runs to its end";

    cancelUpdateDownload(info);
    LauncherState state;
    handOffUpdate(state, info);
    EXPECT_FALSE(info.quitRequested) << "the setup is not started after Cancel";
    EXPECT_EQ(info.load(), UpdateState::Available);
    EXPECT_EQ(info.downloadError, "");
    EXPECT_EQ(state.statusText, "");
    EXPECT_EQ(leftInTmp(), "");
  }
}

// A server that sends without end: the release check stops each tool soon
// after the document passes its bound, the temporary folder is left empty,
// and curl gets the bound as --max-filesize for a reply that announces its
// length. The setup download is bounded by the size the release announced.
TEST_F(UpdateHttp, EndlessReplyIsCutAtTheBound) {
  struct Case {
    const char* tool;
    const char* path;
  };
  const Case cases[] = {
      {"curl", "endless"}, {"curl", "endless-announced"}, {"wget", "endless"}, {"wget", "endless-announced"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tool) + " " + c.path);
    ScopedEnv path("PATH", toolFolder(tools_, std::string(c.tool) + "-" + c.path, {c.tool}).string());
    std::string body = "untouched", error;
    EXPECT_FALSE(fetchUrl(server_->url(c.path), &body, {}, error));
    EXPECT_EQ(error.rfind("Cannot download " + server_->url(c.path), 0), 0u) << error;
    EXPECT_LT(body.size(), kFetchedDocumentMaxBytes);
    EXPECT_EQ(leftInTmp(), "") << "the partial document went with its folder";

    UpdateInfo info;
    info.downloadUrl = server_->url(c.path);
    info.downloadSize = 1024 * 1024;
    info.publish(UpdateState::Available);
    ASSERT_TRUE(prepareUpdateDownload(info));
    runUpdateDownload(info);
    EXPECT_EQ(info.load(), UpdateState::Available);
    EXPECT_EQ(info.downloadError.rfind("Cannot download ", 0), 0u) << info.downloadError;
    EXPECT_EQ(leftInTmp(), "");
  }
  const std::vector<std::string> args = fetchArguments("curl", "/o", "http://h/a", {}, kFetchedDocumentMaxBytes);
  const auto at = std::find(args.begin(), args.end(), "--max-filesize");
  ASSERT_NE(at, args.end());
  EXPECT_EQ(*(at + 1), std::to_string(kFetchedDocumentMaxBytes));
}

// A tool still fetching when the launcher exits is stopped with it: the
// thread running it sees it end and the fetch fails; no later fetch starts.
// Runs in a child process, since it stops the tools for the whole process.
TEST_F(UpdateHttp, ToolsStillRunningAtExitAreStopped) {
  ScopedEnv path("PATH", toolFolder(tools_, "curl", {"curl"}).string());
  ScopedEnv stall("QUILLON_HTTP_STALL_SECONDS", "120");
  writeFile(site_ / "files" / "big.json", std::string(64 * 1024, 'x'));
  const std::string url = server_->url("stall/big.json");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::atomic<int> result{-1};
    std::thread fetch([&] {
      std::string body, error;
      result = fetchUrl(url, &body, {}, error, fetchLimitsFromEnvironment()) ? 1 : 0;
    });
    // Until the tool has written the half the server sends.
    bool started = false;
    for (int i = 0; i < 1500 && !started; ++i) {
      std::error_code ec;
      for (const auto& entry : fs::recursive_directory_iterator(tmp_.path(), ec)) {
        started = started || (entry.is_regular_file(ec) && entry.file_size(ec) > 0);
      }
      if (!started) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    stopQuietTools();
    fetch.join();
    std::string body, error;
    const bool later = fetchUrl(url, &body, {}, error);
    ::_exit(!started ? 10 : result != 0 ? 11 : later ? 12 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "10: the tool never started; 11: the fetch was not stopped; "
                                       "12: a fetch ran after the stop";
  EXPECT_EQ(leftInTmp(), "");
}

// Sets a file's (or a link's own) modification time to `age` ago.
void makeOld(const fs::path& path, std::chrono::seconds age) {
  struct timespec times[2] = {};
  times[0].tv_sec = times[1].tv_sec = ::time(nullptr) - age.count();
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// What start-up removes of earlier runs' download folders, and what it leaves.
TEST(StaleUpdateFolders, OnlyOurOldFoldersGoAndNoLinkIsFollowed) {
  using std::chrono::hours;
  TempFolder tmp, outside;
  writeFile(outside / "keep.txt", "not ours");
  fs::create_directories(outside / "folder");
  writeFile(outside / "folder" / "keep.txt", "not ours either");
  fs::permissions(outside / "folder", fs::perms(0700));  // private like ours: only the link tells it apart

  struct Case {
    const char* name;
    const char* entry;
    bool removed;
  };
  const Case cases[] = {
      {"old, with a setup, a partial file, a folder and links inside", "quillon-update-Aa1Bb2", true},
      {"old and empty", "quillon-update-Cc3Dd4", true},
      {"from today: a download may still run", "quillon-update-Ee5Ff6", false},
      {"a link named like ours, to a folder", "quillon-update-Gg7Hh8", false},
      {"a file named like ours", "quillon-update-Ii9Jj0", false},
      {"not quite our name", "quillon-update-Kk1Ll2x", false},
      {"another prefix", "quillon-http-Mm3Nn4", false},
      {"ours by name but not private", "quillon-update-Oo5Pp6", false},
  };
  const fs::path a = tmp / "quillon-update-Aa1Bb2";
  fs::create_directories(a / "inner");
  writeFile(a / "Quillon-2.0-linux-x86_64.run", "setup");
  writeFile(a / "inner" / "x.run.part", "part");
  fs::create_symlink(outside.path(), a / "link-to-folder");
  fs::create_symlink(outside / "keep.txt", a / "inner" / "link-to-file");
  fs::create_directories(tmp / "quillon-update-Cc3Dd4");
  fs::create_directories(tmp / "quillon-update-Ee5Ff6");
  fs::create_symlink(outside / "folder", tmp / "quillon-update-Gg7Hh8");
  writeFile(tmp / "quillon-update-Ii9Jj0", "file");
  fs::create_directories(tmp / "quillon-update-Kk1Ll2x");
  fs::create_directories(tmp / "quillon-http-Mm3Nn4");
  fs::create_directories(tmp / "quillon-update-Oo5Pp6");
  for (const Case& c : cases) {
    const fs::path entry = tmp / c.entry;
    if (!fs::is_symlink(entry) && fs::is_directory(entry))
      fs::permissions(entry, std::string(c.entry) == "quillon-update-Oo5Pp6" ? fs::perms(0755) : fs::perms(0700));
  }
  for (const Case& c : cases) {
    if (std::string(c.entry) != "quillon-update-Ee5Ff6") makeOld(tmp / c.entry, hours(25));
  }
  makeOld(tmp / "quillon-update-Ee5Ff6", hours(23));
  makeOld(outside / "folder", hours(48));

  EXPECT_EQ(removeStaleUpdateFolders(tmp.path()), 2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(!fs::exists(fs::symlink_status(tmp / c.entry)), c.removed);
  }
  EXPECT_EQ(readFile(outside / "keep.txt"), "not ours");
  EXPECT_EQ(readFile(outside / "folder" / "keep.txt"), "not ours either");
  EXPECT_EQ(removeStaleUpdateFolders(tmp / "missing"), 0);
}

// Another user's folder by our name stays; needs root to make one.
TEST(StaleUpdateFolders, AnotherUsersFolderStays) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can give a folder to another user";
  TempFolder tmp;
  const fs::path theirs = tmp / "quillon-update-Qq7Rr8";
  fs::create_directories(theirs);
  writeFile(theirs / "setup.run", "theirs");
  fs::permissions(theirs, fs::perms(0700));
  ASSERT_EQ(chown(theirs.c_str(), 65534, 65534), 0);
  makeOld(theirs, std::chrono::hours(48));
  EXPECT_EQ(removeStaleUpdateFolders(tmp.path()), 0);
  EXPECT_EQ(readFile(theirs / "setup.run"), "theirs");
}

// With the system's limit on threads reached, neither the check nor the
// download can have its thread: each ends in its failure state instead of
// ending the launcher. The limit is real: as "nobody" (root ignores it), in a
// child process.
TEST_F(UpdateHttp, NoThreadForTheCheckOrTheDownload) {
  writeFile(site_ / "files" / "latest.json",
            releaseFor(*server_, "v2.0", "Quillon-2.0-linux-x86_64.run", 5, ""));
  ScopedEnv releases("QUILLON_RELEASES_URL", server_->url("latest.json"));
  fs::permissions(tmp_.path(), fs::perms(0777));  // the download's folder is made as nobody
  enum : int { kOk = 0, kThreadsStillStart = 10, kCheckWrong, kDownloadWrong, kFolderLeft, kErrorEscaped };
  const int result = runUnprivileged([]() -> int {
    const struct rlimit none = {0, 0};
    if (setrlimit(RLIMIT_NPROC, &none) != 0) return kThreadsStillStart;
    try {
      std::thread([] {}).join();
      return kThreadsStillStart;
    } catch (const std::system_error&) {
    }
    const SharedUpdateInfo shared = std::make_shared<UpdateInfo>();
    UpdateInfo& info = *shared;
    try {
      info.installedVersion = "1.0";
      info.publish(UpdateState::Checking);
      startUpdateCheck(shared);
      if (info.load() != UpdateState::CheckFailed || !info.latestVersion.empty()) return kCheckWrong;

      info.downloadUrl = "http://127.0.0.1:1/Quillon-2.0-linux-x86_64.run";
      info.publish(UpdateState::Available);
      beginUpdateDownload(shared);
    } catch (const std::system_error&) {
      return kErrorEscaped;  // in the launcher: the end of it
    }
    if (info.load() != UpdateState::Available ||
        info.downloadError != "Cannot start the download: Resource temporarily unavailable")
      return kDownloadWrong;
    if (fs::exists(info.downloadTarget.parent_path())) return kFolderLeft;
    return kOk;
  });
  if (result == kThreadsStillStart) GTEST_SKIP() << "threads still start under RLIMIT_NPROC 0 here";
  EXPECT_EQ(result, kOk) << "11: check state, 12: download state or error, 13: folder left, 14: the thread's "
                            "error escaped";
  EXPECT_EQ(leftInTmp(), "");
}

// Start-up removes the folders of fetches that a killed launcher left, with
// the same care as the download folders, and leaves a fresh one alone.
TEST(StaleFetchFolders, OldOnesGoFreshOnesStay) {
  TempFolder tmp;
  const fs::path old = tmp / (std::string(kFetchFolderPrefix) + "abcdef");
  const fs::path fresh = tmp / (std::string(kFetchFolderPrefix) + "ghijkl");
  for (const fs::path& folder : {old, fresh}) {
    fs::create_directories(folder);
    ASSERT_EQ(::chmod(folder.c_str(), 0700), 0);
    writeFile(folder / "quillon-http-1.txt", std::string(4096, 'z'));
  }
  makeOld(old, std::chrono::hours(2));
  EXPECT_EQ(removeStaleFetchFolders(tmp.path()), 1);
  EXPECT_FALSE(fs::exists(old));
  EXPECT_TRUE(fs::exists(fresh / "quillon-http-1.txt"));
  EXPECT_EQ(removeStaleUpdateFolders(tmp.path(), std::chrono::seconds(0)), 0) << "not a download folder";
}

}  // namespace
