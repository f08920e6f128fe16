// What a failed file operation means to the sysop: one table from errno to the
// run-time failure that ends the program.
#pragma once

#include <source_location>

namespace kelpo {

// Failures only the file layer meets: a file system can refuse in ways a DOS disk
// could not. Their texts are in the failure table.
inline constexpr int kBadFileNameOrNumber = 52;
inline constexpr int kFileNotFound = 53;
inline constexpr int kBadFileName = 64;
inline constexpr int kPathNotFound = 76;

// The failure number for an errno value; "Device I/O error" for anything not listed.
int failureForErrno(int error);

// Throws the RuntimeFailure for an errno value.
[[noreturn]] void throwFileFailure(
    int error, std::source_location where = std::source_location::current());

}  // namespace kelpo
