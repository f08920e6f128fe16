// The one write loop for every descriptor the program writes its output to: the
// terminal, a redirected standard output and the pipe of the printer copy.
#pragma once

#include <string_view>

namespace kelpo {

// Writes all of bytes: short writes and EINTR go on, a full non-blocking descriptor is
// waited for. 0 when done, otherwise the errno of the failed write (ENOSPC for a write
// that took nothing). Async-signal-safe, for the emergency restore.
int writeAll(int fd, std::string_view bytes);

}  // namespace kelpo
