// The process's standard descriptors as the entry uses them before and besides the
// terminal: the closed ones filled, and the one-line reports on standard error.
#pragma once

#include <optional>
#include <string_view>

namespace kelpo {

// Which of the standard descriptors were closed when the program started.
struct ClosedStreams {
  bool input = false;
  bool output = false;
  bool error = false;
};

// Opens /dev/null on each of 0, 1 and 2 that is closed, so that nothing the run opens
// later (the signals' wake pipe, a game file) takes a standard descriptor's number, and
// says which were. Nothing when /dev/null cannot be opened.
std::optional<ClosedStreams> openClosedStandardStreams();

// "kelpocfg: FILE: TEXT", or "kelpocfg: TEXT" when no file is named, on standard
// error. Allocates nothing, so that it can tell of memory running out; a standard
// error that fails leaves nobody to tell.
void tellOnStandardError(std::string_view file, std::string_view text);

}  // namespace kelpo
