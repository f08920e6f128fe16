// What a console needs from the device in front of it: show the screen, ring the bell,
// and, through its keys, hand over keys and watch for Ctrl+Break. Three kinds stand
// behind it: the real Unix terminal, redirected standard streams and, in tests, a
// scripted terminal. Keys are a half of their own because either output can be paired
// with either input (a terminal's keyboard or a redirected input stream).
#pragma once

#include <cstdint>
#include <string_view>

namespace kelpo {

class Screen;

enum class Key {
  kCharacter,  // a printable byte of code page 437 (0x20..0xFF, 0x7F included)
  kControl,    // a control byte without a key of its own (byte = its code; Ctrl-E is 0x05)
  kEnter,
  kBackspace,
  kDelete,
  kInsert,
  kLeft,
  kRight,
  kUp,
  kDown,
  kHome,
  kEnd,
  kPageUp,
  kPageDown,
  kCtrlLeft,
  kCtrlRight,
  kCtrlEnd,
  kTab,
  kEscape,
  kFunction,  // F1..F12 (byte = the number)
  kBreak,     // Ctrl-C
  kOther,     // any other key the terminal sent
};

struct KeyEvent {
  Key key = Key::kOther;
  std::uint8_t byte = 0;
  // Typed by a bracketed paste: the terminal's nth paste of the run, counted from 1.
  // 0: typed as a key.
  std::uint32_t paste = 0;
  bool operator==(const KeyEvent&) const = default;
};

enum class CursorStyle {
  kHidden,     // while text is written
  kUnderline,  // a line is typed, overwrite mode
  kBlock,      // a line is typed, insert mode (the PC's lower half block)
};

class KeySource {
 public:
  virtual ~KeySource() = default;

  // Waits for the next key (type-ahead first). Ctrl-C arrives as Key::kBreak. The end
  // of redirected input throws RuntimeFailure 62; a terminal that went away throws
  // EndedBySignal.
  virtual KeyEvent readKey() = 0;

  // Without waiting: has Ctrl+Break been pressed (Ctrl-C in the type-ahead, or SIGINT)?
  // The break is consumed.
  virtual bool breakRequested() = 0;

  virtual void discardTypeAhead() = 0;

  // Without waiting: readKey has a key to give at once (the rest of a paste, say), so a
  // frame shown now would be replaced before anyone sees it.
  virtual bool keyWaiting() { return false; }

  // Waits for one key without echo (the end-of-failure pause); type-ahead is discarded
  // first.
  virtual void awaitAnyKey() = 0;
};

class ConsoleDevice {
 public:
  virtual ~ConsoleDevice() = default;

  // Brings the device up to date with the screen: cells, bells and the output stream
  // (Screen::takeBells / takeTranscript), then the cursor in the given style.
  virtual void show(Screen& screen, CursorStyle cursor) = 0;
  // The run's last show: nothing is shown after it, so a device may give the terminal
  // back along with it rather than hide a cursor only to show it again.
  virtual void showLast(Screen& screen) { show(screen, CursorStyle::kHidden); }

  virtual KeySource& keys() = 0;

  // Standard input and standard output are both the terminal: the end of a failure
  // pauses for a key.
  virtual bool interactive() const = 0;

  // The run is over: what the device started for it is ended and waited for (the
  // printer copy's spooler). An ending signal during the wait throws EndedBySignal.
  virtual void finish() {}
};

}  // namespace kelpo
