/*
 * Carries the storage's file operations to Linux system calls, most of them in one direct call
 * whose result and errno reach the caller unchanged. Interrupted calls are not repeated here, so
 * callers such as readAll and flushToDisk in file_replace.cpp loop themselves. The link, directory
 * and attribute readers do more: they grow the caller's string or vector to hold the result. No
 * state is kept between calls, so one shared instance serves the run.
 */
#include "storage/file_system_seam.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <tuple>
#include <cstring>

namespace kelpo {

int PosixFileSystem::open(const std::string& path, int flags, mode_t mode) {
  return ::open(path.c_str(), flags, mode);
}

ssize_t PosixFileSystem::read(int fd, void* buffer, size_t size) {
  return ::read(fd, buffer, size);
}

ssize_t PosixFileSystem::write(int fd, const void* buffer, size_t size) {
  return ::write(fd, buffer, size);
}

int PosixFileSystem::fsync(int fd) { return ::fsync(fd); }

int PosixFileSystem::fstat(int fd, struct stat& status) { return ::fstat(fd, &status); }

int PosixFileSystem::fchmod(int fd, mode_t mode) { return ::fchmod(fd, mode); }

// An id of -1 leaves that owner or group as it is, which carryOwnerAndGroup uses to pass on the
// group alone.
int PosixFileSystem::fchown(int fd, uid_t owner, gid_t group) { return ::fchown(fd, owner, group); }

off_t PosixFileSystem::lseek(int fd, off_t offset, int whence) {
  return ::lseek(fd, offset, whence);
}

int PosixFileSystem::ftruncate(int fd, off_t length) { return ::ftruncate(fd, length); }

int PosixFileSystem::flock(int fd, int operation) { return ::flock(fd, operation); }

int PosixFileSystem::fileLock(int fd, int command, struct flock& lock) {
  return ::fcntl(fd, command, &lock);
}

int PosixFileSystem::close(int fd) { return ::close(fd); }

int PosixFileSystem::lstat(const std::string& path, struct stat& status) {
  return ::lstat(path.c_str(), &status);
}

ssize_t PosixFileSystem::readlink(const std::string& path, std::string& target) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return -1;
  // st_size may be 0 for links in some pseudo file systems; grow until it fits.
  std::size_t size = status.st_size > 0 ? static_cast<std::size_t>(status.st_size) + 1 : 256;
  for (;;) {
    target.resize(size);
    const ssize_t length = ::readlink(path.c_str(), target.data(), size);
    if (length < 0) return -1;
    // readlink cuts a long target without an error, so only a count below the buffer size proves
    // it whole. A 5-byte link gets 6 bytes and passes at once; 256 bytes filling a 256-byte buffer
    // lead to a retry with 512.
    if (static_cast<std::size_t>(length) < size) {
      target.resize(static_cast<std::size_t>(length));
      return length;
    }
    size *= 2;
  }
}

int PosixFileSystem::rename(const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str());
}

int PosixFileSystem::renameNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  // EINVAL and ENOSYS are taken as no support for the flag or the call; other errors, EEXIST among
  // them, go straight back. link also refuses an existing name, so this fallback keeps that rule.
  if (errno != EINVAL && errno != ENOSYS) return -1;
  if (::link(from.c_str(), to.c_str()) == 0) {
    // The new file has its name; a second one left over is a temporary's, which the
    // next start's clean-up removes.
    std::ignore = ::unlink(from.c_str());
    return 0;
  }
  if (errno != EPERM && errno != EOPNOTSUPP) return -1;
  return std::rename(from.c_str(), to.c_str());
}

int PosixFileSystem::unlink(const std::string& path) { return ::unlink(path.c_str()); }

int PosixFileSystem::listDirectory(const std::string& path, std::vector<std::string>& names) {
  DIR* directory = ::opendir(path.c_str());
  if (directory == nullptr) return -1;
  names.clear();
  for (;;) {
    // readdir returns null both at the end and on an error; only errno, zeroed before each call,
    // tells them apart.
    errno = 0;
    const dirent* entry = ::readdir(directory);
    if (entry == nullptr) break;
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) {
      continue;
    }
    names.emplace_back(entry->d_name);
  }
  // Saved first because closedir may change errno. On a read error names keeps the entries read so
  // far.
  const int readError = errno;
  ::closedir(directory);
  if (readError != 0) {
    errno = readError;
    return -1;
  }
  return 0;
}

namespace {

// Asks for the size, then fills; a list or value that grew in between is asked again.
template <typename Call>
ssize_t sizedRead(std::string& bytes, Call call) {
  for (;;) {
    const ssize_t size = call(nullptr, 0);
    if (size < 0) return -1;
    bytes.resize(static_cast<std::size_t>(size));
    // An empty result ends here: a second call with size 0 would only ask for the size again.
    if (size == 0) return 0;
    const ssize_t length = call(bytes.data(), bytes.size());
    if (length >= 0) {
      bytes.resize(static_cast<std::size_t>(length));
      return length;
    }
    // ERANGE means growth since the size was asked: 10 bytes that became 14 start over, while 10
    // that shrank to 6 succeed and are cut to 6.
    if (errno != ERANGE) return -1;
  }
}

}  // namespace

ssize_t PosixFileSystem::flistxattr(int fd, std::string& names) {
  return sizedRead(names,
                   [fd](char* data, std::size_t size) { return ::flistxattr(fd, data, size); });
}

ssize_t PosixFileSystem::fgetxattr(int fd, const std::string& name, std::string& value) {
  return sizedRead(value, [&](char* data, std::size_t size) {
    return ::fgetxattr(fd, name.c_str(), data, size);
  });
}

ssize_t PosixFileSystem::lgetxattr(const std::string& path, const std::string& name,
                                   std::string& value) {
  return sizedRead(value, [&](char* data, std::size_t size) {
    return ::lgetxattr(path.c_str(), name.c_str(), data, size);
  });
}

int PosixFileSystem::fsetxattr(int fd, const std::string& name, std::string_view value) {
  return ::fsetxattr(fd, name.c_str(), value.data(), value.size(), 0);
}

int PosixFileSystem::fremovexattr(int fd, const std::string& name) {
  return ::fremovexattr(fd, name.c_str());
}

int PosixFileSystem::getFileFlags(int fd, int& flags) { return ::ioctl(fd, FS_IOC_GETFLAGS, &flags); }

int PosixFileSystem::setFileFlags(int fd, int flags) { return ::ioctl(fd, FS_IOC_SETFLAGS, &flags); }

// Built on the first call and alive until the program exits, so a GameDirectory can keep a pointer
// to it.
FileSystem& posixFileSystem() {
  static PosixFileSystem files;
  return files;
}

}  // namespace kelpo
