#include "entry/standard_streams.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <tuple>

namespace kelpo {

bool openClosedStandardStreams() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // open() takes the lowest free number: this one, as the lower ones are open.
    const int opened = open("/dev/null", O_RDWR);
    if (opened != fd) {
      if (opened >= 0) close(opened);
      return false;
    }
  }
  return true;
}

bool writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd ready{fd, POLLOUT, 0};
      if (poll(&ready, 1, -1) < 0 && errno != EINTR) return false;
      continue;
    }
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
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
  std::ignore = writeAll(STDERR_FILENO, std::string_view(line, length));
}

}  // namespace kelpo
