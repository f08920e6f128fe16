#include "terminal/internal/raw_modes.h"

namespace kelpo {

termios rawModes(const termios& original, bool readsKeys) {
  termios raw = original;
  // Keys arrive byte by byte as typed, unechoed: the line editor echoes them.
  raw.c_lflag &= ~(ICANON | ECHO | ECHONL | IEXTEN);
  // Enter arrives as CR, as typed; CR and NL are not translated either way.
  raw.c_iflag &= ~(INLCR | IGNCR | ICRNL | ISTRIP | PARMRK | IGNBRK);
  // A line break (the Linux console's Break key) raises SIGINT: Ctrl+Break.
  raw.c_iflag |= BRKINT;
  // Output goes as sent: the renderer writes CR LF itself.
  raw.c_oflag &= ~OPOST;
  // Eight bits a character, no parity: code page 437 and UTF-8 both need the eighth.
  raw.c_cflag &= ~(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  if (readsKeys) {
    // Ctrl-C, Ctrl-Z, Ctrl-S and Ctrl-Q reach the program as bytes; it gives them
    // their meaning (break, suspend, pause and resume output).
    raw.c_lflag &= ~ISIG;
    raw.c_iflag &= ~(IXON | IXOFF);
  }
  // A read returns as soon as one byte is there, with no timer of the terminal's.
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return raw;
}

}  // namespace kelpo
