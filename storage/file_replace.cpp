#include "storage/file_replace.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <tuple>

#include "console/failure.h"
#include "storage/file_access.h"
#include "storage/file_errors.h"
#include "storage/game_directory.h"

namespace kelpo {
namespace {

constexpr int kMaxLinkHops = 40;
constexpr int kTemporaryNameAttempts = 100;

struct Target {
  std::filesystem::path path;  // the file itself, symlinks followed
  bool exists = false;
  struct stat status {};
};

Target resolveLinks(FileSystem& files, std::filesystem::path path) {
  for (int hop = 0;; ++hop) {
    Target target{path};
    if (files.lstat(path.string(), target.status) != 0) {
      if (errno == ENOENT) return target;  // a new file, or a link to one
      throwFileFailure(errno);
    }
    if (!S_ISLNK(target.status.st_mode)) {
      target.exists = true;
      return target;
    }
    if (hop == kMaxLinkHops) throwFileFailure(ELOOP);
    std::string link;
    if (files.readlink(path.string(), link) < 0) throwFileFailure(errno);
    const std::filesystem::path next(link);
    path = next.is_absolute() ? next : path.parent_path() / next;
  }
}

std::filesystem::path directoryOf(const std::filesystem::path& path) {
  const std::filesystem::path parent = path.parent_path();
  return parent.empty() ? std::filesystem::path(".") : parent;
}

// Removes the temporary file on every way out before the rename.
class TemporaryFile {
 public:
  TemporaryFile(FileSystem& files, std::string path) : files_(files), path_(std::move(path)) {}
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    if (!kept_) std::ignore = files_.unlink(path_);
  }
  const std::string& path() const { return path_; }
  void keep() { kept_ = true; }

 private:
  FileSystem& files_;
  std::string path_;
  bool kept_ = false;
};

// Creates a file of a name nobody else uses, beside the target so that the rename
// stays within one file system.
int createTemporary(FileSystem& files, const std::filesystem::path& target,
                    std::string& path) {
  static unsigned serial = 0;
  const std::string stem = (directoryOf(target) / ("." + target.filename().string())).string();
  for (int attempt = 0;; ++attempt) {
    path = stem + "." + std::to_string(::getpid()) + "-" + std::to_string(++serial);
    const int fd = files.open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd >= 0) return fd;
    if (errno == EINTR || (errno == EEXIST && attempt < kTemporaryNameAttempts)) continue;
    throwFileFailure(errno);
  }
}

void writeAll(FileSystem& files, int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t count = files.write(fd, bytes.data(), bytes.size());
    if (count < 0) {
      if (errno == EINTR) continue;
      throwFileFailure(errno);
    }
    // A regular file that takes nothing has no room left.
    if (count == 0) throwFileFailure(ENOSPC);
    bytes.remove_prefix(static_cast<std::size_t>(count));
  }
}

void flushToDisk(FileSystem& files, int fd) {
  while (files.fsync(fd) != 0) {
    if (errno != EINTR) throwFileFailure(errno);
  }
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

}  // namespace

void replaceFile(const GameDirectory& directory, const std::string& name,
                 std::string_view bytes) {
  FileSystem& files = directory.files();
  const Target target = resolveLinks(files, directory.pathOf(name));
  if (target.exists) {
    // A rename would put a plain file in place of a device or a pipe; only a file is
    // replaced. (A directory is refused by the open below, as a write to it would be.)
    if (!S_ISREG(target.status.st_mode) && !S_ISDIR(target.status.st_mode)) {
      throw RuntimeFailure(kPathFileAccessError);
    }
    // A rename would slip past a read-only file; refuse it as a write would be.
    openFile(files, target.path.string(), O_WRONLY | O_APPEND, 0).close();
  }

  std::string temporaryPath;
  const int fd = createTemporary(files, target.path, temporaryPath);
  TemporaryFile temporary(files, temporaryPath);
  FileHandle handle(files, fd);
  if (target.exists) {
    // The owner and group too, so that a save run as root leaves the file with the
    // account the game runs under. Only a privileged process can give a file away; for
    // any other, EPERM just means the new file stays its own, as any new file would.
    if (files.fchown(fd, target.status.st_uid, target.status.st_gid) != 0 && errno != EPERM) {
      throwFileFailure(errno);
    }
    // After the owner: a change of owner clears the set-id bits.
    if (files.fchmod(fd, target.status.st_mode & 07777) != 0) throwFileFailure(errno);
  }
  writeAll(files, fd, bytes);
  flushToDisk(files, fd);
  handle.close();
  if (files.rename(temporary.path(), target.path.string()) != 0) throwFileFailure(errno);
  temporary.keep();
  flushDirectory(files, directoryOf(target.path));
}

void removeFile(const GameDirectory& directory, const std::string& name) {
  if (directory.files().unlink(directory.pathOf(name)) != 0 && errno != ENOENT) {
    throwFileFailure(errno);
  }
}

}  // namespace kelpo
