// The translations at run time, read from real catalogues that msgfmt made of a
// small fixture (tests/po/fixture): texts, formats whose translation moves the
// arguments, plural forms as each language makes them, a switch of language
// while the program runs, and which language the desktop's variables ask for.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "base/translate.h"

namespace {

// ---------------------------------------------------------------------------
// The desktop's choice

TEST(LanguageFromEnvironment, FirstVariableThatNamesAKnownLanguage) {
  struct Case {
    const char* name;
    const char* language;
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    const char* expected;
  };
  const Case cases[] = {
      {"nothing set", nullptr, nullptr, nullptr, nullptr, "en"},
      {"LANG with territory and character set", nullptr, nullptr, nullptr, "fr_FR.UTF-8", "fr"},
      {"LANG with a modifier", nullptr, nullptr, nullptr, "de_DE@euro", "de"},
      {"LANG of another territory", nullptr, nullptr, nullptr, "fr_CA.UTF-8", "fr"},
      {"a language we do not speak", nullptr, nullptr, nullptr, "pt_BR.UTF-8", "en"},
      {"a name that only starts like one", nullptr, nullptr, nullptr, "frr_DE.UTF-8", "en"},
      {"LANGUAGE's first known entry wins", "nl:de:fr", nullptr, nullptr, "it_IT.UTF-8", "de"},
      {"LANGUAGE without a known entry falls through", "nl:pt", nullptr, nullptr, "it_IT.UTF-8", "it"},
      {"LANGUAGE empty", "", nullptr, nullptr, "es_ES.UTF-8", "es"},
      {"LANGUAGE beside the C locale", "fr_CA", "C", nullptr, nullptr, "fr"},
      {"LC_ALL before LC_MESSAGES and LANG", nullptr, "it_IT.UTF-8", "de_DE.UTF-8", "fr_FR.UTF-8", "it"},
      {"LC_MESSAGES before LANG", nullptr, nullptr, "es_ES.UTF-8", "de_DE.UTF-8", "es"},
      {"LC_ALL=C decides: English", nullptr, "C", nullptr, "fr_FR.UTF-8", "en"},
      {"C.UTF-8 is English", nullptr, nullptr, nullptr, "C.UTF-8", "en"},
      {"POSIX is English", nullptr, nullptr, "POSIX", "de_DE.UTF-8", "en"},
      {"an empty LC_ALL is skipped", nullptr, "", nullptr, "de_DE.UTF-8", "de"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(languageFromEnvironment(c.language, c.lcAll, c.lcMessages, c.lang), c.expected);
  }
}

// ---------------------------------------------------------------------------
// Texts from the catalogues, and a switch while running
//
// One test, since the language is the process's own: the desktop asks for
// German, the player chose French, then switches around.

std::string gamesOnTheNetwork(unsigned long count) {
  return trn("%lu game on your network.", "%lu games on your network.", count, count);
}

TEST(Translations, ReadTheCataloguesAndSwitchWhileRunning) {
  setenv("LANGUAGE", "de", 1);
  startTranslations(QLN_TRANSLATE_FIXTURE_DIR, "fr");
  EXPECT_EQ(currentLanguage(), "fr");
  EXPECT_EQ(desktopLanguage(), "de");

  EXPECT_STREQ(tr("Language"), "Langue");
  // A text the catalogue lacks comes back as written.
  EXPECT_STREQ(tr("A text no catalogue holds"), "A text no catalogue holds");
  // The French moves its arguments (%2$s first).
  EXPECT_EQ(trf("Cannot start %s: %s", "build_game.sh", "No such file"), "No such file : impossible de lancer build_game.sh");
  // French counts 0 and 1 as singular.
  struct Plural {
    unsigned long count;
    const char* french;
    const char* german;
    const char* english;
  };
  const Plural plurals[] = {
      {0, "0 partie sur votre réseau.", "0 Spiele in deinem Netzwerk.", "0 games on your network."},
      {1, "1 partie sur votre réseau.", "1 Spiel in deinem Netzwerk.", "1 game on your network."},
      {2, "2 parties sur votre réseau.", "2 Spiele in deinem Netzwerk.", "2 games on your network."},
      {21, "21 parties sur votre réseau.", "21 Spiele in deinem Netzwerk.", "21 games on your network."},
  };
  for (const Plural& p : plurals) {
    SCOPED_TRACE(p.count);
    EXPECT_EQ(gamesOnTheNetwork(p.count), p.french);
  }

  setLanguage("de");
  EXPECT_EQ(currentLanguage(), "de");
  EXPECT_STREQ(tr("Language"), "Sprache");
  EXPECT_EQ(trf("Cannot start %s: %s", "qln_setup", "Permission denied"),
            "qln_setup kann nicht gestartet werden: Permission denied");
  for (const Plural& p : plurals) {
    SCOPED_TRACE(p.count);
    EXPECT_EQ(gamesOnTheNetwork(p.count), p.german);
  }

  setLanguage("en");
  EXPECT_STREQ(tr("Language"), "Language");
  for (const Plural& p : plurals) {
    SCOPED_TRACE(p.count);
    EXPECT_EQ(gamesOnTheNetwork(p.count), p.english);
  }

  // Empty, or a code we do not speak: the desktop's language.
  setLanguage("fr");
  setLanguage("");
  EXPECT_EQ(currentLanguage(), "de");
  EXPECT_STREQ(tr("Language"), "Sprache");
  setLanguage("fr");
  setLanguage("nl");
  EXPECT_EQ(currentLanguage(), "de");
  EXPECT_STREQ(tr("Language"), "Sprache");
}

}  // namespace
