// Redirected standard streams. Output that is not a terminal gets the console's output
// stream: the text with CR LF line ends, every byte outside printable ASCII as its glyph,
// and no escape sequences. Input that is not a terminal is read as typed keys, so lines
// go through the same editor; CR, LF and CR LF each end one line, and its end is the
// failure "Input past end of file".
#pragma once

#include <memory>
#include <string>

#include "terminal/cp437.h"
#include "terminal/key_source.h"
#include "terminal/terminal_session.h"

namespace kelpo {

class StreamKeys final : public KeySource {
 public:
  // Bytes are code page 437; where glyphs are Unicode, UTF-8 characters are taken as
  // their code page bytes too.
  StreamKeys(TerminalSession& session, int fd, GlyphSet glyphs);

  KeyEvent readKey() override;
  bool breakRequested() override;
  void discardTypeAhead() override {}
  void awaitAnyKey() override {}

 private:
  bool fill();  // false at the end of the stream

  TerminalSession& session_;
  int fd_;
  GlyphSet glyphs_;
  std::string buffer_;
  std::size_t next_ = 0;
  bool afterCarriageReturn_ = false;
  bool ended_ = false;
};

class RedirectedTerminal final : public Terminal {
 public:
  RedirectedTerminal(int outFd, GlyphSet glyphs, std::unique_ptr<KeySource> keys);

  void show(Screen& screen, CursorStyle cursor) override;
  KeyEvent readKey() override { return keys_->readKey(); }
  bool breakRequested() override { return keys_->breakRequested(); }
  void discardTypeAhead() override { keys_->discardTypeAhead(); }
  bool interactive() const override { return false; }
  void awaitAnyKey() override { keys_->awaitAnyKey(); }

 private:
  int fd_;
  GlyphSet glyphs_;
  std::unique_ptr<KeySource> keys_;
  bool broken_ = false;
};

}  // namespace kelpo
