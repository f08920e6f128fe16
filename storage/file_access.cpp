/*
 * Opens a game file by name, then either reads it in blocks or only makes sure that it is there.
 * The descriptor sits in a FileHandle, so an exception on the way still closes it. An open or read
 * cut short by a signal is repeated, and other errors become exceptions.
 */
#include "storage/file_access.h"

#include <fcntl.h>

#include <cerrno>
#include <tuple>

#include "storage/file_errors.h"
#include "storage/file_place.h"
#include "storage/game_directory.h"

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

FileHandle::~FileHandle() {
  if (fd_ >= 0) std::ignore = files_->close(fd_);
}

int FileHandle::tryClose() {
  const int fd = fd_;
  // Cleared before the close, so that the destructor cannot close the same number again after a
  // failure.
  fd_ = -1;
  // A close is never retried: the descriptor is gone whatever it returns.
  if (files_->close(fd) != 0 && errno != EINTR) return errno;
  return 0;
}

void FileHandle::close() {
  if (const int error = tryClose(); error != 0) throwFileFailure(error);
}

off_t createIfMissing(const GameDirectory& directory, const std::string& name) {
  FilePlace place;
  FileHandle handle = openGameFile(directory.files(), directory.pathOf(name),
                                   O_WRONLY | O_APPEND | O_CREAT, 0666, place);
  // Looked at before the open found nothing there.
  const bool created = !place.exists;
  handle.close();
  if (created) directory.noteCreated(place.path.string());
  return place.status.st_size;
}

// The open uses files_, which is ready because the class declares it before handle_.
InputFile::InputFile(const GameDirectory& directory, const std::string& name)
    : files_(directory.files()),
      handle_(openGameFile(files_, directory.pathOf(name), O_RDONLY, 0)) {}

std::size_t InputFile::read(char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t count = files_.read(handle_.fd(), buffer, size);
    // A short count is passed on as it is; only 0 means the end.
    if (count >= 0) return static_cast<std::size_t>(count);
    if (errno != EINTR) throwFileFailure(errno);
  }
}

}  // namespace kelpo
