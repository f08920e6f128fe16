#include "terminal/internal/tty_keyboard.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>
#include <variant>

#include "console/failure.h"

namespace kelpo {
namespace {

constexpr std::uint8_t kCtrlP = 0x10;
constexpr std::uint8_t kCtrlQ = 0x11;
constexpr std::uint8_t kCtrlS = 0x13;
constexpr std::uint8_t kCtrlZ = 0x1A;
constexpr int kAnyKeyPauseMs = 300;        // lets a key still held from before go by
constexpr Milliseconds kLookInterval{10};  // between looks at the terminal for a break
constexpr std::string_view kCursorStyleQuestion = "\x1bP$q q\x1b\\";   // DECRQSS for DECSCUSR
constexpr std::string_view kCursorColourQuestion = "\x1b]12;?\x1b\\";  // OSC 12
constexpr std::string_view kTerminalIdQuestion = "\x1b[>c";            // DA2
constexpr std::string_view kDeviceAttributesQuestion = "\x1b[c";       // DA1

}  // namespace

Milliseconds steadyNow() {
  return std::chrono::duration_cast<Milliseconds>(
      std::chrono::steady_clock::now().time_since_epoch());
}

TtyKeyboard::TtyKeyboard(TtySession& session, int fd, KeyDecoder decoder, KeyboardHooks hooks)
    : session_(session), fd_(fd), decoder_(std::move(decoder)), hooks_(std::move(hooks)) {}

void TtyKeyboard::pump(int timeoutMs) {
  bool more = false;
  if (session_.waitReadable(fd_, timeoutMs)) {
    char buffer[4096];
    const ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n > 0) {
      decoder_.feed(std::string_view(buffer, static_cast<std::size_t>(n)), steadyNow());
      // A full read may have left more behind: the next check looks again.
      more = static_cast<std::size_t>(n) == sizeof buffer;
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
      // End of file or EIO: the terminal hung up (the link dropped).
      throw EndedBySignal(SIGHUP);
    }
  }
  lastLook_ = more ? std::nullopt : std::optional(steadyNow());
  takeKeys();
}

// Looked at once a while only: a Ctrl+Break check before every step of a screen's
// drawing then costs no call, and one typed is still seen well before anyone notices.
void TtyKeyboard::catchUp() {
  if (!lastLook_ || steadyNow() - *lastLook_ >= kLookInterval) {
    pump(0);
    return;
  }
  session_.dispatchSignals();
  takeKeys();
}

void TtyKeyboard::takeKeys() {
  for (DecodedInput input = decoder_.next(steadyNow()); !std::holds_alternative<NothingYet>(input);
       input = decoder_.next(steadyNow())) {
    std::visit([this](const auto& result) { take(result); }, input);
  }
}

void TtyKeyboard::take(const KeyEvent& key) {
  if (key.key == Key::kControl) {
    switch (key.byte) {
      case kCtrlS:
        held_ = true;
        return;
      case kCtrlQ:
        held_ = false;
        return;
      case kCtrlZ:
        if (hooks_.suspend) hooks_.suspend();
        return;
      case kCtrlP:
        if (hooks_.togglePrinter) hooks_.togglePrinter();
        return;
      default:
        break;
    }
  }
  if (key == KeyEvent{Key::kBreak}) ++breaksAhead_;
  typeAhead_.push_back(key);
}

void TtyKeyboard::take(const CursorPositionReply& reply) {
  if (!answers_.cursor) answers_.cursor = reply.position;
}

// Terminals answer in order: what has not come before this answer is not coming.
void TtyKeyboard::take(const DeviceAttributesReply&) { attributesOwed_ = false; }

void TtyKeyboard::take(const CursorStyleReply& reply) {
  ++answersTaken_;
  answers_.cursorStyle = reply.style;
}

void TtyKeyboard::take(const CursorColourReply& reply) {
  ++answersTaken_;
  answers_.cursorColour = reply.colour;
}

void TtyKeyboard::clearTypeAhead() {
  typeAhead_.clear();
  breaksAhead_ = 0;
}

