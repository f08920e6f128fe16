#include "terminal/internal/tty_device.h"

#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <new>
#include <utility>

#include "console/failure.h"
#include "terminal/internal/process_group.h"
#include "terminal/internal/stream_keys.h"
#include "console/screen.h"

namespace kelpo {
namespace {

// The usual default when the terminal will not tell its size.
constexpr int kFallbackRows = 24;
constexpr int kFallbackColumns = 80;
// DECCKM on, as smkx sends it where the cursor keys have an application mode.
constexpr std::string_view kApplicationCursorKeys = "\x1b[?1h";

winsize sizeOf(int fd) {
  winsize size{};
  if (ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) {
    size.ws_row = kFallbackRows;
    size.ws_col = kFallbackColumns;
  }
  return size;
}

}  // namespace

TtyDevice::TtyDevice(TerminalCapabilities capabilities, TtyDeviceOptions options)
    : TtyDevice(std::move(capabilities), options, sizeOf(options.outFd)) {}

TtyDevice::TtyDevice(TerminalCapabilities capabilities, TtyDeviceOptions options, winsize size)
    : caps_(std::move(capabilities)),
      options_(options),
      session_(options.keysFromTerminal ? options.inFd : options.outFd, options.outFd,
               options.keysFromTerminal, options.sessionModes),
      geometry_(textModeFor(size.ws_row, size.ws_col)),
      renderer_(caps_, options.characters, geometry_, size.ws_row, size.ws_col),
      printer_(session_),
      frame_(geometry_) {
  if (options.keysFromTerminal) {
    KeyDecoder decoder(caps_.keys, options.typed, options.escapeTimeout);
    if (caps_.keypadOn.find(kApplicationCursorKeys) != std::string::npos)
      decoder.cursorKeysInApplicationMode();
    if (options.puttyByName) decoder.terminalIsPutty();
    auto keyboard = std::make_unique<TtyKeyboard>(
        session_, options.inFd, std::move(decoder),
        KeyboardHooks{[this] { suspend(); }, [this] { togglePrinter(); },
                      [this] { showAnswers(); }});
    keyboard_ = keyboard.get();
    keys_ = std::move(keyboard);
  } else {
    // Pastes and Alt matter only to whoever reads the terminal's keys: not this run.
    caps_.pasteOn = caps_.pasteOff = caps_.metaOn = caps_.metaOff = "";
    keys_ = std::make_unique<StreamKeys>(session_, options.inFd, options.typed);
  }
  session_.setRepaint([this] { repaint(); });
  session_.setLeaveBytes(renderer_.leaveBlind());
  session_.setEnterBytes(renderer_.enter());
  // With the keys from the terminal they go with the position question, in one write.
  if (keyboard_ == nullptr) sendEnter();
}

void TtyDevice::sendEnter() {
  if (std::exchange(entered_, true)) return;
  session_.write(renderer_.enter());
}

TtyDevice::~TtyDevice() {
  if (wayOutSent_) return;
  try {
    awaitAnswers();
  } catch (const EndedBySignal&) {
    // The run ends at once: the way out goes without the answers still owed.
  } catch (const std::bad_alloc&) {
    // The way out as it was prepared.
  }
  try {
    session_.write(renderer_.leave(frame_));
  } catch (const EndedBySignal&) {
    // Nobody to show it to.
  } catch (const std::bad_alloc&) {
    // No room left to build the way out: the session still puts the modes back.
  }
}

void TtyDevice::askAboutTerminal(Milliseconds limit) {
  if (keyboard_ == nullptr) return;  // its answers would be left for the shell
  const std::string before = std::exchange(entered_, true) ? "" : renderer_.enter();
  const std::string putBack = caps_.restoreCursor + caps_.clearToLineEnd;
  keyboard_->ask(before,
                 {caps_.askCursorPosition, caps_.asksCursorStyle, caps_.asksCursorColour,
                  caps_.saveCursor, putBack},
                 limit);
}

CursorPosition TtyDevice::startCursor() {
  const std::optional<CursorPosition> told = keyboard_ != nullptr ? keyboard_->awaitCursorPosition()
                                                                  : std::nullopt;
  // No report: the shell's cursor is most likely at the bottom.
  return told.value_or(CursorPosition{geometry_.rows, 1});
}

std::string TtyDevice::takeAnswers() {
  if (keyboard_ == nullptr || keyboard_->answersTaken() == answersTaken_) return {};
  answersTaken_ = keyboard_->answersTaken();
  const CursorAnswers& answers = keyboard_->answers();
  const std::string colourBefore = caps_.cursorColourOn;
  if (answers.cursorStyle) caps_.keepUsersCursorStyle(*answers.cursorStyle);
  if (answers.cursorColour) caps_.keepUsersCursorColour(*answers.cursorColour);
  session_.setLeaveBytes(renderer_.leaveBlind());
  session_.setEnterBytes(renderer_.enter());
  // The colour could only be set once the terminal told the one to put back.
  return caps_.cursorColourOn != colourBefore ? caps_.cursorColourOn : std::string();
}

// The cursor colour, and the cursor's shape where the style answer made shapes known:
// the prompt waiting for a key shows them without one.
void TtyDevice::showAnswers() {
  if (wayOutSent_ || !frameShown_) return;
  std::string out = takeAnswers();
  out += renderer_.render(frame_, cursor_);
  if (!out.empty()) session_.write(out);
}

void TtyDevice::awaitAnswers() {
  if (keyboard_ == nullptr) return;
  keyboard_->awaitAnswers();
  // Set only to be put back at once: the way out leaves it as the terminal told it.
  std::ignore = takeAnswers();
}

void TtyDevice::show(Screen& screen, CursorStyle cursor) {
  const int bells = takeFrame(screen);
  cursor_ = cursor;
  std::string out = takeAnswers();
  out += renderer_.render(frame_, cursor_, screen.takeRowMoves());
  out += renderer_.bells(bells);
  if (!out.empty()) session_.write(out);
}

void TtyDevice::showLast(Screen& screen) {
  const int bells = takeFrame(screen);
  awaitAnswers();
  std::string out = renderer_.renderLast(frame_, screen.takeRowMoves());
  out += renderer_.bells(bells);
  out += renderer_.leave(frame_);
  session_.write(out);
  // Nothing left to repaint, and a stop or a crash from here on finds the terminal put back.
  wayOutSent_ = true;
  session_.setLeaveBytes({});
  session_.setEnterBytes({});
}

// The screen taken for a frame, its transcript to the printer; gives its bells.
int TtyDevice::takeFrame(Screen& screen) {
  sendEnter();  // keypad mode before the first key is read
  session_.dispatchSignals();
  if (keyboard_ != nullptr) keyboard_->waitWhileHeld();
  frame_.copyFrom(screen);
  frameShown_ = true;
  const int bells = screen.takeBells();
  const std::string transcript = screen.takeTranscript();
  if (printer_.on()) printer_.write(options_.characters.streamText(transcript));
  return bells;
}

void TtyDevice::measure() {
  const winsize size = sizeOf(options_.outFd);
  renderer_.resize(size.ws_row, size.ws_col);
  session_.setLeaveBytes(renderer_.leaveBlind());
}

// After a size change or a resume the terminal may show anything: paint it all.
void TtyDevice::repaint() {
  if (wayOutSent_) return;
  measure();
  if (!frameShown_) return;
  session_.write(renderer_.render(frame_, cursor_));
}

void TtyDevice::suspend() {
  // A stop that nothing would undo is a key without an action.
  if (!stopCanBeResumed()) {
    session_.write(renderer_.bells(1));
    return;
  }
  awaitAnswers();
  session_.write(renderer_.leave(frame_));
  session_.suspend();
  // Continued; the resume handler has put raw mode back and asked for a repaint.
  session_.dispatchSignals();
}

void TtyDevice::togglePrinter() {
  if (!printer_.toggle()) session_.write(renderer_.bells(1));
}

}  // namespace kelpo
