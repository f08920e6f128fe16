// The file operations the storage uses, behind one seam. Each call behaves like the
// POSIX call of the same name: it returns -1 (or a negative count) and sets errno on a
// failure. PosixFileSystem passes the calls straight on; a test wraps it to make any
// call fail.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace kelpo {

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  virtual int open(const std::string& path, int flags, mode_t mode) = 0;
  virtual ssize_t read(int fd, void* buffer, size_t size) = 0;
  virtual ssize_t write(int fd, const void* buffer, size_t size) = 0;
  virtual int fsync(int fd) = 0;
  virtual int fstat(int fd, struct stat& status) = 0;
  virtual int fchmod(int fd, mode_t mode) = 0;
  virtual int fchown(int fd, uid_t owner, gid_t group) = 0;
  virtual off_t lseek(int fd, off_t offset, int whence) = 0;
  virtual int ftruncate(int fd, off_t length) = 0;
  virtual int flock(int fd, int operation) = 0;
  // fcntl's record locks: F_OFD_SETLK, F_OFD_SETLKW and F_OFD_GETLK.
  virtual int fileLock(int fd, int command, struct flock& lock) = 0;
  virtual int close(int fd) = 0;
  virtual int lstat(const std::string& path, struct stat& status) = 0;
  // The link's contents into target; the length, or -1.
  virtual ssize_t readlink(const std::string& path, std::string& target) = 0;
  virtual int rename(const std::string& from, const std::string& to) = 0;
  // A rename that fails with EEXIST where `to` is there already (RENAME_NOREPLACE; a
  // hard link and an unlink where the file system cannot, a plain rename where it
  // cannot link either).
  virtual int renameNoReplace(const std::string& from, const std::string& to) = 0;
  virtual int unlink(const std::string& path) = 0;
  // The names in a directory, "." and ".." left out.
  virtual int listDirectory(const std::string& path, std::vector<std::string>& names) = 0;
  // Extended attributes. The list is the names one after another, each ended by NUL;
  // a value is its bytes. The length, or -1.
  virtual ssize_t flistxattr(int fd, std::string& names) = 0;
  virtual ssize_t fgetxattr(int fd, const std::string& name, std::string& value) = 0;
  virtual ssize_t lgetxattr(const std::string& path, const std::string& name,
                            std::string& value) = 0;
  virtual int fsetxattr(int fd, const std::string& name, std::string_view value) = 0;
  virtual int fremovexattr(int fd, const std::string& name) = 0;
  // The inode flags chattr sets and lsattr shows (FS_IOC_GETFLAGS, FS_IOC_SETFLAGS).
  // 0, or -1.
  virtual int getFileFlags(int fd, int& flags) = 0;
  virtual int setFileFlags(int fd, int flags) = 0;
};

class PosixFileSystem : public FileSystem {
 public:
  int open(const std::string& path, int flags, mode_t mode) override;
  ssize_t read(int fd, void* buffer, size_t size) override;
  ssize_t write(int fd, const void* buffer, size_t size) override;
  int fsync(int fd) override;
  int fstat(int fd, struct stat& status) override;
  int fchmod(int fd, mode_t mode) override;
  int fchown(int fd, uid_t owner, gid_t group) override;
  off_t lseek(int fd, off_t offset, int whence) override;
  int ftruncate(int fd, off_t length) override;
  int flock(int fd, int operation) override;
  int fileLock(int fd, int command, struct flock& lock) override;
  int close(int fd) override;
  int lstat(const std::string& path, struct stat& status) override;
  ssize_t readlink(const std::string& path, std::string& target) override;
  int rename(const std::string& from, const std::string& to) override;
  int renameNoReplace(const std::string& from, const std::string& to) override;
  int unlink(const std::string& path) override;
  int listDirectory(const std::string& path, std::vector<std::string>& names) override;
  ssize_t flistxattr(int fd, std::string& names) override;
  ssize_t fgetxattr(int fd, const std::string& name, std::string& value) override;
  ssize_t lgetxattr(const std::string& path, const std::string& name, std::string& value) override;
  int fsetxattr(int fd, const std::string& name, std::string_view value) override;
  int fremovexattr(int fd, const std::string& name) override;
  int getFileFlags(int fd, int& flags) override;
  int setFileFlags(int fd, int flags) override;
};

// The file system of a real run.
FileSystem& posixFileSystem();

}  // namespace kelpo
