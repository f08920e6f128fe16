// An open descriptor, closed when it goes out of scope, for a load or a save: a game
// file's, its temporary file's, a directory's. And the way a file is opened and locked.
#pragma once

#include <sys/types.h>

#include <string>

namespace kelpo {

class FileSystem;

// An open descriptor, closed when it goes out of scope. close() reports a failed close;
// the destructor, which runs only on a way out that already failed, does not.
class FileHandle {
 public:
  FileHandle(FileSystem& files, int fd) : files_(&files), fd_(fd) {}
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  FileHandle(FileHandle&& other) noexcept : files_(other.files_), fd_(other.fd_) { other.fd_ = -1; }
  ~FileHandle();

  int fd() const { return fd_; }
  void close();
  // Closes the descriptor and returns 0, or the errno of a failed close.
  int tryClose();
  // Gives the descriptor up to the caller, who closes it.
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  FileSystem* files_;
  int fd_;
};

// Opens a file, retrying an interrupted open; the descriptor never reaches a child, a
// terminal never becomes the controlling one, and a FIFO never blocks. Returns the
// descriptor, or -1 with errno set.
int tryOpenFile(FileSystem& files, const std::string& path, int flags, mode_t mode);

// Takes an exclusive flock on the descriptor without waiting, retrying an interrupted
// call. 0, or -1 with errno set (EWOULDBLOCK: another holds the lock).
int lockWithoutWaiting(FileSystem& files, int fd);

}  // namespace kelpo
