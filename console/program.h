// The program's ends. runProgram runs the body and turns each way out into an exit
// status: the normal end, a run-time failure (the report, the pause, status 1), memory
// running out anywhere in the body (failure 7, "Out of memory"), a break ("*Break*",
// the pause, status 130) and an ending signal (no report, the status EndedBySignal gives).
#pragma once

#include <functional>
#include <string_view>

#include "console/console.h"
#include "console/failure.h"

namespace kelpo {

// Where the end of a run is told besides the screen, for output that nobody may be
// watching: the file the failure belongs to (empty for none) and the failure's text or
// "*Break*". A failure of the output itself is told after the end it could not show.
using AsideReport = std::function<void(std::string_view file, std::string_view text)>;

int runProgram(Console& console, const std::function<void()>& body, const AsideReport& aside = {});

// The failure report's pieces, in the order the console service writes them, each
// handed to write(std::string_view). Allocates nothing beyond the code location.
template <typename Write>
void writeFailureReport(const RuntimeFailure& failure, Write&& write) {
  write("\r\n");
  write(failure.text());
  write(" in ");
  write("line ");
  write("No line number in ");
  write("module ");
  write("KELPOCFG");
  write(" at address ");
  write(formatCodeLocation(failure.location()));
  write("\r\n");
}

}  // namespace kelpo
