// What the environment says about the terminal at the start, read once before the
// device is chosen: whether the terminal takes UTF-8 (the locale), whether colours are
// wanted (NO_COLOR), how long a lone Esc is waited for (ESCDELAY) and the terminal's
// name (TERM).
#pragma once

#include <string>

#include "console/cp437.h"
#include "terminal/key_decoder.h"

namespace kelpo {

// How long the keyboard waits after an Esc for the rest of a key's sequence.
inline constexpr Milliseconds kDefaultEscapeTimeout{50};

struct StartEnvironment {
  GlyphSet glyphs = GlyphSet::kUnicode;
  bool noColour = false;
  Milliseconds escapeTimeout = kDefaultEscapeTimeout;
  std::string term;
};

StartEnvironment readStartEnvironment();

// UTF-8 when the locale's character set says so, or, since the locale named over SSH is
// often not installed, when the first set of LC_ALL, LC_CTYPE and LANG names UTF-8.
bool namesUtf8(const char* codeset, const char* lcAll, const char* lcCtype, const char* lang);
GlyphSet glyphSetOfLocale();

// NO_COLOR set and not empty (no-color.org): the screens are drawn without colours.
bool noColourWanted(const char* noColor);

// ESCDELAY, as curses programs take it, in milliseconds; the default when unset or out
// of range.
Milliseconds escapeTimeoutOf(const char* escDelay);

}  // namespace kelpo
