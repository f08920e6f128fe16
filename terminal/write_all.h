// The write loop for the descriptors written outside a session: the command line's
// answers, standard error, and reports before the console is up. The screen, redirected
// output and the printer's pipe go through TtySession, whose waits also watch the
// ending signals.
#pragma once

#include <string_view>

namespace kelpo {

// Writes all of bytes: short writes and EINTR go on, a full non-blocking descriptor is
// waited for. 0 when done, otherwise the errno of the failed write (ENOSPC for a write
// that took nothing).
int writeAll(int fd, std::string_view bytes);

}  // namespace kelpo
