#include "terminal/start_environment.h"

#include <cstdlib>

namespace kelpo {
namespace {

// A longer wait would make Esc feel like a hang: such a value is taken for a mistake.
constexpr long kLongestEscapeTimeoutMs = 5000;
// Beyond a minute the answers are not coming.
constexpr long kLongestAnswerWaitMs = 60000;

Milliseconds millisecondsOr(const char* text, long longest, Milliseconds otherwise) {
  if (text == nullptr) return otherwise;
  const long value = std::strtol(text, nullptr, 10);
  return value > 0 && value < longest ? Milliseconds(value) : otherwise;
}

}  // namespace

bool noColourWanted(const char* noColor) { return noColor != nullptr && *noColor != '\0'; }

Milliseconds escapeTimeoutOf(const char* escDelay) {
  return millisecondsOr(escDelay, kLongestEscapeTimeoutMs, kDefaultEscapeTimeout);
}

Milliseconds answerWaitOf(const char* answerWait) {
  return millisecondsOr(answerWait, kLongestAnswerWaitMs, kDefaultAnswerWait);
}

StartEnvironment readStartEnvironment() {
  StartEnvironment environment;
  // The C and POSIX locales speak ASCII only: the screen shows its ASCII pictures.
  environment.characters = CharacterSet::ofLocale(PlainLocale::kAsciiPictures);
  environment.typed =
      environment.characters.isAsciiPictures() ? CharacterSet::utf8() : environment.characters;
  environment.noColour = noColourWanted(std::getenv("NO_COLOR"));
  environment.escapeTimeout = escapeTimeoutOf(std::getenv("ESCDELAY"));
  environment.answerWait = answerWaitOf(std::getenv("KELPOCFG_ANSWER_WAIT"));
  const char* term = std::getenv("TERM");
  environment.term = term != nullptr ? term : "";
  return environment;
}

}  // namespace kelpo
