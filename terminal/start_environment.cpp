#include "terminal/start_environment.h"

#include <cstdlib>

namespace kelpo {
namespace {

// A longer wait would make Esc feel like a hang: such a value is taken for a mistake.
constexpr long kLongestEscapeTimeoutMs = 5000;

}  // namespace

bool noColourWanted(const char* noColor) { return noColor != nullptr && *noColor != '\0'; }

Milliseconds escapeTimeoutOf(const char* escDelay) {
  if (escDelay == nullptr) return kDefaultEscapeTimeout;
  const long value = std::strtol(escDelay, nullptr, 10);
  return value > 0 && value < kLongestEscapeTimeoutMs ? Milliseconds(value) : kDefaultEscapeTimeout;
}

StartEnvironment readStartEnvironment() {
  StartEnvironment environment;
  // The C and POSIX locales speak ASCII only: the screen shows its ASCII pictures.
  environment.characters = CharacterSet::ofLocale(PlainLocale::kAsciiPictures);
  environment.noColour = noColourWanted(std::getenv("NO_COLOR"));
  environment.escapeTimeout = escapeTimeoutOf(std::getenv("ESCDELAY"));
  const char* term = std::getenv("TERM");
  environment.term = term != nullptr ? term : "";
  return environment;
}

}  // namespace kelpo
