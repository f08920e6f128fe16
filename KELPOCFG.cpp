// The program's entry: the game directory (the current one) locked for this editor,
// the terminal of this process, the console on it, the configurator, and the exit
// status of whichever way the run ends. The terminal's owner puts the terminal back on
// every way out; the lock goes with the process.
#include <cstdio>
#include <optional>

#include "console/console.h"
#include "console/failure.h"
#include "terminal/process_terminal.h"
#include "console/program.h"
#include "screens/configurator.h"
#include "storage/editing_lock.h"
#include "storage/game_directory.h"

int main() {
  const kelpo::GameDirectory directory(".");
  // Before the terminal: a second editor is refused with the terminal untouched.
  std::optional<kelpo::EditingLock> lock;
  try {
    lock.emplace(directory);
  } catch (const kelpo::AnotherEditor& refused) {
    std::fprintf(stderr, "kelpocfg: %s\n", refused.what());
    return kelpo::kExitFailure;
  }
  kelpo::ProcessTerminal process;
  try {
    process = kelpo::openProcessTerminal();
  } catch (const kelpo::TerminalRefused& refused) {
    std::fprintf(stderr, "kelpocfg: %s\n", refused.what());
    return kelpo::kExitFailure;
  }
  kelpo::Console console(*process.terminal, process.start);
  return kelpo::runProgram(console, [&] { kelpo::runConfigurator(console, directory); });
}
