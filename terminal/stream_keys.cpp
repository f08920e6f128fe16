#include "terminal/internal/stream_keys.h"

#include <unistd.h>

#include <cerrno>
#include <utility>

#include "console/failure.h"
#include "terminal/internal/key_decoder.h"

namespace kelpo {
StreamKeys::StreamKeys(TtySession& session, int fd, CharacterSet characters)
    : session_(session), fd_(fd), characters_(std::move(characters)) {}

bool StreamKeys::fill() {
  if (ended_) return false;
  buffer_.erase(0, next_);
  next_ = 0;
  for (;;) {
    if (!session_.waitReadable(fd_, -1)) {
      // A SIGINT while the stream has nothing yet: back to the caller, which breaks.
      if (session_.interruptPending()) return true;
      continue;
    }
    char chunk[4096];
    const ssize_t n = ::read(fd_, chunk, sizeof chunk);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) {
      ended_ = true;
      return !buffer_.empty();
    }
    buffer_.append(chunk, static_cast<std::size_t>(n));
    return true;
  }
}

KeyEvent StreamKeys::readKey() {
  const KeyEvent key = nextKey();
  inLine_ = key.key != Key::kEnter;
  return key;
}

KeyEvent StreamKeys::nextKey() {
  for (;;) {
    if (session_.takeInterrupt()) return {Key::kBreak};
    if (next_ >= buffer_.size()) {
      if (fill()) continue;  // bytes came, or a break did
      // A last line without its line end is still the line it plainly is.
      if (std::exchange(inLine_, false)) return {Key::kEnter};
      throw RuntimeFailure(kInputPastEndOfFile);
    }
    const auto byte = static_cast<std::uint8_t>(buffer_[next_]);
    // CR LF is one line end, as are CR and LF alone.
    if (std::exchange(afterCarriageReturn_, byte == '\r') && byte == '\n') {
      ++next_;
      continue;
    }
    if (byte >= 0x80) {
      const CharacterSet::Typed typed = characters_.decode(std::string_view(buffer_).substr(next_));
      if (typed.status == CharacterSet::Typed::kIncomplete && fill()) continue;
      if (typed.status == CharacterSet::Typed::kComplete) {
        next_ += typed.length;
        if (typed.byte) return {Key::kCharacter, *typed.byte};
        return {Key::kOther};
      }
      // Not in the locale's set (or the pictures' ASCII): the byte is taken as it is, a
      // code page byte, as a file written in code page 437 has it.
    }
    ++next_;
    // DEL is code page 437's house glyph here, not the Backspace a terminal sends.
    if (byte < 0x20) return keyOfControlByte(byte);
    return {Key::kCharacter, byte};
  }
}

bool StreamKeys::breakRequested() { return session_.takeInterrupt(); }

}  // namespace kelpo
