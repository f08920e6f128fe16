#include "storage/save_in_place.h"

#include <unistd.h>

#include <cerrno>
#include <string>
#include <tuple>

#include "storage/errno_failures.h"
#include "storage/file_handle.h"
#include "storage/file_system_seam.h"
#include "storage/save_steps.h"

namespace kelpo {
namespace {

int readAll(FileSystem& files, int fd, std::string& bytes) {
  char buffer[4096];
  for (;;) {
    const ssize_t count = files.read(fd, buffer, sizeof buffer);
    if (count < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (count == 0) return 0;
    bytes.append(buffer, static_cast<std::size_t>(count));
  }
}

// The whole contents from the start, cut to their length and flushed.
int overwrite(FileSystem& files, int fd, std::string_view bytes) {
  if (files.lseek(fd, 0, SEEK_SET) != 0) return errno;
  if (const int error = writeAll(files, fd, bytes); error != 0) return error;
  while (files.ftruncate(fd, static_cast<off_t>(bytes.size())) != 0) {
    if (errno != EINTR) return errno;
  }
  return flushToDisk(files, fd);
}

}  // namespace

void saveInPlace(FileSystem& files, FileHandle& file, std::string_view bytes) {
  std::string old;
  if (const int error = readAll(files, file.fd(), old); error != 0) throwFileFailure(error);
  if (const int error = overwrite(files, file.fd(), bytes); error != 0) {
    // The step that failed is the one reported; putting back can do no more than try.
    std::ignore = overwrite(files, file.fd(), old);
    throwFileFailure(error);
  }
  // The new bytes are on disk already: a failed close cannot lose them.
  std::ignore = file.tryClose();
}

}  // namespace kelpo
