// Where keys come from: the keyboard of a real terminal or a redirected input stream.
// The keyboard half of the Terminal interface, so that either output can be paired with
// either input.
#pragma once

#include "console/terminal.h"

namespace kelpo {

class KeySource {
 public:
  virtual ~KeySource() = default;
  virtual KeyEvent readKey() = 0;
  virtual bool breakRequested() = 0;
  virtual void discardTypeAhead() = 0;
  virtual void awaitAnyKey() = 0;
  // Output is held (Ctrl-S) until resumed; returns at once when it is not.
  virtual void waitWhileHeld() {}
};

}  // namespace kelpo
