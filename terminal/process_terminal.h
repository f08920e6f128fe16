// The terminal for this process's standard streams: the real terminal when standard
// output is one, redirected streams otherwise, each with keys from standard input as a
// terminal or as a stream. Also where the screen's cursor starts, and whether the
// terminal takes UTF-8.
#pragma once

#include <termios.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "console/cp437.h"
#include "console/screen.h"
#include "console/terminal.h"

namespace kelpo {

// Standard output is a terminal that cannot address its cursor (TERM=dumb, say).
class TerminalRefused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct ProcessTerminal {
  std::unique_ptr<Terminal> terminal;
  CursorPosition start;
};

// What standard input and output are, asked once at the start: a terminal's modes, or
// none. A terminal already hung up answers EIO.
struct StandardTerminal {
  std::optional<termios> modes;
  bool hungUp = false;
};
struct StandardTerminals {
  StandardTerminal input;
  StandardTerminal output;
};
StandardTerminals askStandardTerminals();

// Throws TerminalRefused, and TerminalGone(SIGHUP) for a terminal already hung up;
// touches nothing but the terminal.
ProcessTerminal openProcessTerminal(const StandardTerminals& standard);
ProcessTerminal openProcessTerminal();

// UTF-8 when the locale's character set says so, or, since the locale named over SSH is
// often not installed, when the first set of LC_ALL, LC_CTYPE and LANG names UTF-8.
bool namesUtf8(const char* codeset, const char* lcAll, const char* lcCtype, const char* lang);
GlyphSet glyphSetOfLocale();

// NO_COLOR set and not empty (no-color.org): the screens are drawn without colours.
bool noColourWanted(const char* noColor);

// Where the screen's cursor starts for a terminal cursor at (row, column): the same
// place inside the 80x25 screen, otherwise on its last row.
CursorPosition startCursorOf(CursorPosition terminalCursor);

}  // namespace kelpo
