#include "storage/internal/errno_failures.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <utility>

#include "console/failure.h"
#include "console/write_loop.h"

namespace kelpo {
namespace {

constexpr std::array<std::pair<int, int>, 19> kFailureForErrno{{
    // The medium is write-protected, or another program holds the file.
    {EROFS, kPermissionDenied},
    {ETXTBSY, kPermissionDenied},
    {EBUSY, kPermissionDenied},
    {EAGAIN, kPermissionDenied},
    // Access refused: a read-only file, a directory without write permission, or a
    // directory where a file should be.
    {EACCES, kPathFileAccessError},
    {EPERM, kPathFileAccessError},
    {EISDIR, kPathFileAccessError},
    // No free file handle, or no room for another entry in the directory.
    {EMFILE, kTooManyFiles},
    {ENFILE, kTooManyFiles},
    {EMLINK, kTooManyFiles},
    {EIO, kDeviceIoError},
    {ENXIO, kDeviceUnavailable},
    {ENODEV, kDeviceUnavailable},
    {ENOMEM, kOutOfMemory},
    // The file vanished between two steps.
    {ENOENT, kFileNotFound},
    // The game directory is not a directory, or links lead round in a circle.
    {ENOTDIR, kPathNotFound},
    {ELOOP, kPathNotFound},
    {ENAMETOOLONG, kBadFileName},
    {EBADF, kBadFileNameOrNumber},
}};

}  // namespace

int failureForErrno(int error) {
  if (diskIsFull(error)) return kDiskFull;
  for (const auto& [known, number] : kFailureForErrno) {
    if (known == error) return number;
  }
  return kDeviceIoError;
}

void throwFileFailure(int error, std::source_location where) {
  RuntimeFailure failure(failureForErrno(error), where);
  failure.setSystemReason(std::strerror(error));
  throw failure;
}

}  // namespace kelpo
