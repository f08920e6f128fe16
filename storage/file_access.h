// Opening the game's files for one load: a file is opened, used and closed at once, and
// every failure of the file system is a RuntimeFailure with its errno's number.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace kelpo {

class FileSystem;
class GameDirectory;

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

 private:
  FileSystem* files_;
  int fd_;
};

// Opens a file, retrying an interrupted open; the descriptor never reaches a child, a
// terminal never becomes the controlling one, and a FIFO never blocks. Returns the
// descriptor, or -1 with errno set.
int tryOpenFile(FileSystem& files, const std::string& path, int flags, mode_t mode);

// Opens the file for appending, which creates it empty when it is missing and leaves an
// existing one as it is, and returns its length. A file it creates is noted in the
// directory as created by this run.
off_t createIfMissing(const GameDirectory& directory, const std::string& name);

// A file open for reading, read in blocks.
class InputFile {
 public:
  InputFile(const GameDirectory& directory, const std::string& name);

  // The next bytes into the buffer; 0 at the end of the file.
  std::size_t read(char* buffer, std::size_t size);

 private:
  FileSystem& files_;
  FileHandle handle_;
};

}  // namespace kelpo
