// Redirected standard output. It gets the console's output stream: the text with CR LF
// line ends, every byte outside printable ASCII as its glyph, and no escape sequences.
// Keys come from the keyboard when standard input is still a terminal, otherwise from
// the input stream (StreamKeys). Owns the process's session, which the keys lean on.
#pragma once

#include <memory>
#include <optional>

#include "console/terminal.h"
#include "terminal/cp437.h"
#include "terminal/key_decoder.h"
#include "terminal/terminal_session.h"

namespace kelpo {

class RedirectedTerminal final : public Terminal {
 public:
  // With a keyboard decoder, inFd is a terminal read in raw mode; without, a stream.
  RedirectedTerminal(int inFd, int outFd, GlyphSet glyphs, std::optional<KeyDecoder> keyboard);

  void show(Screen& screen, CursorStyle cursor) override;
  KeySource& keys() override { return *keys_; }
  bool interactive() const override { return false; }

 private:
  TerminalSession session_;
  std::unique_ptr<KeySource> keys_;
  int fd_;
  GlyphSet glyphs_;
  bool broken_ = false;
};

}  // namespace kelpo
