// Reading the latest release and comparing versions.
#include "build_update/update_check.h"

#include <algorithm>
#include <cstdlib>
#include <system_error>
#include <thread>

#include "common/files.h"
#include "base/text.h"
#include "build_update/http_fetch.h"
#include "build_update/update_info.h"

namespace launcher {

namespace {

constexpr const char* kSetupSuffix = "-linux-x86_64.run";
constexpr const char* kSignatureSuffix = ".minisig";

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The nearest `"key"` at or before `start` and not before `floor`; npos when none.
size_t findBackwards(const std::string& text, const std::string& quotedKey, size_t start, size_t floor) {
  if (text.size() < quotedKey.size()) return std::string::npos;
  start = std::min(start, text.size() - quotedKey.size());
  for (size_t p = start + 1; p-- > floor;) {
    if (text.compare(p, quotedKey.size(), quotedKey) == 0) return p;
  }
  return std::string::npos;
}

// The asset's size: the nearest "size" before its URL key, then the number after it.
uint64_t sizeBefore(const std::string& document, size_t urlKey) {
  if (document.size() < 6) return 0;
  const size_t p = findBackwards(document, "\"size\"", urlKey, 0);
  if (p == std::string::npos) return 0;
  size_t i = p + 6;
  while (i < document.size() && (document[i] == ':' || isBlank(document[i]))) ++i;
  // Digits only (no sign), held at the largest value instead of wrapping.
  return i < document.size() && isDigit(document[i]) ? parseLeadingInt(document, i).magnitude : 0;
}

}  // namespace

std::string readInstalledVersion(const std::filesystem::path& versionFile) {
  const ReadResult start = readOutsideFile(versionFile, {.maxBytes = kVersionFileMaxBytes, .cutAtLimit = true});
  if (!start.ok()) return {};
  return std::string(trimBlanks(firstLine(start.bytes)));
}

std::string releasesUrl() {
  if (const char* url = std::getenv("QUILLON_RELEASES_URL"); url && *url) return url;
  return "https://api.github.com/repos/Harrowgate/Quillon/releases/latest";
}

std::string jsonStringValue(const std::string& text, const std::string& key, size_t from, size_t* position) {
  const std::string quoted = "\"" + key + "\"";
  const size_t found = text.find(quoted, from);
  if (found == std::string::npos) return {};
  if (position) *position = found;
  size_t i = found + quoted.size();
  while (i < text.size() && (text[i] == ':' || isBlank(text[i]))) ++i;
  if (i >= text.size() || text[i] != '"') return {};
  std::string value;
  for (++i; i < text.size() && text[i] != '"'; ++i) {
    if (text[i] == '\\') {
      if (++i >= text.size()) break;
    }
    value += text[i];
  }
  return value;
}

std::vector<int64_t> parseVersion(const std::string& text) {
  std::vector<int64_t> list;
  size_t i = (!text.empty() && (text[0] == 'v' || text[0] == 'V')) ? 1 : 0;
  while (i < text.size() && isDigit(text[i])) {
    // Digits only, held at INT64_MAX instead of wrapping.
    const LeadingInt number = parseLeadingInt(text, i);
    list.push_back(number.value());
    i = number.end;
    if (i >= text.size()) break;
    if (text[i] != '.' || i + 1 == text.size()) break;
    ++i;
  }
  return list;
}

bool isNewerVersion(const std::vector<int64_t>& latest, const std::vector<int64_t>& installed) {
  const size_t n = std::max(latest.size(), installed.size());
  for (size_t k = 0; k < n; ++k) {
    const int64_t a = k < latest.size() ? latest[k] : 0;
    const int64_t b = k < installed.size() ? installed[k] : 0;
    if (a != b) return a > b;
  }
  return false;
}

namespace {

// Whether some asset's URL is exactly `url`.
bool hasAssetUrl(const std::string& document, const std::string& url) {
  for (size_t from = 0;;) {
    size_t position = std::string::npos;
    const std::string value = jsonStringValue(document, "browser_download_url", from, &position);
    if (position == std::string::npos) return false;
    if (value == url) return true;
    from = position + 1;
  }
}

}  // namespace

ReleaseDescription readReleaseDescription(const std::string& document) {
  ReleaseDescription release;
  release.tag = jsonStringValue(document, "tag_name", 0, nullptr);
  size_t from = 0;
  size_t previousUrlKey = 0;
  for (;;) {
    size_t position = 0;
    const std::string url = jsonStringValue(document, "browser_download_url", from, &position);
    if (url.empty()) break;
    if (url.size() >= 17 && url.ends_with(kSetupSuffix)) {
      release.downloadUrl = url;
      release.downloadSize = sizeBefore(document, position);
      // The digest belongs to this asset only: it stands among the asset's
      // fields, after the previous asset's URL.
      const size_t digestKey = findBackwards(document, "\"digest\"", position, previousUrlKey);
      if (digestKey != std::string::npos) release.digest = jsonStringValue(document, "digest", digestKey, nullptr);
      // Its signature is an asset of its own, anywhere in the list.
      if (hasAssetUrl(document, url + kSignatureSuffix)) release.signatureUrl = url + kSignatureSuffix;
      break;
    }
    previousUrlKey = position;
    from = position + 1;
  }
  return release;
}

void runUpdateCheck(UpdateInfo& info, const std::string& url, const FetchLimits& limits) {
  std::string document, error;
  if (!fetchUrl(url, &document, {}, error, limits)) {
    info.publish(UpdateState::CheckFailed);
    return;
  }
  const ReleaseDescription release = readReleaseDescription(document);
  info.downloadUrl = release.downloadUrl;
  info.downloadSize = release.downloadSize;
  info.downloadDigest = release.digest;
  info.signatureUrl = release.signatureUrl;
  info.releaseOverHttps = isHttpsUrl(url);
  info.latestVersion = (!release.tag.empty() && release.tag[0] == 'v') ? release.tag.substr(1) : release.tag;
  // An unsigned setup would be refused after its download: it is not offered.
  if (release.downloadUrl.empty() || release.signatureUrl.empty()) {
    info.publish(UpdateState::UpToDate);
    return;
  }
  const std::vector<int64_t> latest = parseVersion(release.tag);
  const bool newer = isNewerVersion(latest, parseVersion(info.installedVersion)) &&
                     (info.skipVersion.empty() || isNewerVersion(latest, parseVersion(info.skipVersion)));
  info.publish(newer ? UpdateState::Available : UpdateState::UpToDate);
}

void startUpdateCheck(const SharedUpdateInfo& info) {
  // The environment is read here, on the frame loop's thread.
  try {
    std::thread([info, url = releasesUrl(), limits = fetchLimitsFromEnvironment()] {
      runUpdateCheck(*info, url, limits);
    }).detach();
  } catch (const std::system_error&) {
    // No thread (the system's limit on threads reached): as a failed fetch.
    info->publish(UpdateState::CheckFailed);
  }
}

}  // namespace launcher
