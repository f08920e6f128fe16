// The keyboard of a real terminal in raw mode: bytes read with poll(), decoded into keys
// with the Esc timeout, kept as type-ahead. Ctrl-S / Ctrl-Q hold and release output,
// Ctrl-Z suspends, Ctrl-P toggles the printer copy; those never reach the line editor.
// Answers to the cursor position question are taken out of the type-ahead.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>

#include "console/console_device.h"
#include "terminal/key_decoder.h"
#include "terminal/internal/tty_session.h"

namespace kelpo {

// What the terminal said about itself at the start.
struct CursorAnswers {
  std::optional<CursorPosition> cursor;
  std::optional<int> cursorStyle;           // a DECSCUSR number
  std::optional<std::string> cursorColour;  // an X colour name, as told
};

// What to ask about the cursor: where it is (the terminal's question; empty: nothing is
// asked), and whether also its style and its colour.
struct CursorQuestions {
  std::string_view position;
  bool style = false;
  bool colour = false;
};

struct KeyboardHooks {
  std::function<void()> suspend;        // Ctrl-Z
  std::function<void()> togglePrinter;  // Ctrl-P
};

class TtyKeyboard final : public KeySource {
 public:
  TtyKeyboard(TtySession& session, int fd, KeyDecoder decoder, KeyboardHooks hooks);

  KeyEvent readKey() override;
  bool breakRequested() override;
  void discardTypeAhead() override;
  bool keyWaiting() override { return !typeAhead_.empty(); }
  void awaitAnyKey() override;
  // Output is held (Ctrl-S) until resumed; returns at once when it is not.
  void waitWhileHeld();

  // Asks the questions after the bytes before them, all in one write; then waits up to
  // the timeout for the answers; keys typed meanwhile stay in the type-ahead. What the
  // terminal did not answer stays empty.
  CursorAnswers askAboutCursor(std::string_view before, const CursorQuestions& questions,
                               Milliseconds timeout);

 private:
  // Waits up to timeoutMs (-1: until something comes) for bytes or a signal, then moves
  // every complete key into the type-ahead.
  void pump(int timeoutMs);
  // Without waiting: the type-ahead brought up to date, the terminal read only when
  // input came since the last look (a Ctrl+Break check costs no call while no key comes).
  void catchUp();
  void takeKeys();
  void clearTypeAhead();
  // Each result of the decoder where it belongs: keys to the type-ahead (less those the
  // keyboard acts on itself), replies to the answers.
  void take(const KeyEvent& key);
  void take(const CursorPositionReply& reply);
  void take(const DeviceAttributesReply& reply);
  void take(const CursorStyleReply& reply);
  void take(const CursorColourReply& reply);
  void take(const NothingYet&) {}

  TtySession& session_;
  int fd_;
  KeyDecoder decoder_;
  KeyboardHooks hooks_;
  std::deque<KeyEvent> typeAhead_;
  // The breaks in the type-ahead: a look for one costs nothing while there is none, however
  // long the type-ahead (a paste of any size) grows.
  std::size_t breaksAhead_ = 0;
  bool held_ = false;
  CursorAnswers answers_;
  bool styleOwed_ = false;
  bool colourOwed_ = false;
  bool attributesSeen_ = false;
};

Milliseconds steadyNow();

}  // namespace kelpo
