// libFuzzer target for the applications-menu entry. The input, as the text of
// an entry found under our name, must be read without a fault and give one of
// the three answers. The input as a launcher folder's name, when an entry can
// hold it, must come back out of the entry we write for it as exactly that
// program, and the Exec value alone must read back as it too.
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "process/app_menu.h"

using namespace launcher;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const auto entry = fuzz::scratchPath("quillon-launcher.desktop");
  const std::string text(fuzz::asText(data, size));
  AppMenuPlaces places;
  places.entry = entry;

  FUZZ_CHECK(fuzz::writeFile(entry, text));
  std::string other;
  const AppMenuEntry found = appMenuEntryFor(places, "/games/QuillonLauncher", &other);
  FUZZ_CHECK(found == AppMenuEntry::kAbsent || found == AppMenuEntry::kThisLauncher ||
             found == AppMenuEntry::kOtherLauncher);
  FUZZ_CHECK(found != AppMenuEntry::kAbsent);  // the file is there
  std::string program;
  if (desktopExecProgram(text, program)) FUZZ_CHECK(!program.empty());

  const fs::path launcher = fs::path("/games") / text / "QuillonLauncher";
  std::string written;
  std::string error;
  if (!appMenuEntryText(launcher, written, error)) return 0;
  FUZZ_CHECK(fuzz::writeFile(entry, written));
  FUZZ_CHECK(appMenuEntryFor(places, launcher) == AppMenuEntry::kThisLauncher);
  program.clear();
  FUZZ_CHECK(desktopExecProgram(desktopExecArgument(launcher.string()), program));
  FUZZ_CHECK(program == launcher.string());
  return 0;
}
