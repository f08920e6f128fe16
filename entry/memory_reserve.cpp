#include "entry/memory_reserve.h"

#include <cstdlib>
#include <new>

namespace kelpo {
namespace {

constexpr std::size_t kReserveBytes = 64 * 1024;
void* reserve = nullptr;

// Called by operator new when an allocation fails. Giving back the reserve makes room
// for the exception object and whatever the catch needs; the allocation that failed
// still fails, so that the run ends as memory running out.
void outOfMemory() {
  std::free(reserve);
  reserve = nullptr;
  throw std::bad_alloc();
}

}  // namespace

bool keepMemoryReserve() {
  reserve = std::malloc(kReserveBytes);
  if (reserve == nullptr) return false;
  std::set_new_handler(outOfMemory);
  return true;
}

}  // namespace kelpo
