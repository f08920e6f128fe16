#include "terminal/write_all.h"

#include <poll.h>
#include <unistd.h>

#include "console/write_loop.h"

namespace kelpo {
namespace {

constexpr int kFullDescriptorWaitMs = 100;

}  // namespace

int writeAll(int fd, std::string_view bytes) {
  return writeAllThrough(
      bytes, [fd](const char* data, std::size_t size) { return ::write(fd, data, size); },
      [fd] {
        pollfd room{fd, POLLOUT, 0};
        ::poll(&room, 1, kFullDescriptorWaitMs);
        return true;
      });
}

}  // namespace kelpo
