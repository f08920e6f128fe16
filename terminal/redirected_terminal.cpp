#include "terminal/redirected_terminal.h"

#include <cerrno>

#include "console/failure.h"
#include "console/screen.h"
#include "terminal/stream_keys.h"
#include "terminal/tty_keyboard.h"
#include "terminal/write_all.h"

namespace kelpo {
namespace {

int failureOfWrite(int error) {
  switch (error) {
    case ENOSPC:
    case EFBIG:
    case EDQUOT: return kDiskFull;
    default: return kDeviceFault;
  }
}

}  // namespace

RedirectedTerminal::RedirectedTerminal(int inFd, int outFd, GlyphSet glyphs, std::optional<KeyDecoder> keyboard)
    : session_(keyboard ? inFd : -1, keyboard.has_value()), fd_(outFd), glyphs_(glyphs) {
  if (keyboard) {
    keys_ = std::make_unique<TtyKeyboard>(session_, inFd, std::move(*keyboard),
                                          KeyboardHooks{[this] { session_.suspend(); }, {}});
  } else {
    keys_ = std::make_unique<StreamKeys>(session_, inFd, glyphs);
  }
}

void RedirectedTerminal::show(Screen& screen, CursorStyle) {
  // A bell is a control byte: it has no place in a file.
  std::ignore = screen.takeBells();
  const std::string text = streamText(screen.takeTranscript(), glyphs_);
  if (broken_) return;
  if (const int error = writeAll(fd_, text); error != 0) {
    // Reported once; the report itself then has nowhere to go.
    broken_ = true;
    RuntimeFailure failure(failureOfWrite(error));
    failure.setFile("standard output");
    throw failure;
  }
}

}  // namespace kelpo
