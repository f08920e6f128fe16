#include "terminal/internal/tty_keyboard.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "console/failure.h"

namespace kelpo {
namespace {

constexpr std::uint8_t kCtrlP = 0x10;
constexpr std::uint8_t kCtrlQ = 0x11;
constexpr std::uint8_t kCtrlS = 0x13;
constexpr std::uint8_t kCtrlZ = 0x1A;
constexpr int kAnyKeyPauseMs = 300;  // lets a key still held from before go by
constexpr std::string_view kCursorStyleQuestion = "\x1bP$q q\x1b\\";   // DECRQSS for DECSCUSR
constexpr std::string_view kCursorColourQuestion = "\x1b]12;?\x1b\\";  // OSC 12
constexpr std::string_view kDeviceAttributesQuestion = "\x1b[c";       // DA1

}  // namespace

Milliseconds steadyNow() {
  return std::chrono::duration_cast<Milliseconds>(
      std::chrono::steady_clock::now().time_since_epoch());
}

TtyKeyboard::TtyKeyboard(TtySession& session, int fd, KeyDecoder decoder, KeyboardHooks hooks)
    : session_(session), fd_(fd), decoder_(std::move(decoder)), hooks_(std::move(hooks)) {}

void TtyKeyboard::pump(int timeoutMs) {
  if (session_.waitReadable(fd_, timeoutMs)) {
    // What has come is read now. A signal for it comes while waiting or at the latest
    // as the wait returns, so the read takes it all (or marks the rest waiting).
    std::ignore = session_.takeInputArrived();
    char buffer[4096];
    const ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n > 0) {
      if (static_cast<std::size_t>(n) == sizeof buffer) session_.markInputWaiting();
      decoder_.feed(std::string_view(buffer, static_cast<std::size_t>(n)), steadyNow());
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
      // End of file or EIO: the terminal hung up (the link dropped).
      throw EndedBySignal(SIGHUP);
    }
  }
  takeKeys();
}

void TtyKeyboard::catchUp() {
  if (session_.takeInputArrived()) {
    pump(0);
    return;
  }
  session_.dispatchSignals();
  takeKeys();
}

void TtyKeyboard::takeKeys() {
  while (const auto key = decoder_.next(steadyNow())) {
    if (key->key == Key::kControl) {
      switch (key->byte) {
        case kCtrlS:
          held_ = true;
          continue;
        case kCtrlQ:
          held_ = false;
          continue;
        case kCtrlZ:
          if (hooks_.suspend) hooks_.suspend();
          continue;
        case kCtrlP:
          if (hooks_.togglePrinter) hooks_.togglePrinter();
          continue;
        default:
          break;
      }
    }
    typeAhead_.push_back(*key);
  }
}

KeyEvent TtyKeyboard::readKey() {
  for (;;) {
    if (session_.takeInterrupt()) return {Key::kBreak};
    if (!typeAhead_.empty()) {
      const KeyEvent key = typeAhead_.front();
      typeAhead_.pop_front();
      return key;
    }
    int timeout = -1;
    if (const auto deadline = decoder_.deadline()) {
      timeout = static_cast<int>(std::max<Milliseconds::rep>(0, (*deadline - steadyNow()).count()));
    }
    pump(timeout);
  }
}

bool TtyKeyboard::breakRequested() {
  catchUp();
  if (session_.takeInterrupt()) {
    typeAhead_.clear();
    return true;
  }
  const auto found = std::find(typeAhead_.begin(), typeAhead_.end(), KeyEvent{Key::kBreak});
  if (found == typeAhead_.end()) return false;
  typeAhead_.erase(typeAhead_.begin(), found + 1);
  return true;
}

void TtyKeyboard::discardTypeAhead() {
  catchUp();
  typeAhead_.clear();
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
    if (session_.interruptPending() || std::find(typeAhead_.begin(), typeAhead_.end(),
                                                 KeyEvent{Key::kBreak}) != typeAhead_.end()) {
      held_ = false;
    }
  }
}

CursorAnswers TtyKeyboard::askAboutCursor(std::string_view before, const CursorQuestions& asked,
                                          Milliseconds timeout) {
  CursorAnswers answers;
  if (asked.position.empty()) {
    if (!before.empty()) session_.write(before);
    return answers;
  }
  std::string questions(before);
  questions += asked.position;
  decoder_.expectCursorReport();
  if (asked.style) {
    questions += kCursorStyleQuestion;
    decoder_.expectCursorStyleReport();
  }
  if (asked.colour) {
    questions += kCursorColourQuestion;
    decoder_.expectCursorColourReport();
  }
  // The device-attributes question last is answered by every terminal, and answers come
  // in order: once its answer is in, no other is coming.
  questions += kDeviceAttributesQuestion;
  session_.write(questions);
  const auto awaited = [&] {
    return decoder_.cursorStyleReportAwaited() || decoder_.cursorColourReportAwaited();
  };
  const Milliseconds until = steadyNow() + timeout;
  for (Milliseconds now = steadyNow(); now < until; now = steadyNow()) {
    pump(static_cast<int>((until - now).count()));
    if (!answers.cursor) answers.cursor = decoder_.takeCursorReport();
    if (decoder_.takeDeviceAttributes()) break;
    if (answers.cursor && !awaited()) break;
  }
  answers.cursorStyle = decoder_.cursorStyleReport();
  answers.cursorColour = decoder_.cursorColourReport();
  return answers;
}

}  // namespace kelpo
