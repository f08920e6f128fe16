// The program's entry: the terminal of this process, the console on it, the
// configurator in the current directory, and the exit status of whichever way the run
// ends. The terminal's owner puts the terminal back on every way out.
#include <cstdio>

#include "console/console.h"
#include "console/failure.h"
#include "terminal/process_terminal.h"
#include "console/program.h"
#include "screens/configurator.h"
#include "storage/game_directory.h"

int main() {
  kelpo::ProcessTerminal process;
  try {
    process = kelpo::openProcessTerminal();
  } catch (const kelpo::TerminalRefused& refused) {
    std::fprintf(stderr, "kelpocfg: %s\n", refused.what());
    return kelpo::kExitFailure;
  }
  kelpo::Console console(*process.terminal, process.start);
  return kelpo::runProgram(console, [&] { kelpo::runConfigurator(console, kelpo::GameDirectory(".")); });
}
