// libFuzzer target for what the update check reads from a release description:
// the JSON string lookup, the setup asset with its size, digest and signature,
// and the version rules. The input is the document; its first three lines
// double as three version texts. Checked: the lookup reports a key where the
// document has it; the chosen asset is a Linux setup, with no size, digest or
// signature without one, and its signature is its own URL plus ".minisig"; a
// version list printed again reads the same; "newer" is a strict order (never
// both ways, never of itself, transitive) that ignores trailing zeros.
#include <cstdint>
#include <string>
#include <vector>

#include "build_update/update_check.h"
#include "fuzz_support.h"

using namespace launcher;

namespace {

std::string printed(const std::vector<int64_t>& version) {
  std::string text = "v";
  for (size_t i = 0; i < version.size(); ++i) text += (i ? "." : "") + std::to_string(version[i]);
  return text;
}

void checkLookup(const std::string& document, const std::string& key, size_t from) {
  size_t position = std::string::npos;
  const std::string value = jsonStringValue(document, key, from, &position);
  const std::string quoted = "\"" + key + "\"";
  if (position == std::string::npos) {
    FUZZ_CHECK(value.empty());
    FUZZ_CHECK(document.find(quoted, from) == std::string::npos);
    return;
  }
  FUZZ_CHECK(position == document.find(quoted, from));
  FUZZ_CHECK(value.size() < document.size() - position);
}

void checkVersions(const std::string& a, const std::string& b, const std::string& c) {
  const std::vector<int64_t> va = parseVersion(a), vb = parseVersion(b), vc = parseVersion(c);
  for (const auto& v : {va, vb, vc}) {
    for (int64_t n : v) FUZZ_CHECK(n >= 0);
    FUZZ_CHECK(parseVersion(printed(v)) == v);
    std::vector<int64_t> padded = v;
    padded.push_back(0);
    FUZZ_CHECK(!isNewerVersion(v, padded) && !isNewerVersion(padded, v));
    FUZZ_CHECK(!isNewerVersion(v, v));
  }
  FUZZ_CHECK(!(isNewerVersion(va, vb) && isNewerVersion(vb, va)));
  if (isNewerVersion(va, vb) && isNewerVersion(vb, vc)) FUZZ_CHECK(isNewerVersion(va, vc));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string document(fuzz::asText(data, size));
  const ReleaseDescription release = readReleaseDescription(document);
  if (release.downloadUrl.empty()) {
    FUZZ_CHECK(release.downloadSize == 0 && release.digest.empty() && release.signatureUrl.empty());
  } else {
    FUZZ_CHECK(release.signatureUrl.empty() || release.signatureUrl == release.downloadUrl + ".minisig");
    const std::string suffix = "-linux-x86_64.run";
    FUZZ_CHECK(release.downloadUrl.size() >= suffix.size() &&
               release.downloadUrl.compare(release.downloadUrl.size() - suffix.size(), suffix.size(), suffix) == 0);
  }
  for (const char* key : {"tag_name", "browser_download_url", "size", "digest"}) {
    checkLookup(document, key, 0);
    checkLookup(document, key, size / 2);
    checkLookup(document, key, size + 1);
  }
  const auto lines = fuzz::splitParts(document, '\n', 4);
  checkVersions(lines[0], lines[1], lines[2]);
  checkVersions(release.tag, lines[0], lines[1]);
  return 0;
}
