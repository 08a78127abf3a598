// Host detection: the environment rules and the override, the Steam Deck test
// on real DMI-like files, and the one-time scale adjustment.
#include "core/host_env.h"

#include "settings/settings.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

using namespace launcher;

namespace {

using testing_support::TempFolder;
using testing_support::writeFile;

namespace fs = std::filesystem;
using Env = std::map<std::string, std::string>;

// Each case gets a lookup that sees only the variables it lists. The lambda captures the map by
// value, so the lookup outlives the Env passed in.
EnvLookup lookupIn(const Env& env) {
  return [env](const char* name) -> std::optional<std::string> {
    const auto it = env.find(name);
    // A name missing from the map reads as unset (nullopt), which the cases keep apart from a name
    // set to the empty string.
    if (it == env.end()) return std::nullopt;
    return it->second;
  };
}

// The cases pin down when envFlagSet counts a variable as set: it must be present, not empty and
// not exactly "0". So "00", " 0" and "false" all count, and the name is matched case-sensitively.
TEST(EnvFlagSet, Values) {
  struct Case {
    const char* name;
    Env env;
    bool expected;
  };
  const Case cases[] = {
      {"absent", {}, false},
      {"empty", {{"SteamDeck", ""}}, false},
      {"exactly 0", {{"SteamDeck", "0"}}, false},
      {"1", {{"SteamDeck", "1"}}, true},
      {"00 is not exactly 0", {{"SteamDeck", "00"}}, true},
      {"0 with a blank is not exactly 0", {{"SteamDeck", " 0"}}, true},
      {"the word false still counts", {{"SteamDeck", "false"}}, true},
      {"another name set", {{"steamdeck", "1"}}, false},
  };
  for (const Case& c : cases) {
    // SCOPED_TRACE adds the case name to any failure in the loop body, since every case shares one
    // EXPECT line.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(envFlagSet(lookupIn(c.env), "SteamDeck"), c.expected);
  }
}

// Without the override, these are the rules. A gamescope display that is neither empty nor "0", or
// a desktop name equal to gamescope in any case, gives couch and game mode. A set SteamDeck or
// SteamTenfoot gives couch only. Once QUILLON_LAUNCHER_UI is present, even empty, it decides
// alone: "couch" or "gamescope" in any case picks a mode, and anything else turns both off.
TEST(DetectHost, Environment) {
  struct Case {
    const char* name;
    Env env;
    bool couch;
    bool game;
  };
  const Case cases[] = {
      // without the override
      {"plain desktop", {{"XDG_CURRENT_DESKTOP", "KDE"}}, false, false},
      {"empty environment", {}, false, false},
      {"gamescope display", {{"GAMESCOPE_WAYLAND_DISPLAY", "gamescope-0"}}, true, true},
      {"gamescope display 0 falls to the desktop name",
       {{"GAMESCOPE_WAYLAND_DISPLAY", "0"}, {"XDG_CURRENT_DESKTOP", "KDE"}}, false, false},
      {"empty gamescope display, desktop named gamescope",
       {{"GAMESCOPE_WAYLAND_DISPLAY", ""}, {"XDG_CURRENT_DESKTOP", "gamescope"}}, true, true},
      {"desktop name in mixed case", {{"XDG_CURRENT_DESKTOP", "GameScope"}}, true, true},
      {"desktop name list is not gamescope", {{"XDG_CURRENT_DESKTOP", "gamescope:KDE"}}, false,
       false},
      {"SteamDeck set", {{"SteamDeck", "1"}}, true, false},
      {"SteamDeck 0", {{"SteamDeck", "0"}}, false, false},
      {"SteamTenfoot set (Big Picture)", {{"SteamTenfoot", "1"}}, true, false},
      {"SteamTenfoot empty", {{"SteamTenfoot", ""}}, false, false},
      // the override decides alone
      {"couch inside gamescope",
       {{"QUILLON_LAUNCHER_UI", "couch"}, {"GAMESCOPE_WAYLAND_DISPLAY", "gamescope-0"}}, true,
       false},
      {"gamescope on a desktop", {{"QUILLON_LAUNCHER_UI", "gamescope"}}, true, true},
      {"GAMESCOPE in capitals", {{"QUILLON_LAUNCHER_UI", "GAMESCOPE"}}, true, true},
      {"Couch in mixed case", {{"QUILLON_LAUNCHER_UI", "Couch"}}, true, false},
      {"empty override turns everything off",
       {{"QUILLON_LAUNCHER_UI", ""}, {"GAMESCOPE_WAYLAND_DISPLAY", "gamescope-0"},
        {"SteamDeck", "1"}},
       false, false},
      {"desktop", {{"QUILLON_LAUNCHER_UI", "desktop"}, {"SteamTenfoot", "1"}}, false, false},
      {"unknown word", {{"QUILLON_LAUNCHER_UI", "tv"}, {"SteamDeck", "1"}}, false, false},
      {"blank around the word is not trimmed",
       {{"QUILLON_LAUNCHER_UI", " couch"}, {"SteamDeck", "1"}}, false, false},
      {"override 0 is still an override", {{"QUILLON_LAUNCHER_UI", "0"}, {"SteamDeck", "1"}},
       false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const HostFlags flags = detectHost(lookupIn(c.env));
    EXPECT_EQ(flags.couchMode, c.couch);
    EXPECT_EQ(flags.gameMode, c.game);
  }
}

TEST(ProcessEnvironment, ReadsTheRealEnvironment) {
  // The lookup is taken before any setenv, so the checks below show it reads the environment at
  // each call. They also show it keeps an empty value apart from an unset one.
  const EnvLookup env = processEnvironment();
  // ASSERT on setenv's result, so a failed setenv stops the test instead of giving misleading
  // EXPECT failures.
  ASSERT_EQ(::setenv("QLN_HOST_ENV_TEST", "", 1), 0);
  EXPECT_EQ(env("QLN_HOST_ENV_TEST"), std::optional<std::string>(""));
  ASSERT_EQ(::setenv("QLN_HOST_ENV_TEST", "couch", 1), 0);
  EXPECT_EQ(env("QLN_HOST_ENV_TEST"), std::optional<std::string>("couch"));
  ASSERT_EQ(::unsetenv("QLN_HOST_ENV_TEST"), 0);
  EXPECT_EQ(env("QLN_HOST_ENV_TEST"), std::nullopt);
}

// ---------------------------------------------------------------------------
// Steam Deck

TEST(IsSteamDeck, ProductNameFile) {
  struct Case {
    const char* name;
    const char* contents;  // nullptr: no file
    bool expected;
  };
  const Case cases[] = {
      {"Jupiter (LCD Deck)", "Jupiter\n", true},
      {"Galileo (OLED Deck)", "Galileo\n", true},
      {"no line break", "Galileo", true},
      {"lower case", "jupiter\n", false},
      {"trailing blank", "Jupiter \n", false},
      {"carriage return kept as read", "Jupiter\r\n", false},
      {"only the first line counts", "Steam Deck\nJupiter\n", false},
      {"another machine", "ThinkPad X1 Carbon\n", false},
      {"empty file", "", false},
      {"missing file", nullptr, false},
  };
  TempFolder dir;
  const fs::path file = dir / "product_name";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The file is removed first so each case starts without it; a nullptr case then reads a
    // missing file.
    fs::remove(file);
    if (c.contents != nullptr) {
      ASSERT_TRUE(writeFile(file, c.contents));
    }
    // Only an exact first line of "Jupiter" or "Galileo", with or without its line break, counts.
    // A change of case, a blank or a carriage return makes it fail.
    EXPECT_EQ(isSteamDeck(lookupIn({}), file), c.expected);
    // The SteamDeck variable says yes on its own; set to 0 it adds nothing.
    EXPECT_TRUE(isSteamDeck(lookupIn({{"SteamDeck", "1"}}), file));
    EXPECT_EQ(isSteamDeck(lookupIn({{"SteamDeck", "0"}}), file), c.expected);
  }
  // A folder where the product-name file should be reads as not a Deck.
  fs::create_directory(dir / "a_folder");
  EXPECT_FALSE(isSteamDeck(lookupIn({}), dir / "a_folder"));
}

// On a Deck not yet adjusted, scale 3 becomes 0 and any other scale is kept, while deck_scale is
// set either way. Once deck_scale is true, or on a machine that is not a Deck, nothing changes and
// the call returns false.
TEST(SteamDeckAdjustment, Cases) {
  struct Case {
    const char* name;
    bool deck;
    int32_t scaleBefore;
    bool deckScaleBefore;
    bool changed;
    int32_t scaleAfter;
  };
  const Case cases[] = {
      {"Deck, default scale: automatic", true, 3, false, true, 0},
      {"Deck, scale 2: only marked", true, 2, false, true, 2},
      {"Deck, scale 0: only marked", true, 0, false, true, 0},
      {"Deck, already adjusted: scale 3 chosen later is kept", true, 3, true, false, 3},
      {"not a Deck: nothing, so the test runs again next start", false, 3, false, false, 3},
  };
  TempFolder dir;
  ASSERT_TRUE(writeFile(dir / "jupiter", "Jupiter\n"));
  ASSERT_TRUE(writeFile(dir / "desktop", "Desktop PC\n"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LauncherSettings settings;
    settings.elf = "/games/SLES_246.80";
    settings.volume = 80;
    settings.scale = c.scaleBefore;
    settings.deck_scale = c.deckScaleBefore;
    // The copy keeps elf and volume, so the EXPECT below also checks they come through untouched.
    // In the first case, scale goes from 3 to 0 and deck_scale from false to true.
    LauncherSettings expected = settings;
    expected.scale = c.scaleAfter;
    expected.deck_scale = c.deckScaleBefore || c.changed;

    // Picks which prepared file stands in for the DMI product name.
    const fs::path dmi = dir / (c.deck ? "jupiter" : "desktop");
    EXPECT_EQ(applySteamDeckAdjustment(settings, lookupIn({}), dmi), c.changed);
    EXPECT_EQ(settings, expected);
  }
}

// The adjustment happens once: a second start with the saved record changes nothing.
TEST(SteamDeckAdjustment, OnlyOnce) {
  TempFolder dir;
  LauncherSettings settings;
  const EnvLookup deck = lookupIn({{"SteamDeck", "1"}});
  // The DMI path does not exist, so only the SteamDeck variable makes this a Deck.
  ASSERT_TRUE(applySteamDeckAdjustment(settings, deck, dir / "missing"));
  // Saving and reloading checks that deck_scale survives launcher.ini. Setting scale to 3
  // afterwards acts as a player's later choice, which the second call must leave alone.
  ASSERT_TRUE(saveSettingsTo(dir / "launcher.ini", settings));
  LauncherSettings next = loadSettingsFrom(dir / "launcher.ini");
  next.scale = 3;
  EXPECT_FALSE(applySteamDeckAdjustment(next, deck, dir / "missing"));
  EXPECT_EQ(next.scale, 3);
}

}  // namespace
