// The write loop on a descriptor, with write(2). The descriptors written outside a
// session (the command line's answers, standard error, reports before the console is
// up) wait in poll() for room; the screen, redirected output and the printer's pipe are
// written by TtySession and PrintSpooler, whose waits also watch the ending signals.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <string_view>

#include "console/write_loop.h"

namespace kelpo {

// writeAllThrough (console/write_loop.h) with write(2) on fd.
template <typename WaitForRoom>
int writeAllToDescriptor(int fd, std::string_view bytes, WaitForRoom waitForRoom) {
  return writeAllThrough(
      bytes, [fd](const char* data, std::size_t size) { return ::write(fd, data, size); },
      waitForRoom);
}

// Writes all of bytes: short writes and EINTR go on, a full non-blocking descriptor is
// waited for. 0 when done, otherwise the errno of the failed write (ENOSPC for a write
// that took nothing).
int writeAllToDescriptor(int fd, std::string_view bytes);

}  // namespace kelpo
