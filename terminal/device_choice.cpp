#include "terminal/device_choice.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "console/failure.h"
#include "console/value_forms.h"
#include "terminal/internal/redirected_device.h"
#include "terminal/internal/terminal_capabilities.h"
#include "terminal/internal/tty_device.h"

namespace kelpo {
namespace {

DescriptorModes modesOf(int fd) {
  DescriptorModes answer;
  termios modes{};
  if (tcgetattr(fd, &modes) == 0) {
    answer.modes = modes;
    const int flags = fcntl(fd, F_GETFL);
    answer.writable = flags >= 0 && (flags & O_ACCMODE) != O_RDONLY;
  } else {
    answer.hungUp = errno == EIO;
  }
  return answer;
}

// A terminal already hung up: the run ends as at a hang-up, before anything is created
// for output that nobody reads.
bool isTerminal(const DescriptorModes& answer) {
  if (answer.hungUp) throw EndedBySignal(SIGHUP);
  return answer.modes.has_value();
}

}  // namespace

StandardModes readStandardModes() { return {modesOf(STDIN_FILENO), modesOf(STDOUT_FILENO)}; }

ChosenDevice chooseDevice() { return chooseDevice(readStandardModes(), readStartEnvironment()); }

ChosenDevice chooseDevice(const StandardModes& standard, const StartEnvironment& environment) {
  const bool inputIsTerminal = isTerminal(standard.input);
  if (!isTerminal(standard.output)) {
    // Even from a keyboard the answers are read as lines: the terminal stays cooked, so
    // the sysop sees what is typed (the screens go elsewhere) and Ctrl-C is a SIGINT.
    return {std::make_unique<RedirectedDevice>(STDIN_FILENO, STDOUT_FILENO, environment.characters,
                                               environment.typed),
            kUsualGeometry, [] {
              return CursorPosition{1, 1};
            }};
  }
  // The screen is written to standard output (the keys' descriptor may be the terminal
  // opened for reading only, as `kelpocfg </dev/tty` gives).
  if (!standard.output.writable) {
    throw TerminalRefused("cannot draw on the terminal: standard output is open for reading only");
  }
  // Only the entry is read: no descriptor, so that the library asks the terminal
  // nothing (its modes, its size) that the session asks itself.
  auto caps = loadTerminalCapabilities(environment.term.c_str(), -1);
  if (!caps) {
    throw TerminalRefused("this terminal (TERM=" + quotedName(environment.term) +
                          ") cannot move its cursor; run kelpocfg in one that can");
  }
  if (environment.noColour) {
    caps->monochrome = true;
    // Erased cells would take no background of the screen's: blanks are written.
    caps->backgroundColourErase = false;
  }
  TtyDeviceOptions options;
  options.keysFromTerminal = inputIsTerminal;
  options.characters = environment.characters;
  options.typed = environment.typed;
  options.escapeTimeout = environment.escapeTimeout;
  options.puttyByName = environment.term.starts_with("putty");
  options.sessionModes = inputIsTerminal ? &*standard.input.modes : &*standard.output.modes;
  auto terminal = std::make_unique<TtyDevice>(std::move(*caps), options);
  const ScreenGeometry geometry = terminal->geometry();
  terminal->askAboutTerminal(environment.answerWait);
  TtyDevice& asked = *terminal;
  return {std::move(terminal), geometry, [&asked] { return asked.startCursor(); }};
}

}  // namespace kelpo
