// Memory kept back from the start for the moment memory runs out: throwing
// std::bad_alloc needs memory of its own for the exception, and the report after it
// some more. Without the reserve the runtime can only abort.
#pragma once

namespace kelpo {

// Takes the reserve and installs the new-handler that gives it back before the first
// std::bad_alloc is thrown. False when not even the reserve could be had.
bool keepMemoryReserve();

}  // namespace kelpo
