#include "terminal/start_environment.h"

#include <langinfo.h>

#include <algorithm>
#include <cctype>
#include <clocale>
#include <cstdlib>

namespace kelpo {
namespace {

// A longer wait would make Esc feel like a hang: such a value is taken for a mistake.
constexpr long kLongestEscapeTimeoutMs = 5000;

bool mentionsUtf8(const char* text) {
  if (text == nullptr) return false;
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower.find("utf-8") != std::string::npos || lower.find("utf8") != std::string::npos;
}

}  // namespace

bool namesUtf8(const char* codeset, const char* lcAll, const char* lcCtype, const char* lang) {
  if (mentionsUtf8(codeset)) return true;
  for (const char* name : {lcAll, lcCtype, lang}) {
    if (name != nullptr && *name != '\0') return mentionsUtf8(name);
  }
  return false;
}

bool noColourWanted(const char* noColor) { return noColor != nullptr && *noColor != '\0'; }

GlyphSet glyphSetOfLocale() {
  const char* lcAll = std::getenv("LC_ALL");
  const char* lcCtype = std::getenv("LC_CTYPE");
  const char* lang = std::getenv("LANG");
  // Names that say UTF-8 decide without the locale's files being read.
  if (namesUtf8(nullptr, lcAll, lcCtype, lang)) return GlyphSet::kUnicode;
  const char* previous = std::setlocale(LC_CTYPE, nullptr);
  const std::string saved = previous != nullptr ? previous : "C";
  const char* codeset = nullptr;
  std::string codesetCopy;
  if (std::setlocale(LC_CTYPE, "") != nullptr) {
    codesetCopy = nl_langinfo(CODESET);
    codeset = codesetCopy.c_str();
  }
  std::setlocale(LC_CTYPE, saved.c_str());
  return namesUtf8(codeset, lcAll, lcCtype, lang) ? GlyphSet::kUnicode : GlyphSet::kAscii;
}

Milliseconds escapeTimeoutOf(const char* escDelay) {
  if (escDelay == nullptr) return kDefaultEscapeTimeout;
  const long value = std::strtol(escDelay, nullptr, 10);
  return value > 0 && value < kLongestEscapeTimeoutMs ? Milliseconds(value) : kDefaultEscapeTimeout;
}

StartEnvironment readStartEnvironment() {
  StartEnvironment environment;
  environment.glyphs = glyphSetOfLocale();
  environment.noColour = noColourWanted(std::getenv("NO_COLOR"));
  environment.escapeTimeout = escapeTimeoutOf(std::getenv("ESCDELAY"));
  const char* term = std::getenv("TERM");
  environment.term = term != nullptr ? term : "";
  return environment;
}

}  // namespace kelpo
