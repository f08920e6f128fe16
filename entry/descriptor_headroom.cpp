#include "entry/descriptor_headroom.h"

#include <poll.h>
#include <sys/resource.h>

#include <algorithm>
#include <array>

namespace kelpo {
namespace {

// Looked at this many numbers at a time; one look is all a usual start needs.
constexpr int kNumbersPerLook = 1024;

}  // namespace

// The numbers below the limit that no descriptor holds are the ones an open can take:
// poll() marks them POLLNVAL, inherited descriptors counted as taken wherever they are.
int freeDescriptors(int upTo) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
  const rlim_t numbers = limit.rlim_cur;
  std::array<pollfd, kNumbersPerLook> look{};
  int free = 0;
  for (rlim_t first = 0; first < numbers && free < upTo; first += kNumbersPerLook) {
    const auto count = static_cast<nfds_t>(std::min<rlim_t>(kNumbersPerLook, numbers - first));
    for (nfds_t i = 0; i < count; ++i) look[i] = {static_cast<int>(first + i), 0, 0};
    if (::poll(look.data(), count, 0) < 0) break;
    free += static_cast<int>(std::count_if(look.begin(), look.begin() + count, [](const pollfd& p) {
      return (p.revents & POLLNVAL) != 0;
    }));
  }
  return std::min(free, upTo);
}

}  // namespace kelpo
