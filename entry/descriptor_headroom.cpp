/*
 * Duplicates standard error until `upTo` copies exist or one fails, then closes them all; with
 * standard error closed the count is 0.
 */
#include "entry/descriptor_headroom.h"

#include <fcntl.h>
#include <unistd.h>

#include <vector>

namespace kelpo {

int freeDescriptors(int upTo) {
  std::vector<int> taken;
  while (static_cast<int>(taken.size()) < upTo) {
    const int fd = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) break;
    taken.push_back(fd);
  }
  for (const int fd : taken) ::close(fd);
  return static_cast<int>(taken.size());
}

}  // namespace kelpo
