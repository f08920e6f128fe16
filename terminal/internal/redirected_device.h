// Redirected standard output. It gets the console's output stream: the text with CR LF
// line ends, every byte outside printable ASCII as its glyph, and no escape sequences.
// Keys come from standard input as lines (StreamKeys), also when it is a terminal,
// which keeps its own modes. Owns the process's session, which the keys lean on for
// the signals and through which the output is written, so that a pipe nobody reads
// holds the run up only until an ending signal comes; it changes no terminal modes.
#pragma once

#include "console/console_device.h"
#include "console/character_set.h"
#include "terminal/internal/stream_keys.h"
#include "terminal/internal/tty_session.h"

namespace kelpo {

class RedirectedDevice final : public ConsoleDevice {
 public:
  // The screens' text goes out in `characters`, the answers come in in `typed`.
  RedirectedDevice(int inFd, int outFd, CharacterSet characters, CharacterSet typed);

  void show(Screen& screen, CursorStyle cursor) override;
  KeySource& keys() override { return keys_; }
  bool interactive() const override { return false; }

 private:
  TtySession session_;
  StreamKeys keys_;
  CharacterSet characters_;
  bool broken_ = false;
};

}  // namespace kelpo
