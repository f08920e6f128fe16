// The terminal modes a run works in, worked out from the modes the terminal had: keys
// byte by byte as typed and unechoed, output exactly as sent.
#pragma once

#include <termios.h>

namespace kelpo {

// readsKeys: the program reads its keys from this terminal, so Ctrl-C, Ctrl-Z, Ctrl-S
// and Ctrl-Q arrive as bytes; otherwise the terminal keeps its signal keys and flow
// control. Everything not named here stays as it was.
termios rawModes(const termios& original, bool readsKeys);

}  // namespace kelpo
