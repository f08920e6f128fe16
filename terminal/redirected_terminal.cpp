#include "terminal/redirected_terminal.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "console/failure.h"
#include "console/screen.h"

namespace kelpo {
namespace {

KeyEvent keyOfByte(std::uint8_t byte) {
  switch (byte) {
    case '\r':
    case '\n': return {Key::kEnter};
    case '\t': return {Key::kTab};
    case 0x08: return {Key::kBackspace};
    case 0x03: return {Key::kBreak};
    case 0x1B: return {Key::kEscape};
    default: break;
  }
  if (byte < 0x20) return {Key::kControl, byte};
  return {Key::kCharacter, byte};
}

int failureOfWrite(int error) {
  switch (error) {
    case ENOSPC:
    case EFBIG:
    case EDQUOT: return kDiskFull;
    default: return kDeviceFault;
  }
}

}  // namespace

StreamKeys::StreamKeys(TerminalSession& session, int fd, GlyphSet glyphs)
    : session_(session), fd_(fd), glyphs_(glyphs) {}

bool StreamKeys::fill() {
  if (ended_) return false;
  buffer_.erase(0, next_);
  next_ = 0;
  for (;;) {
    session_.dispatchSignals();
    pollfd fds[2] = {{fd_, POLLIN, 0}, {session_.wakeFd(), POLLIN, 0}};
    if (::poll(fds, session_.wakeFd() >= 0 ? 2 : 1, -1) < 0 && errno != EINTR) return false;
    session_.dispatchSignals();
    if (fds[0].revents == 0) continue;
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
  for (;;) {
    if (session_.takeInterrupt()) return {Key::kBreak};
    if (next_ >= buffer_.size() && !fill()) throw RuntimeFailure(kInputPastEndOfFile);
    const auto byte = static_cast<std::uint8_t>(buffer_[next_]);
    // CR LF is one line end, as are CR and LF alone.
    if (std::exchange(afterCarriageReturn_, byte == '\r') && byte == '\n') {
      ++next_;
      continue;
    }
    if (glyphs_ == GlyphSet::kUnicode && byte >= 0x80) {
      Utf8Step step = decodeUtf8(std::string_view(buffer_).substr(next_));
      if (step.status == Utf8Step::kIncomplete && fill()) continue;
      if (step.status == Utf8Step::kComplete) {
        next_ += step.length;
        if (const auto mapped = byteOfGlyph(step.character)) return {Key::kCharacter, *mapped};
        return {Key::kOther};
      }
      // Not UTF-8: the byte is taken as it is, a code page byte.
    }
    ++next_;
    return keyOfByte(byte);
  }
}

bool StreamKeys::breakRequested() { return session_.takeInterrupt(); }

RedirectedTerminal::RedirectedTerminal(int outFd, GlyphSet glyphs, std::unique_ptr<KeySource> keys)
    : fd_(outFd), glyphs_(glyphs), keys_(std::move(keys)) {}

void RedirectedTerminal::show(Screen& screen, CursorStyle) {
  // A bell is a control byte: it has no place in a file.
  std::ignore = screen.takeBells();
  const std::string text = streamText(screen.takeTranscript(), glyphs_);
  if (broken_) return;
  std::string_view rest = text;
  while (!rest.empty()) {
    const ssize_t n = ::write(fd_, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // Reported once; the report itself then has nowhere to go.
      broken_ = true;
      RuntimeFailure failure(failureOfWrite(n < 0 ? errno : ENOSPC));
      failure.setFile("standard output");
      throw failure;
    }
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace kelpo
