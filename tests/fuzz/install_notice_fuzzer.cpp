// libFuzzer target for the installer's notice (.quillon/notice.txt), which
// the launcher turns into its status line at start. Checked: a notice is
// either nothing (no text) or one of the three kinds with its line, an error
// exactly when it is a rollback; the line holds no line break or other control
// byte but the tab; and line breaks written as CRLF, or a last line break
// added, change nothing.
#include <cstdint>
#include <string>

#include "build_update/installed_folder.h"
#include "fuzz_support.h"

using namespace launcher;

namespace {

bool sameNotice(const InstallNotice& a, const InstallNotice& b) {
  return a.kind == b.kind && a.text == b.text && a.isError == b.isError;
}

std::string withCrlf(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(fuzz::asText(data, size));
  const InstallNotice notice = parseInstallNotice(text, "/games/Quillon");
  FUZZ_CHECK((notice.kind == NoticeKind::kNone) == notice.text.empty());
  FUZZ_CHECK(notice.isError == (notice.kind == NoticeKind::kRolledBack));
  for (const char c : notice.text) {
    const unsigned char u = static_cast<unsigned char>(c);
    FUZZ_CHECK((u >= 0x20 && u != 0x7f) || c == '\t');
  }
  FUZZ_CHECK(sameNotice(parseInstallNotice(text + "\n", "/games/Quillon"), notice));
  FUZZ_CHECK(sameNotice(parseInstallNotice(withCrlf(text), "/games/Quillon"), notice));
  return 0;
}
