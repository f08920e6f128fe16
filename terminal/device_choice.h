// The device chosen at the start for this process's standard streams: the real
// terminal when standard output is one, redirected streams otherwise, each with keys
// from standard input as a terminal or as a stream; and the screen's text mode and
// where its cursor starts. Decided from what the standard descriptors are and from the
// environment read before (start_environment.h).
#pragma once

#include <termios.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "console/console.h"
#include "console/screen.h"
#include "console/console_device.h"
#include "terminal/start_environment.h"

namespace kelpo {

// Standard output is a terminal that cannot address its cursor (TERM=dumb, say) or
// cannot be written.
class TerminalRefused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The screen's text mode and where its cursor starts: the terminal's cursor, which the
// screen takes to its nearest cell. The terminal is asked where its cursor is without
// waiting for the answer: start waits for it, within the answer wait, when called.
struct ChosenDevice {
  std::unique_ptr<ConsoleDevice> device;
  ScreenGeometry geometry = kUsualGeometry;
  StartCursor start = [] { return CursorPosition{}; };
};

// What standard input and output are, asked once at the start: a terminal's modes, or
// none. A terminal already hung up answers EIO.
struct DescriptorModes {
  std::optional<termios> modes;
  bool writable = false;  // a terminal open for writing
  bool hungUp = false;
};
struct StandardModes {
  DescriptorModes input;
  DescriptorModes output;
};
StandardModes readStandardModes();

// Throws TerminalRefused, and EndedBySignal(SIGHUP) for a terminal already hung up;
// touches nothing but the terminal.
ChosenDevice chooseDevice(const StandardModes& standard, const StartEnvironment& environment);
// Both read here.
ChosenDevice chooseDevice();

}  // namespace kelpo