KeyEvent TtyKeyboard::readKey() {
  for (;;) {
    if (session_.takeInterrupt()) {
      letHeldOutputGo();
      return {Key::kBreak};
    }
    if (!typeAhead_.empty()) {
      const KeyEvent key = typeAhead_.front();
      typeAhead_.pop_front();
      if (key == KeyEvent{Key::kBreak}) {
        --breaksAhead_;
        letHeldOutputGo();
      }
      return key;
    }
    int timeout = -1;
    if (const auto deadline = decoder_.deadline()) {
      timeout = static_cast<int>(std::max<Milliseconds::rep>(0, (*deadline - steadyNow()).count()));
    }
    // Before the wait: answers taken in since the last key are shown now, not with it.
    if (answersTold_ != answersTaken_) {
      answersTold_ = answersTaken_;
      if (hooks_.answered) hooks_.answered();
    }
    pump(timeout);
  }
}

// A break taken lets held output go: what it shows has to be seen. Ctrl-S read in the
// same look as the Ctrl-C, or just before a SIGINT, would otherwise hold it until a Ctrl-Q,
// the break being no longer ahead for waitWhileHeld to find.
void TtyKeyboard::letHeldOutputGo() { held_ = false; }

bool TtyKeyboard::breakRequested() {
  catchUp();
  if (session_.takeInterrupt()) {
    clearTypeAhead();
    letHeldOutputGo();
    return true;
  }
  if (breaksAhead_ == 0) return false;
  const auto found = std::find(typeAhead_.begin(), typeAhead_.end(), KeyEvent{Key::kBreak});
  typeAhead_.erase(typeAhead_.begin(), found + 1);
  --breaksAhead_;
  letHeldOutputGo();
  return true;
}

void TtyKeyboard::discardTypeAhead() {
  catchUp();
  clearTypeAhead();
  decoder_.clear();
}

void TtyKeyboard::awaitAnyKey() {
  const Milliseconds until = steadyNow() + Milliseconds(kAnyKeyPauseMs);
  for (Milliseconds now = steadyNow(); now < until; now = steadyNow()) {
    pump(static_cast<int>((until - now).count()));
  }
  discardTypeAhead();
  std::ignore = readKey();
}

void TtyKeyboard::waitWhileHeld() {
  catchUp();
  while (held_) {
    pump(-1);
    // Ctrl-C or SIGINT lets output go again: the break has to be seen.
    if (session_.interruptPending() || breaksAhead_ > 0) {
      held_ = false;
    }
  }
}

void TtyKeyboard::ask(std::string_view before, const CursorQuestions& asked, Milliseconds limit) {
  if (asked.position.empty()) {
    if (!before.empty()) session_.write(before);
    return;
  }
  std::string questions(before);
  questions += asked.saveCursor;
  questions += asked.position;
  if (asked.style) questions += kCursorStyleQuestion;
  if (asked.colour) questions += kCursorColourQuestion;
  questions += kTerminalIdQuestion;
  // The device-attributes question last is answered by every terminal, and answers come
  // in order: once its answer is in, no other is coming.
  questions += kDeviceAttributesQuestion;
  questions += asked.restoreCursorAndErase;
  decoder_.asked(
      {.cursorPosition = true, .cursorStyle = asked.style, .cursorColour = asked.colour});
  attributesOwed_ = true;
  answersLimit_ = steadyNow() + limit;
  session_.write(questions);
}

std::optional<CursorPosition> TtyKeyboard::awaitCursorPosition() {
  awaitUntil([this] { return answers_.cursor.has_value(); });
  return answers_.cursor;
}

void TtyKeyboard::awaitAnswers() {
  awaitUntil([] { return false; });
}

void TtyKeyboard::awaitUntil(const std::function<bool()>& done) {
  if (std::exchange(awaiting_, true)) return;
  struct Done {
    bool& awaiting;
    ~Done() { awaiting = false; }
  } over{awaiting_};
  for (Milliseconds now = steadyNow(); attributesOwed_ && !done() && now < answersLimit_;
       now = steadyNow()) {
    pump(static_cast<int>((answersLimit_ - now).count()));
  }
}

}  // namespace kelpo
