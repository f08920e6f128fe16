// The process's standard descriptors as the entry uses them before and besides the
// terminal: the closed ones filled, whole writes, and the one-line reports on
// standard error.
#pragma once

#include <string_view>

namespace kelpo {

// Opens /dev/null on each of 0, 1 and 2 that is closed, so that nothing the run opens
// later (the signals' wake pipe, a game file) takes a standard descriptor's number.
// False when /dev/null cannot be opened.
bool openClosedStandardStreams();

// Writes all of text: short writes and EINTR handled, a non-blocking descriptor waited
// on with poll(). False on a failure, errno set.
bool writeAll(int fd, std::string_view text);

// "kelpocfg: FILE: TEXT", or "kelpocfg: TEXT" when no file is named, on standard
// error. Allocates nothing, so that it can tell of memory running out; a standard
// error that fails leaves nobody to tell.
void tellOnStandardError(std::string_view file, std::string_view text);

}  // namespace kelpo
