// The player's language. Every text a player reads is written in English in the
// code and passed through these functions, which look it up in the catalogue of
// the language in use (GNU gettext's message catalogues, text domain "quillon",
// read by the C library's gettext from `<catalogue folder>/<code>/LC_MESSAGES/
// quillon.mo`). A text with no translation, or English in use, comes back as it
// was written.
//
// Marking: xgettext finds the texts by these names (tr, trf, trn:1,2, trc:1c,2,
// N_). A text kept in a table and translated where it is shown is written N_("...")
// at its definition and tr(text) at its use.
//
// Formats: trf and trn take printf formats. A translation may reorder the
// arguments with positional directives ("%2$s ... %1$s"); the catalogue check
// compares each translation's directives with the English ones.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Marks a text for the catalogue without translating it (for tables).
#define N_(text) text

// The text in the language in use. The pointer stays valid for the program's life.
const char* tr(const char* english);

// The text in the language in use, told apart by a context where the same
// English means two things ("Back" the button, "Back" the direction).
const char* trc(const char* context, const char* english);

// A translated printf format, filled in.
std::string trf(const char* englishFormat, ...) __attribute__((format(printf, 1, 2)));

// The singular or plural form for `count`, as the language in use forms it,
// filled in with the arguments that follow (usually `count` itself).
std::string trn(const char* singular, const char* plural, unsigned long count, ...)
    __attribute__((format(printf, 1, 4)));

// Whether `text` begins as a text made from `englishFormat` begins, in English
// or in the language in use: with the format's words before its first
// directive, at least `minimum` bytes of them. How a line or status made from a
// format is known again, whatever language made it.
bool startsLikeFormat(std::string_view text, const char* englishFormat, size_t minimum = 1);

// The languages Quillon speaks: code as gettext names its catalogue, and the
// language's name in that language ("Français"), for the choice on screen.
struct LanguageInfo {
  const char* code;
  const char* nativeName;
};
const std::vector<LanguageInfo>& knownLanguages();

// The language the desktop asks for, as the first of LANGUAGE's list (a colon
// list), LC_ALL, LC_MESSAGES and LANG that names one of the known languages
// ("fr_CA.UTF-8" is French); "en" where none does. Empty or null values are
// skipped, as are "C" and "POSIX".
std::string languageFromEnvironment(const char* language, const char* lcAll, const char* lcMessages,
                                    const char* lang);

// Sets the translations up once, before any other thread starts: the catalogue
// folder, messages in UTF-8 whatever the desktop's character set, and the
// language (`chosen` a known code, or empty for the desktop's own).
void startTranslations(const std::string& catalogueFolder, const std::string& chosen);

// Switches the language while the program runs (empty: the desktop's own). The
// next frame's texts are in the new language. Call it from the thread that
// draws, never while another thread translates.
void setLanguage(const std::string& chosen);

// The code of the language in use ("en" when English).
std::string currentLanguage();

// The code of the language the desktop asked for when the translations started
// ("en" when none of the known ones): what an empty choice means.
std::string desktopLanguage();
