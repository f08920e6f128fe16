// The program's ends: the run-time failure report, "*Break*", the pause before
// returning to the system, and the exit status of each way out. Leaves out restoring
// the terminal and closing files, which their owners do as they go out of scope.
#include "console/program.h"

#include "console/failure.h"

namespace kelpo {
namespace {

// Written piece by piece, as the console service writes it, in whatever colours the
// cells already have.
void reportFailure(Screen& screen, const RuntimeFailure& failure) {
  screen.consoleWrite("\r\n");
  screen.consoleWrite(failure.text());
  screen.consoleWrite(" in ");
  screen.consoleWrite("line ");
  screen.consoleWrite("No line number in ");
  screen.consoleWrite("module ");
  screen.consoleWrite("KELPOCFG");
  screen.consoleWrite(" at address ");
  screen.consoleWrite(formatCodeLocation(failure.location()));
  screen.consoleWrite("\r\n");
}

// Only when someone sits at the terminal: redirected runs end without waiting.
void pauseIfInteractive(Screen& screen, Terminal& terminal) {
  if (!terminal.interactive()) return;
  screen.consoleWrite("\r\n");
  screen.consoleWrite("Hit any key to return to system");
  terminal.show(screen, CursorStyle::kHidden);
  terminal.awaitAnyKey();
  screen.consoleWrite("\r\n");
}

}  // namespace

int runProgram(Console& console, const std::function<void()>& body) {
  Screen& screen = console.screen();
  Terminal& terminal = console.terminal();
  try {
    int status = kExitNormal;
    try {
      body();
    } catch (const RuntimeFailure& failure) {
      reportFailure(screen, failure);
      pauseIfInteractive(screen, terminal);
      status = kExitFailure;
    } catch (const Break&) {
      terminal.discardTypeAhead();
      screen.printText("*Break*");
      pauseIfInteractive(screen, terminal);
      status = kExitBreak;
    }
    terminal.show(screen, CursorStyle::kHidden);
    return status;
  } catch (const TerminalGone& gone) {
    // Nobody is left to read a report or press a key.
    return 128 + gone.signal();
  }
}

}  // namespace kelpo
