// The terminal's unit of time: the keys' arrival, the wait after a lone Esc, the wait for
// the terminal's answers.
#pragma once

#include <chrono>

namespace kelpo {

using Milliseconds = std::chrono::milliseconds;

}  // namespace kelpo
