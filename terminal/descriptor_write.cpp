/*
 * Waits for a full descriptor in poll(), at most 100 ms a time, answering true whatever poll()
 * returned.
 */
#include "terminal/descriptor_write.h"

#include <poll.h>

namespace kelpo {
namespace {

constexpr int kFullDescriptorWaitMs = 100;

}  // namespace

int writeAllToDescriptor(int fd, std::string_view bytes) {
  return writeAllToDescriptor(fd, bytes, [fd] {
    pollfd room{fd, POLLOUT, 0};
    ::poll(&room, 1, kFullDescriptorWaitMs);
    return true;
  });
}

}  // namespace kelpo
