// The screen on a real Unix terminal: each show() paints what changed, rings the bells
// and feeds the printer copy; a size change or a resume repaints everything; Ctrl-Z
// leaves the terminal as the shell wants it before stopping. Keys come from the same
// terminal or from a redirected input. Owning it is owning the terminal: its end puts
// the terminal back (the last show does it along with its frame), the screen left as
// drawn and the cursor below it.
#pragma once

#include <sys/ioctl.h>

#include <memory>
#include <optional>

#include "terminal/internal/print_spooler.h"
#include "terminal/internal/renderer.h"
#include "terminal/start_environment.h"
#include "console/console_device.h"
#include "terminal/internal/terminal_capabilities.h"
#include "terminal/internal/tty_session.h"
#include "terminal/internal/tty_keyboard.h"

namespace kelpo {

struct TtyDeviceOptions {
  int inFd = 0;
  int outFd = 1;
  bool keysFromTerminal = true;                    // false: keys from a redirected inFd
  CharacterSet characters = CharacterSet::utf8();  // the screen's
  CharacterSet typed = CharacterSet::utf8();       // the keys'
  Milliseconds escapeTimeout = kDefaultEscapeTimeout;
  // The modes of the session's terminal (inFd with the keys from it, outFd otherwise)
  // when already asked; null: the session asks.
  const termios* sessionModes = nullptr;
  bool puttyByName = false;  // TERM names PuTTY (putty, putty-256color, ...)
};

class TtyDevice final : public ConsoleDevice {
 public:
  TtyDevice(TerminalCapabilities capabilities, TtyDeviceOptions options);
  ~TtyDevice() override;

  // Asks where the terminal's cursor is, and its cursor style and colour, to be put back
  // at the end; waits for none of the answers. No wait for them lasts beyond `limit`.
  void askAboutTerminal(Milliseconds limit);
  // Where the terminal's cursor is (1-based), waited for; the row below the screen's
  // scrolling area where the terminal does not tell it.
  CursorPosition startCursor();
  // The text mode the terminal held at the start (textModeFor its size then): the
  // screens shown here have it, whatever size the terminal takes later.
  ScreenGeometry geometry() const { return geometry_; }

  void show(Screen& screen, CursorStyle cursor) override;
  // The frame and the way out in one write; from then on the terminal is the shell's.
  void showLast(Screen& screen) override;
  KeySource& keys() override { return *keys_; }
  bool interactive() const override { return keyboard_ != nullptr; }
  void finish() override { printer_.stop(); }

 private:
  TtyDevice(TerminalCapabilities capabilities, TtyDeviceOptions options, winsize size);
  int takeFrame(Screen& screen);
  void repaint();
  void suspend();
  void togglePrinter();
  void measure();
  void sendEnter();
  // The style and colour answers come in since the last look made the way out's; gives
  // the cursor colour to send with the next write, once it can be put back.
  std::string takeAnswers();
  // At a way out: the answers still owed waited for, and taken.
  void awaitAnswers();
  // Answers that came after the frame on the terminal take effect at once.
  void showAnswers();

  TerminalCapabilities caps_;
  TtyDeviceOptions options_;
  TtySession session_;
  ScreenGeometry geometry_;
  Renderer renderer_;
  TtyKeyboard* keyboard_ = nullptr;  // the keys_ when they come from the terminal
  std::unique_ptr<KeySource> keys_;
  PrintSpooler printer_;
  Frame frame_;
  CursorStyle cursor_ = CursorStyle::kHidden;
  bool entered_ = false;     // the enter bytes sent
  bool frameShown_ = false;  // a frame has been shown: a repaint has something to paint
  bool wayOutSent_ = false;  // the way out sent with the last frame
  int answersTaken_ = 0;     // of the keyboard's answers, those takeAnswers() has seen
};

}  // namespace kelpo
