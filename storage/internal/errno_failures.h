// What a failed file operation means to the sysop: one table from errno (beside the
// disk-full rule all writes share) to the run-time failure that ends the program.
#pragma once

#include <source_location>

#include "console/failure.h"

namespace kelpo {

// The failure number for an errno value; "Device I/O error" for anything not listed.
int failureForErrno(int error);

// Throws the RuntimeFailure for an errno value.
[[noreturn]] void throwFileFailure(int error,
                                   std::source_location where = std::source_location::current());

}  // namespace kelpo
