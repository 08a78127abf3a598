// How the launcher is being run: on a desktop, in a controller-first "couch"
// setting, or inside gamescope (Game Mode). Decided once at start-up from the
// environment, plus the one-time Steam Deck default for the resolution scale.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace launcher {

struct LauncherSettings;

// Looks up an environment variable; nullopt when it does not exist.
using EnvLookup = std::function<std::optional<std::string>(const char* name)>;

// The process environment through getenv.
EnvLookup processEnvironment();

struct HostFlags {
  bool couchMode = false;
  bool gameMode = false;
};

// A variable counts as set when it exists, is not empty and is not exactly "0".
bool envFlagSet(const EnvLookup& env, const char* name);

HostFlags detectHost(const EnvLookup& env);

inline const char* kDmiProductNameFile = "/sys/devices/virtual/dmi/id/product_name";

// SteamDeck flag set, or the DMI product name's first line is "Jupiter" or "Galileo".
bool isSteamDeck(const EnvLookup& env, const std::filesystem::path& dmiProductName);

// While deck_scale is false and the machine is a Steam Deck: scale 3 becomes 0 and
// deck_scale true. Returns true when the record changed (the caller saves it then).
bool applySteamDeckAdjustment(LauncherSettings& settings, const EnvLookup& env,
                              const std::filesystem::path& dmiProductName);

}  // namespace launcher
