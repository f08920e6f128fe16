// The program's ends: the run-time failure report, "*Break*", the pause before
// returning to the system, and the exit status of each way out. Leaves out restoring
// the terminal and closing files, which their owners do as they go out of scope.
#include "console/program.h"

#include <new>
#include <optional>

namespace kelpo {
namespace {

// Written piece by piece, as the console service writes it, in whatever colours the
// cells already have.
void reportFailure(Screen& screen, const RuntimeFailure& failure) {
  writeFailureReport(failure, [&screen](std::string_view piece) { screen.consoleWrite(piece); });
}

// Only when someone sits at the terminal: redirected runs end without waiting.
void pauseIfInteractive(Screen& screen, ConsoleDevice& device) {
  if (!device.interactive()) return;
  screen.consoleWrite("\r\n");
  screen.consoleWrite("Hit any key to return to system");
  device.show(screen, CursorStyle::kHidden);
  device.keys().awaitAnyKey();
  screen.consoleWrite("\r\n");
}

// The last output of a run that already ends in a failure or a break. When it cannot
// be written either, its report has no place on the screen: the failure is handed
// back for the aside.
std::optional<RuntimeFailure> showLast(Screen& screen, ConsoleDevice& device) {
  try {
    device.showLast(screen);
  } catch (const RuntimeFailure& failure) {
    return failure;
  }
  return std::nullopt;
}

void tell(const AsideReport& aside, std::string_view file, std::string_view text) {
  if (aside) aside(file, text);
}

void tellOutputFailure(const AsideReport& aside, const std::optional<RuntimeFailure>& output) {
  if (output) tell(aside, output->file(), output->toldText());
}

int endWithFailure(Screen& screen, ConsoleDevice& device, const RuntimeFailure& failure,
                   const AsideReport& aside) {
  reportFailure(screen, failure);
  pauseIfInteractive(screen, device);
  const auto output = showLast(screen, device);
  tell(aside, failure.file(), failure.toldText());
  tellOutputFailure(aside, output);
  return kExitFailure;
}

int endWithBreak(Screen& screen, ConsoleDevice& device, const AsideReport& aside) {
  device.keys().discardTypeAhead();
  // Right at the cursor, as the failure report is written: no new line to make it fit.
  screen.consoleWrite("*Break*");
  pauseIfInteractive(screen, device);
  const auto output = showLast(screen, device);
  tell(aside, {}, "*Break*");
  tellOutputFailure(aside, output);
  return kExitBreak;
}

// The body and the way out it took, as an exit status.
// The screen is asked for only once the body is over: before its first clear the
// console may not yet know where the cursor started.
int runBody(Console& console, const std::function<void()>& body, const AsideReport& aside) {
  ConsoleDevice& device = console.device();
  try {
    try {
      body();
      // Output held back until now can fail like any other and is reported as such.
      device.showLast(console.screen());
      return kExitSuccess;
    } catch (const std::bad_alloc&) {
      // The room for the report, the last frame and the aside is the memory the
      // program's new-handler gave back as the allocation failed (keepMemoryReserve).
      return endWithFailure(console.screen(), device, RuntimeFailure(kOutOfMemory), aside);
    } catch (const RuntimeFailure& failure) {
      return endWithFailure(console.screen(), device, failure, aside);
    } catch (const Break&) {
      return endWithBreak(console.screen(), device, aside);
    }
  } catch (const EndedBySignal& ended) {
    // Nobody is left to read a report or press a key.
    return ended.exitStatus();
  } catch (const std::bad_alloc&) {
    // Not even the report found room; the aside allocates nothing.
    tell(aside, {}, failureText(kOutOfMemory));
    return kExitFailure;
  }
}

}  // namespace

int runProgram(Console& console, const std::function<void()>& body, const AsideReport& aside) {
  const int status = runBody(console, body, aside);
  try {
    console.device().finish();
  } catch (const EndedBySignal& ended) {
    return ended.exitStatus();
  }
  return status;
}

}  // namespace kelpo
