// The keyboard of a real terminal in raw mode: bytes read with poll(), decoded into keys
// with the Esc timeout, kept as type-ahead. Ctrl-S / Ctrl-Q hold and release output,
// Ctrl-Z suspends, Ctrl-P toggles the printer copy; those never reach the line editor.
// The terminal's answers to the questions asked at the start are taken out of the
// type-ahead whenever they come; only what needs one waits for it.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>

#include "console/console_device.h"
#include "terminal/internal/key_decoder.h"
#include "terminal/internal/tty_session.h"

namespace kelpo {

// What the terminal has said about itself so far.
struct CursorAnswers {
  std::optional<CursorPosition> cursor;
  std::optional<int> cursorStyle;           // a DECSCUSR number
  std::optional<std::string> cursorColour;  // an X colour name, as told
};

// What to ask about the cursor: where it is (the terminal's question; empty: nothing is
// asked), and whether also its style and its colour. Which terminal it is and its device
// attributes are asked along with them. A terminal may print a question it does not
// understand: the questions go between the saving of the cursor and its restoring with
// the rest of the line erased, so that nothing of them stays.
struct CursorQuestions {
  std::string_view position;
  bool style = false;
  bool colour = false;
  std::string_view saveCursor;
  std::string_view restoreCursorAndErase;
};

struct KeyboardHooks {
  std::function<void()> suspend;        // Ctrl-Z
  std::function<void()> togglePrinter;  // Ctrl-P
  // A style or colour answer came while a key was awaited.
  std::function<void()> answered;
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

  // Sends the questions after the bytes before them, all in one write, and goes on at
  // once: the answers are taken as they come, keys typed meanwhile stay in the
  // type-ahead. No wait for them lasts beyond `limit` from now.
  void ask(std::string_view before, const CursorQuestions& questions, Milliseconds limit);
  // What has been answered so far; what the terminal did not answer stays empty.
  const CursorAnswers& answers() const { return answers_; }
  // Counts the style and colour answers taken: what was made of answers() is up to date
  // while the count stays.
  int answersTaken() const { return answersTaken_; }
  // Waits, within the limit, for the cursor position (until it comes or the terminal
  // has answered all it will).
  std::optional<CursorPosition> awaitCursorPosition();
  // Waits, within the limit, until the terminal has answered all it will, so that no
  // answer is left for whoever reads the terminal next.
  void awaitAnswers();

 private:
  // Waits up to timeoutMs (-1: until something comes) for bytes or a signal, then moves
  // every complete key into the type-ahead.
  void pump(int timeoutMs);
  // Without waiting: the type-ahead brought up to date, the terminal looked at only
  // when the last look is a while ago.
  void catchUp();
  void takeKeys();
  void clearTypeAhead();
  void letHeldOutputGo();
  // Each result of the decoder where it belongs: keys to the type-ahead (less those the
  // keyboard acts on itself), replies to the answers.
  void take(const KeyEvent& key);
  void take(const CursorPositionReply& reply);
  void take(const DeviceAttributesReply& reply);
  void take(const TerminalIdReply&) {}  // the decoder acts on it itself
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
  std::optional<Milliseconds> lastLook_;  // nothing: look at the next check
  // Pumps until done() or the limit; not again from a hook called while it pumps.
  void awaitUntil(const std::function<bool()>& done);

  CursorAnswers answers_;
  int answersTaken_ = 0;
  int answersTold_ = 0;          // of answersTaken_, those hooks_.answered has been told of
  bool attributesOwed_ = false;  // the last answer: once in, every other one is in or not coming
  Milliseconds answersLimit_{0};
  bool awaiting_ = false;
};

Milliseconds steadyNow();

}  // namespace kelpo
