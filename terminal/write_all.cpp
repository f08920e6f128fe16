/*
 * Gives the write loop a poll() wait that never gives up.
 */
#include "terminal/write_all.h"

#include <poll.h>

namespace kelpo {
namespace {

constexpr int kFullDescriptorWaitMs = 100;

}  // namespace

int writeAll(int fd, std::string_view bytes) {
  return writeAll(fd, bytes, [fd] {
    pollfd room{fd, POLLOUT, 0};
    ::poll(&room, 1, kFullDescriptorWaitMs);
    // True even after a timeout: the next write tells.
    return true;
  });
}

}  // namespace kelpo
