#include "storage/file_access.h"

#include <fcntl.h>

#include <cerrno>
#include <tuple>

#include "storage/file_errors.h"
#include "storage/game_directory.h"

namespace kelpo {
namespace {

constexpr int kCommonFlags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

}  // namespace

FileHandle openFile(FileSystem& files, const std::string& path, int flags, mode_t mode) {
  int fd;
  do {
    fd = files.open(path, flags | kCommonFlags, mode);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) throwFileFailure(errno);
  return FileHandle(files, fd);
}

FileHandle::~FileHandle() {
  if (fd_ >= 0) std::ignore = files_->close(fd_);
}

void FileHandle::close() {
  const int fd = fd_;
  fd_ = -1;
  // A close is never retried: the descriptor is gone whatever it returns.
  if (files_->close(fd) != 0 && errno != EINTR) throwFileFailure(errno);
}

off_t createIfMissing(const GameDirectory& directory, const std::string& name) {
  FileSystem& files = directory.files();
  FileHandle handle =
      openFile(files, directory.pathOf(name), O_WRONLY | O_APPEND | O_CREAT, 0666);
  struct stat status {};
  if (files.fstat(handle.fd(), status) != 0) throwFileFailure(errno);
  handle.close();
  return status.st_size;
}

InputFile::InputFile(const GameDirectory& directory, const std::string& name)
    : files_(directory.files()),
      handle_(openFile(files_, directory.pathOf(name), O_RDONLY, 0)) {}

std::size_t InputFile::read(char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t count = files_.read(handle_.fd(), buffer, size);
    if (count >= 0) return static_cast<std::size_t>(count);
    if (errno != EINTR) throwFileFailure(errno);
  }
}

}  // namespace kelpo
