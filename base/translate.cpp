// Translations through the C library's gettext. The language in use is given to
// gettext as LANGUAGE (the documented way to change it while a program runs,
// with the catalogue counter bumped so gettext forgets what it looked up), and
// the messages category is set to the desktop's locale, or to C.UTF-8 where the
// desktop has none, since gettext ignores LANGUAGE under the plain C locale. The
// other categories stay C, so numbers and file texts never change with the
// language.
#include "translate.h"

#include <libintl.h>

#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

extern "C" int _nl_msg_cat_cntr;  // glibc's catalogue counter; a bump drops gettext's cache

namespace {

constexpr const char* kDomain = "quillon";

struct TranslationState {
  std::mutex lock;
  std::string environmentLanguage = "en";  // what the desktop asked for at start
  std::string inUse = "en";
};

TranslationState& state() {
  static TranslationState instance;
  return instance;
}

bool isKnown(std::string_view code) {
  for (const LanguageInfo& language : knownLanguages()) {
    if (code == language.code) return true;
  }
  return false;
}

// "fr_CA.UTF-8@euro" -> "fr"; the language part before any territory,
// character set or modifier.
std::string languagePart(std::string_view locale) {
  const size_t end = locale.find_first_of("_.@");
  return std::string(locale.substr(0, end));
}

std::string vformat(const char* format, va_list arguments) {
  va_list copy;
  va_copy(copy, arguments);
  const int needed = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (needed <= 0) return {};
  std::string out(static_cast<size_t>(needed) + 1, '\0');
  std::vsnprintf(out.data(), out.size(), format, arguments);
  out.resize(static_cast<size_t>(needed));
  return out;
}

void applyLanguage(const std::string& code) {
  // English needs no catalogue; LANGUAGE=en finds none and gettext returns the
  // English text itself. The first call, before any thread, adds LANGUAGE to
  // the environment; later ones replace its entry in place (the C library
  // swaps one pointer and keeps the old string), so a worker that looks a text
  // up meanwhile reads the old language or the new one, never a torn list.
  setenv("LANGUAGE", code.c_str(), 1);
  ++_nl_msg_cat_cntr;
}

}  // namespace

const char* tr(const char* english) {
  if (english == nullptr || english[0] == '\0') return english;
  return dgettext(kDomain, english);
}

const char* trc(const char* context, const char* english) {
  if (english == nullptr || english[0] == '\0') return english;
  // gettext's convention: the context and the text joined by an EOT byte.
  std::string key = std::string(context) + '\004' + english;
  const char* found = dgettext(kDomain, key.c_str());
  return found == key.c_str() ? english : found;
}

std::string trf(const char* englishFormat, ...) {
  va_list arguments;
  va_start(arguments, englishFormat);
  std::string out = vformat(tr(englishFormat), arguments);
  va_end(arguments);
  return out;
}

std::string trn(const char* singular, const char* plural, unsigned long count, ...) {
  va_list arguments;
  va_start(arguments, count);
  std::string out = vformat(dngettext(kDomain, singular, plural, count), arguments);
  va_end(arguments);
  return out;
}

bool startsLikeFormat(std::string_view text, const char* englishFormat, size_t minimum) {
  for (const std::string_view format : {std::string_view(englishFormat), std::string_view(tr(englishFormat))}) {
    const std::string_view words = format.substr(0, format.find('%'));
    if (words.size() >= minimum && text.starts_with(words)) return true;
  }
  return false;
}

const std::vector<LanguageInfo>& knownLanguages() {
  static const std::vector<LanguageInfo> languages = {
      {"en", "English"}, {"fr", "Français"}, {"de", "Deutsch"}, {"es", "Español"}, {"it", "Italiano"},
  };
  return languages;
}

std::string languageFromEnvironment(const char* language, const char* lcAll, const char* lcMessages,
                                    const char* lang) {
  auto usable = [](const char* value) {
    return value != nullptr && value[0] != '\0' && std::strcmp(value, "C") != 0 &&
           std::strcmp(value, "POSIX") != 0 && std::strncmp(value, "C.", 2) != 0;
  };
  if (usable(language)) {
    std::string_view list = language;
    while (!list.empty()) {
      const size_t colon = list.find(':');
      const std::string code = languagePart(list.substr(0, colon));
      if (isKnown(code)) return code;
      if (colon == std::string_view::npos) break;
      list.remove_prefix(colon + 1);
    }
  }
  // The first of the locale variables that is set decides, as for the C library.
  for (const char* value : {lcAll, lcMessages, lang}) {
    if (value == nullptr || value[0] == '\0') continue;
    const std::string code = usable(value) ? languagePart(value) : "";
    return isKnown(code) ? code : "en";
  }
  return "en";
}

void startTranslations(const std::string& catalogueFolder, const std::string& chosen) {
  TranslationState& s = state();
  std::lock_guard<std::mutex> hold(s.lock);
  s.environmentLanguage = languageFromEnvironment(std::getenv("LANGUAGE"), std::getenv("LC_ALL"),
                                                  std::getenv("LC_MESSAGES"), std::getenv("LANG"));
  // The desktop's own locale may not be installed (a handheld's LANG naming a
  // locale never generated): then any installed one that is not plain C will
  // do, since only LANGUAGE picks the catalogue. C.UTF-8 comes with the C
  // library on most systems, under one of two spellings.
  const char* messages = std::setlocale(LC_MESSAGES, "");
  if (messages == nullptr || std::strcmp(messages, "C") == 0 || std::strcmp(messages, "POSIX") == 0) {
    for (const char* fallback : {"C.UTF-8", "C.utf8", "en_US.UTF-8", "en_US.utf8"}) {
      if (std::setlocale(LC_MESSAGES, fallback) != nullptr) break;
    }
  }
  bindtextdomain(kDomain, catalogueFolder.c_str());
  bind_textdomain_codeset(kDomain, "UTF-8");
  s.inUse = isKnown(chosen) ? chosen : s.environmentLanguage;
  applyLanguage(s.inUse);
}

void setLanguage(const std::string& chosen) {
  TranslationState& s = state();
  std::lock_guard<std::mutex> hold(s.lock);
  const std::string next = isKnown(chosen) ? chosen : s.environmentLanguage;
  if (next == s.inUse) return;
  s.inUse = next;
  applyLanguage(next);
}

std::string desktopLanguage() {
  TranslationState& s = state();
  std::lock_guard<std::mutex> hold(s.lock);
  return s.environmentLanguage;
}

std::string currentLanguage() {
  TranslationState& s = state();
  std::lock_guard<std::mutex> hold(s.lock);
  return s.inUse;
}
