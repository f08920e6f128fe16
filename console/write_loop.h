// The one loop that writes a run of bytes through a call that may take only part of
// them. The terminal, redirected output, the printer's pipe and the game files all
// write through it, each with its own call, so the storage's writes still pass its
// file-system seam. A header of templates, so it adds no device to this layer.
#pragma once

#include <cerrno>
#include <cstddef>
#include <string_view>

namespace kelpo {

// `write(data, size)` behaves like write(2): a count, or a negative value with errno
// set. An interrupted write goes on; a full non-blocking descriptor goes on when
// `waitForRoom()` returns true, and fails with EAGAIN when it returns false. Returns 0
// when every byte is taken, else the errno of the failed write (ENOSPC for a write that
// took nothing). Async-signal-safe when the two calls are.
template <typename Write, typename WaitForRoom>
int writeAllThrough(std::string_view bytes, Write write, WaitForRoom waitForRoom) {
  while (!bytes.empty()) {
    const auto count = write(bytes.data(), bytes.size());
    if (count < 0) {
      const int error = errno;
      if (error == EINTR) continue;
      if ((error == EAGAIN || error == EWOULDBLOCK) && waitForRoom()) continue;
      return error;
    }
    // A descriptor that takes nothing has no room left.
    if (count == 0) return ENOSPC;
    bytes.remove_prefix(static_cast<std::size_t>(count));
  }
  return 0;
}

// The errno values that say the disk can take no more: no room, a file-size limit, the
// user's quota. Each is reported as "Disk full", wherever the write went.
constexpr bool diskIsFull(int error) {
  return error == ENOSPC || error == EFBIG || error == EDQUOT;
}

}  // namespace kelpo
