// Keys from a redirected input stream: its bytes read as typed keys, so lines go
// through the same editor; CR, LF and CR LF each end one line, as does the stream's end
// after a last line without one; the end after a line end is the failure "Input past
// end of file".
#pragma once

#include <string>

#include "console/console_device.h"
#include "console/character_set.h"
#include "terminal/internal/tty_session.h"

namespace kelpo {

class StreamKeys final : public KeySource {
 public:
  // Characters of the set are taken as the code page bytes of their glyphs; other
  // bytes as code page 437 bytes.
  StreamKeys(TtySession& session, int fd, CharacterSet characters);

  KeyEvent readKey() override;
  bool breakRequested() override;
  void discardTypeAhead() override {}
  void awaitAnyKey() override {}

 private:
  bool fill();  // false at the end of the stream; true when bytes or a SIGINT came
  KeyEvent nextKey();

  TtySession& session_;
  int fd_;
  CharacterSet characters_;
  std::string buffer_;
  std::size_t next_ = 0;
  bool afterCarriageReturn_ = false;
  bool ended_ = false;
  bool inLine_ = false;  // keys have come since the last line end
};

}  // namespace kelpo
