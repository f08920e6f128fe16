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
  terminal.keys().awaitAnyKey();
  screen.consoleWrite("\r\n");
}

// The last output of a run that already ends in a failure or a break: when it cannot
// be written either, its report has nowhere to go.
void showLast(Screen& screen, Terminal& terminal) {
  try {
    terminal.show(screen, CursorStyle::kHidden);
  } catch (const RuntimeFailure&) {
  }
}

}  // namespace

int runProgram(Console& console, const std::function<void()>& body) {
  Screen& screen = console.screen();
  Terminal& terminal = console.terminal();
  try {
    try {
      body();
      // Output held back until now can fail like any other and is reported as such.
      terminal.show(screen, CursorStyle::kHidden);
      return kExitNormal;
    } catch (const RuntimeFailure& failure) {
      reportFailure(screen, failure);
      pauseIfInteractive(screen, terminal);
      showLast(screen, terminal);
      return kExitFailure;
    } catch (const Break&) {
      terminal.keys().discardTypeAhead();
      screen.printText("*Break*");
      pauseIfInteractive(screen, terminal);
      showLast(screen, terminal);
      return kExitBreak;
    }
  } catch (const TerminalGone& gone) {
    // Nobody is left to read a report or press a key.
    return 128 + gone.signal();
  }
}

}  // namespace kelpo
