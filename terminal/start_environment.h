// What the environment says about the terminal at the start, read once before the
// device is chosen: the character set the terminal speaks (the locale's), whether
// colours are wanted (NO_COLOR), how long a lone Esc is waited for (ESCDELAY), how long
// the terminal's answers to the start's questions are waited for at most
// (KELPOCFG_ANSWER_WAIT) and the terminal's name (TERM).
#pragma once

#include <string>

#include "console/character_set.h"
#include "terminal/milliseconds.h"

namespace kelpo {

// How long the keyboard waits after an Esc for the rest of a key's sequence.
inline constexpr Milliseconds kDefaultEscapeTimeout{50};
// How long, from the questions, the answers are waited for where something needs them.
inline constexpr Milliseconds kDefaultAnswerWait{300};

struct StartEnvironment {
  CharacterSet characters = CharacterSet::utf8();  // what the screen is shown in
  // What typed and piped text is read in: the same set, but where the C and POSIX
  // locales give the screen its ASCII pictures they mean UTF-8, as for the commands, so
  // that a name typed or piped in is stored as --set would store it.
  CharacterSet typed = CharacterSet::utf8();
  bool noColour = false;
  Milliseconds escapeTimeout = kDefaultEscapeTimeout;
  Milliseconds answerWait = kDefaultAnswerWait;
  std::string term;
};

StartEnvironment readStartEnvironment();

// NO_COLOR set and not empty (no-color.org): the screens are drawn without colours.
bool noColourWanted(const char* noColor);

// ESCDELAY, as curses programs take it, in milliseconds; the default when unset or out
// of range.
Milliseconds escapeTimeoutOf(const char* escDelay);

// KELPOCFG_ANSWER_WAIT in milliseconds (a link slower than the usual wait allows, or a
// test); the default when unset or out of range.
Milliseconds answerWaitOf(const char* answerWait);

}  // namespace kelpo
