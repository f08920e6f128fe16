// The program's ends. runProgram runs the body and turns each way out into an exit
// status: the normal end, a run-time failure (the report, the pause, status 1), a
// break ("*Break*", the pause, status 130) and a terminal gone (no report, 128 + signal).
#pragma once

#include <functional>

#include "console/console.h"

namespace kelpo {

int runProgram(Console& console, const std::function<void()>& body);

}  // namespace kelpo
