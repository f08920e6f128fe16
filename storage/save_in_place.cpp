#include "storage/internal/save_in_place.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <tuple>
#include <algorithm>

#include "storage/internal/errno_failures.h"
#include "storage/field_reader.h"
#include "storage/internal/file_handle.h"
#include "storage/file_system_seam.h"
#include "storage/internal/save_steps.h"

namespace kelpo {
namespace {

// The old bytes a write from the start covers, and the old length: all a failed save
// needs to put the old file back.
struct Covered {
  std::string bytes;
  off_t length = 0;
};

int readCovered(FileSystem& files, int fd, off_t length, std::size_t count, Covered& covered) {
  if (files.lseek(fd, 0, SEEK_SET) != 0) return errno;
  covered.length = length;
  char buffer[4096];
  while (covered.bytes.size() < count) {
    const std::size_t wanted = std::min(sizeof buffer, count - covered.bytes.size());
    const ssize_t read = files.read(fd, buffer, wanted);
    if (read < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (read == 0) {
      covered.length = static_cast<off_t>(covered.bytes.size());  // shorter than it was
      break;
    }
    covered.bytes.append(buffer, static_cast<std::size_t>(read));
  }
  return 0;
}

int writeFromStart(FileSystem& files, int fd, std::string_view bytes) {
  if (files.lseek(fd, 0, SEEK_SET) != 0) return errno;
  return writeAllToFile(files, fd, bytes);
}

int truncateTo(FileSystem& files, int fd, off_t length) {
  while (files.ftruncate(fd, length) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

// Puts the old file back as far as a failing file system lets it: its covered bytes,
// and its length where the write went past it.
void putBack(FileSystem& files, int fd, const Covered& old, std::size_t written) {
  std::ignore = writeFromStart(files, fd, old.bytes);
  if (static_cast<off_t>(written) > old.length) std::ignore = truncateTo(files, fd, old.length);
  std::ignore = flushToDisk(files, fd);
}

// A write by anyone but root clears the set-user-ID bit (and the set-group-ID bit with
// group execute); the file's owner may put them back.
void keepSetIdBits(FileSystem& files, int fd, mode_t mode) {
  if ((mode & (S_ISUID | S_ISGID)) == 0) return;
  struct stat now {};
  if (files.fstat(fd, now) != 0 || (now.st_mode & kModeBits) == (mode & kModeBits)) return;
  std::ignore = files.fchmod(fd, mode & kModeBits);
}

}  // namespace

void saveInPlace(FileSystem& files, FileHandle& file, const struct stat& status,
                 std::string_view bytes) {
  const off_t oldLength = status.st_size;
  const int fd = file.fd();
  const bool shrinks = static_cast<off_t>(bytes.size()) < oldLength;
  // A shrinking file gets the new bytes and one Ctrl-Z in one write, made durable before
  // the cut: a kill between the two leaves a file that loads as the new one.
  std::string written(bytes);
  if (shrinks) written += kEndOfFileByte;
  Covered old;
  if (const int error = readCovered(files, fd, oldLength, written.size(), old); error != 0) {
    throwFileFailure(error);
  }
  int error = writeFromStart(files, fd, written);
  if (error == 0) error = flushToDisk(files, fd);
  if (error == 0 && shrinks) error = truncateTo(files, fd, static_cast<off_t>(bytes.size()));
  if (error != 0) {
    // The step that failed is the one reported; putting back can do no more than try.
    putBack(files, fd, old, written.size());
    throwFileFailure(error);
  }
  // Cut or not yet cut on disk, the file loads as the new one: a failed flush here or a
  // failed close loses nothing.
  if (shrinks) std::ignore = flushToDisk(files, fd);
  keepSetIdBits(files, fd, status.st_mode);
  std::ignore = file.tryClose();
}

}  // namespace kelpo
