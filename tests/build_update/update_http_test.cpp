// The fetch, the update check and the download against a real HTTP server on
// 127.0.0.1, with the real curl and wget; and the hand-off to the setup.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "build_update/http_fetch.h"
#include "build_update/sha256.h"
#include "build_update/update_check.h"
#include "build_update/update_download.h"
#include "build_update/update_info.h"
#include "state/launcher_state.h"
#include "support/http_server.h"
#include "support/temp_folder.h"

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
  std::unique_ptr<HttpServer> server_;
  std::unique_ptr<ScopedEnv> tmpEnv_;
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

TEST_F(UpdateHttp, CurlKeepsHttpsUrlsOnHttps) {
  const auto args = fetchArguments("curl", "/tmp/x", "https://api.github.com/repos/a/b");
  const std::vector<std::string> expected = {"curl", "-fsSL", "-A", "Quillon-Launcher", "-H",
                                             "Accept: application/vnd.github+json, */*", "--proto", "=https",
                                             "--proto-redir", "=https", "-o", "/tmp/x",
                                             "https://api.github.com/repos/a/b"};
  EXPECT_EQ(args, expected);
  EXPECT_EQ(fetchArguments("curl", "/o", "http://127.0.0.1:1/x").size(), 9u);
  const std::vector<std::string> wget = {"wget", "-q", "-U", "Quillon-Launcher", "-O", "/o", "a b"};
  EXPECT_EQ(fetchArguments("wget", "/o", "a b"), wget);
}

// A release description served for the check, pointing at a served setup.
std::string releaseFor(const HttpServer& server, const std::string& tag, const std::string& setupPath, uint64_t size,
                       const std::string& digest) {
  return R"({"tag_name": ")" + tag + R"(", "assets": [{"name": "setup", "size": )" + std::to_string(size) +
         (digest.empty() ? "" : R"(, "digest": ")" + digest + "\"") + R"(, "browser_download_url": ")" +
         server.url(setupPath) + R"("}]})";
}

TEST_F(UpdateHttp, CheckPublishesWhatTheReleaseSays) {
  struct Case { const char* name; const char* installed; std::string document; UpdateState state; const char* latest; };
  const Case cases[] = {
      {"newer", "1.9", releaseFor(*server_, "v1.10", "Quillon-1.10-linux-x86_64.run", 5, ""), UpdateState::Available, "1.10"},
      {"same", "1.2", releaseFor(*server_, "v1.2.0", "Quillon-1.2-linux-x86_64.run", 5, ""), UpdateState::UpToDate, "1.2.0"},
      {"no linux setup", "1.0", releaseFor(*server_, "v2.0", "Quillon-2.0-windows.zip", 5, ""), UpdateState::UpToDate, "2.0"},
      {"not JSON", "1.0", "<html>", UpdateState::UpToDate, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(site_ / "files" / "latest.json", c.document);
    UpdateInfo info;
    info.installedVersion = c.installed;
    runUpdateCheck(info, server_->url("latest.json"));
    EXPECT_EQ(info.load(), c.state);
    EXPECT_EQ(info.latestVersion, c.latest);
  }
  UpdateInfo failed;
  runUpdateCheck(failed, server_->url("status/500"));
  EXPECT_EQ(failed.load(), UpdateState::CheckFailed);
}

// The download thread's outcomes: the file is only ever there, executable, when
// it is exactly what the release announced.
TEST_F(UpdateHttp, DownloadChecksSizeAndDigest) {
  const std::string setup = "#!/bin/sh\necho setup\n";
  writeFile(site_ / "files" / "Quillon-2.0-linux-x86_64.run", setup);
  const std::string good = "sha256:" + [&] { Sha256 s; s.update(setup.data(), setup.size()); return s.finishHex(); }();
  struct Case { const char* name; std::string path; uint64_t size; std::string digest; const char* error; };
  const Case cases[] = {
      {"complete", "Quillon-2.0-linux-x86_64.run", setup.size(), "", ""},
      {"complete with its digest", "Quillon-2.0-linux-x86_64.run", setup.size(), good, ""},
      {"no size announced", "Quillon-2.0-linux-x86_64.run", 0, "", ""},
      {"size differs", "Quillon-2.0-linux-x86_64.run", setup.size() + 1, "", "The download is incomplete. Try again."},
      {"digest differs", "Quillon-2.0-linux-x86_64.run", setup.size(), "sha256:" + std::string(64, '0'),
       "The download is incomplete. Try again."},
      {"digest we cannot check", "Quillon-2.0-linux-x86_64.run", setup.size(), "md5:abc",
       "The download is incomplete. Try again."},
      {"server error", "status/404", 10, "", "Cannot download "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UpdateInfo info;
    info.downloadUrl = server_->url(c.path);
    info.downloadSize = c.size;
    info.downloadDigest = c.digest;
    info.publish(UpdateState::Available);
    ASSERT_TRUE(prepareUpdateDownload(info));
    runUpdateDownload(info);
    const fs::path folder = info.downloadTarget.parent_path();
    struct stat st {};
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << "a private folder";
    if (std::string(c.error).empty()) {
      EXPECT_EQ(info.load(), UpdateState::Downloaded);
      EXPECT_EQ(info.downloadTarget.filename(), "Quillon-2.0-linux-x86_64.run");
      ASSERT_EQ(stat(info.downloadTarget.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 0777, 0755u);
      EXPECT_EQ(readFile(info.downloadTarget), setup);
    } else {
      EXPECT_EQ(info.load(), UpdateState::Available);
      EXPECT_EQ(info.downloadError.rfind(c.error, 0), 0u) << info.downloadError;
      EXPECT_TRUE(fs::is_empty(folder)) << "nothing left of a failed download";
    }
    fs::remove_all(folder);
  }
}

// The served setup proves it ran, in a session of its own, by writing a marker.
TEST_F(UpdateHttp, HandOffStartsTheSetupAndQuits) {
  const fs::path marker = site_ / "marker.txt";
  writeFile(site_ / "files" / "Quillon-2.0-linux-x86_64.run",
            "#!/bin/sh\nps -o sid= -p $$ > '" + marker.string() + ".tmp'; mv '" + marker.string() + ".tmp' '" +
                marker.string() + "'\n");
  UpdateInfo info;
  info.downloadUrl = server_->url("Quillon-2.0-linux-x86_64.run");
  info.publish(UpdateState::Available);
  ASSERT_TRUE(prepareUpdateDownload(info));
  runUpdateDownload(info);
  ASSERT_EQ(info.load(), UpdateState::Downloaded);

  LauncherState state;
  handOffUpdate(state, info);
  EXPECT_TRUE(info.quitRequested);
  EXPECT_TRUE(state.statusText.empty());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!fs::exists(marker) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(fs::exists(marker)) << "the setup ran";
  EXPECT_NE(std::stol(readFile(marker)), static_cast<long>(getsid(0))) << "in a session of its own";
  fs::remove_all(info.downloadTarget.parent_path());
}

TEST_F(UpdateHttp, SetupThatCannotStartLeavesTheUpdateAvailable) {
  writeFile(site_ / "files" / "Broken-linux-x86_64.run", "no interpreter line\n");
  UpdateInfo info;
  info.downloadUrl = server_->url("Broken-linux-x86_64.run");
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

}  // namespace
