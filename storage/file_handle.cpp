/*
 * Opens, locks and closes descriptors through the FileSystem, retrying an open or a lock that a
 * signal interrupts.
 */
#include "storage/internal/file_handle.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <tuple>

#include "storage/internal/errno_failures.h"
#include "storage/file_system_seam.h"

namespace kelpo {
namespace {

constexpr int kCommonFlags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

}  // namespace

int tryOpenFile(FileSystem& files, const std::string& path, int flags, mode_t mode) {
  int fd;
  do {
    fd = files.open(path, flags | kCommonFlags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// A lock held elsewhere fails at once with EWOULDBLOCK in errno, which the caller must read before
// another call changes it.
int lockWithoutWaiting(FileSystem& files, int fd) {
  int result;
  do {
    result = files.flock(fd, LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  return result;
}

FileHandle::~FileHandle() {
  if (fd_ >= 0) std::ignore = files_->close(fd_);
}

int FileHandle::tryClose() {
  const int fd = fd_;
  // Cleared before the close, so that the destructor cannot close the same number again after it
  // has gone to another file.
  fd_ = -1;
  // A close is never retried: the descriptor is gone whatever it returns.
  if (files_->close(fd) != 0 && errno != EINTR) return errno;
  return 0;
}

void FileHandle::close() {
  if (const int error = tryClose(); error != 0) throwFileFailure(error);
}

}  // namespace kelpo
