#include "storage/internal/save_steps.h"

#include <fcntl.h>

#include <cerrno>

#include "console/write_loop.h"
#include "storage/internal/errno_failures.h"
#include "storage/internal/file_handle.h"
#include "storage/file_system_seam.h"

namespace kelpo {

std::filesystem::path directoryOf(const std::filesystem::path& path) {
  const std::filesystem::path parent = path.parent_path();
  return parent.empty() ? std::filesystem::path(".") : parent;
}

int writeAllToFile(FileSystem& files, int fd, std::string_view bytes) {
  // A game file is a regular file: a write never waits for room.
  return writeAllThrough(
      bytes, [&](const char* data, std::size_t size) { return files.write(fd, data, size); },
      [] { return false; });
}

int flushToDisk(FileSystem& files, int fd) {
  while (files.fsync(fd) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

// Makes the rename itself survive a crash. By now the new file is in place, so only a
// real device error is reported; a directory that may not be opened for reading, or a
// file system that cannot flush one, leaves the rename as it stands.
void flushDirectory(FileSystem& files, const std::filesystem::path& directory) {
  const int fd = files.open(directory.string(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (fd < 0) return;
  FileHandle handle(files, fd);
  if (files.fsync(fd) != 0 && errno != EINVAL && errno != EROFS && errno != ENOTSUP &&
      errno != EINTR) {
    throwFileFailure(errno);
  }
  handle.close();
}

}  // namespace kelpo
