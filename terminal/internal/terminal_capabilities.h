// What a terminal can do, read once from its terminfo entry into named fields:
// cursor addressing, erasing, colours, cursor visibility and shape, bell, keypad
// mode, the cursor position question and the key strings. A missing capability falls
// back to its ANSI form here, so the renderer never asks twice, and every escape
// string the renderer writes comes from here. Padding is stripped; nothing here writes
// to the terminal.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/internal/key_decoder.h"

namespace kelpo {

// A change of the terminal's attributes, in ANSI colour numbers (0..15; 8..15 bright).
struct AttributeChange {
  bool reset = false;    // everything off first (an attribute has to go, or none is known)
  bool known = true;     // false: the terminal's attributes are not known at all
  bool bold = false;     // to turn on
  bool blink = false;    // to turn on
  bool reverse = false;  // to turn on
  int foreground = -1;   // -1: unchanged
  int background = -1;   // -1: unchanged
};

struct TerminalCapabilities {
  std::string name;  // the terminfo entry in use
  int colours = 8;
  bool backgroundColourErase = false;  // bce: erased cells take the current background
  bool monochrome = false;             // no colours sent (NO_COLOR): bold, blink, reverse
  bool autoMargins = true;             // am
  bool newlineGlitch = true;           // xenl: column 80 leaves the wrap pending
  bool ansiColours = false;            // setaf/setab/sgr are plain SGR: one may combine them
  bool linuxConsole = false;           // has its own cursor shapes (CSI ? n c)
  bool asksCursorStyle = false;        // may be asked its cursor style (DECRQSS)
  bool asksCursorColour = false;       // may be asked its cursor colour (OSC 12)

  std::string cursorAddress;     // cup, parametrised
  std::string scrollRegion;      // csr, parametrised; empty when missing
  std::string setForeground;     // setaf, parametrised
  std::string setBackground;     // setab, parametrised
  std::string cursorStyle;       // Ss (or DECSCUSR where it is known to work); empty: none
  std::string underlineCursor;   // the shape while a line is typed; empty: no shapes
  std::string halfBlockCursor;   // the shape in insert mode (a block where Ss has no half)
  std::string clearToLineEnd;    // el
  std::string eraseCharacter;    // ech, parametrised: blanks without moving; empty when missing
  std::string clearToScreenEnd;  // ed
  std::string clearScreen;       // clear: the whole terminal erased, the cursor home
  std::string resetAttributes;   // sgr0
  std::string bold;
  std::string blink;
  std::string reverse;           // rev
  std::string hideCursor;        // civis
  std::string showCursor;        // cnorm
  std::string resetCursorStyle;  // the told style, else the request for the terminal's own
  std::string ringBell;          // bel
  std::string keypadOn;          // smkx
  std::string keypadOff;         // rmkx
  std::string pasteOn;           // pastes come bracketed (mode 2004, on every terminal)
  std::string pasteOff;
  std::string metaOn;             // Alt sends ESC first (the user's setting saved)
  std::string metaOff;            // the user's Alt setting put back
  std::string cursorColourOn;     // a cursor seen on dark cells; empty unless it can be undone
  std::string cursorColourOff;    // the user's cursor colour put back
  std::string askCursorPosition;  // u7
  std::string saveCursor;         // sc
  std::string restoreCursor;      // rc

  std::vector<KeyBinding> keys;

  // Parametrised strings filled in. Rows and columns count from 1, as on the screen.
  std::string moveTo(int row, int column) const;
  std::string scrollRows(int top, int bottom) const;
  std::string eraseCharacters(int count) const;
  std::string foreground(int colour) const;
  std::string background(int colour) const;
  // The change in as few bytes as the terminal allows: one SGR where colours are plain
  // SGR, otherwise the separate strings.
  std::string attributes(const AttributeChange& change) const;

  // The terminal told its cursor style (a DECSCUSR number): the end puts that back, and
  // a terminal that can tell it can also take DECSCUSR.
  void keepUsersCursorStyle(int style);
  // The terminal told its cursor colour (an X colour name): the run shows the cursor in
  // light grey and the end puts the told colour back. A colour that is no plain name is
  // left alone.
  void keepUsersCursorColour(std::string_view colour);

  // The terminal's input modes for the run (keypad, bracketed paste, Alt, cursor colour)
  // and their undo.
  std::string modesOn() const;
  std::string modesOff() const;
};

// The entry for the terminal name with fd as the terminal. An empty (or null) or
// unknown name falls back to xterm-256color when it contains "256color", otherwise to
// xterm. Nothing when the entry cannot address the cursor (dumb, or no entry at all).
std::optional<TerminalCapabilities> loadTerminalCapabilities(const char* name, int fd);

}  // namespace kelpo
