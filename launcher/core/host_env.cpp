// Host detection from the environment and the DMI product name, and the
// one-time Steam Deck default for the resolution scale. No window is needed:
// the environment comes in as a lookup so tests can hand in their own.
#include "core/host_env.h"

#include "settings/settings.h"

#include <cstdlib>

#include "common/files.h"
#include "base/text.h"

namespace launcher {

namespace {

// The kernel's DMI file is one short line; we look at no more than this.
constexpr size_t kDmiReadBytes = 4096;

// The first line of the DMI file, without its line feed; nullopt when the file
// is empty or cannot be read. Like every sysfs file it reports a size that is
// not its length, which the read does not rely on.
std::optional<std::string> productName(const std::filesystem::path& file) {
  const ReadResult start = readOutsideFile(file, {.maxBytes = kDmiReadBytes, .cutAtLimit = true});
  if (!start.ok() || start.bytes.empty()) return std::nullopt;
  return std::string(firstLine(start.bytes));
}

}  // namespace

EnvLookup processEnvironment() {
  return [](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  };
}

bool envFlagSet(const EnvLookup& env, const char* name) {
  const std::optional<std::string> value = env(name);
  return value && !value->empty() && *value != "0";
}

HostFlags detectHost(const EnvLookup& env) {
  HostFlags flags;
  if (const std::optional<std::string> ui = env("QUILLON_LAUNCHER_UI")) {
    // The player's override decides alone; an unknown or empty value means desktop.
    const std::string value = lowerAscii(*ui);
    flags.gameMode = value == "gamescope";
    flags.couchMode = flags.gameMode || value == "couch";
    return flags;
  }
  if (envFlagSet(env, "GAMESCOPE_WAYLAND_DISPLAY")) {
    flags.gameMode = true;
  } else {
    const std::optional<std::string> desktop = env("XDG_CURRENT_DESKTOP");
    flags.gameMode = desktop && lowerAscii(*desktop) == "gamescope";
  }
  flags.couchMode =
      flags.gameMode || envFlagSet(env, "SteamDeck") || envFlagSet(env, "SteamTenfoot");
  return flags;
}

bool isSteamDeck(const EnvLookup& env, const std::filesystem::path& dmiProductName) {
  if (envFlagSet(env, "SteamDeck")) return true;
  const std::optional<std::string> product = productName(dmiProductName);
  return product && (*product == "Jupiter" || *product == "Galileo");
}

bool applySteamDeckAdjustment(LauncherSettings& settings, const EnvLookup& env,
                              const std::filesystem::path& dmiProductName) {
  if (settings.deck_scale || !isSteamDeck(env, dmiProductName)) return false;
  // The Deck's small screen does better with the automatic resolution; we only
  // change the scale the player has not touched (3 is the default).
  if (settings.scale == 3) settings.scale = 0;
  settings.deck_scale = true;
  return true;
}

}  // namespace launcher
