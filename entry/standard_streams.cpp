#include "entry/standard_streams.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <tuple>

#include "terminal/descriptor_write.h"

namespace kelpo {

std::optional<ClosedStreams> openClosedStandardStreams() {
  // One look at all three: a closed descriptor answers POLLNVAL.
  pollfd streams[] = {{STDIN_FILENO, 0, 0}, {STDOUT_FILENO, 0, 0}, {STDERR_FILENO, 0, 0}};
  const bool looked = ::poll(streams, 3, 0) >= 0;
  bool wasClosed[3] = {};
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    wasClosed[fd] = looked ? (streams[fd].revents & POLLNVAL) != 0
                           : fcntl(fd, F_GETFD) == -1 && errno == EBADF;
    if (!wasClosed[fd]) continue;
    // open() takes the lowest free number: this one, as the lower ones are open.
    const int opened = open("/dev/null", O_RDWR);
    if (opened != fd) {
      if (opened >= 0) close(opened);
      return std::nullopt;
    }
  }
  return ClosedStreams{wasClosed[STDIN_FILENO], wasClosed[STDOUT_FILENO], wasClosed[STDERR_FILENO]};
}

void tellOnStandardError(std::string_view file, std::string_view text) {
  char line[512];
  std::size_t length = 0;
  const auto append = [&](std::string_view piece) {
    const std::size_t taken = std::min(piece.size(), sizeof line - 1 - length);
    std::copy_n(piece.data(), taken, line + length);
    length += taken;
  };
  append("kelpocfg: ");
  if (!file.empty()) {
    append(file);
    append(": ");
  }
  append(text);
  line[length++] = '\n';
  // Nobody is left to tell when this fails.
  std::ignore = writeAllToDescriptor(STDERR_FILENO, std::string_view(line, length));
}

}  // namespace kelpo
