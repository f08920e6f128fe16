#include "storage/file_replace.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <tuple>
#include <vector>

#include "console/failure.h"
#include "console/write_loop.h"
#include "storage/dos_names.h"
#include "storage/file_access.h"
#include "storage/file_errors.h"
#include "storage/file_place.h"
#include "storage/game_directory.h"

namespace kelpo {
namespace {

constexpr int kTemporaryNameAttempts = 100;
constexpr std::string_view kGameFileNames[] = {kSettingsFileName, kLockoutFileName};

std::filesystem::path directoryOf(const std::filesystem::path& path) {
  const std::filesystem::path parent = path.parent_path();
  return parent.empty() ? std::filesystem::path(".") : parent;
}

// A temporary file is named "." + the file's name + "." + process id + "-" + serial.
// The file's name in a temporary file's name, or nothing for any other name.
std::optional<std::string_view> temporaryFileOf(std::string_view entry) {
  const std::size_t dash = entry.rfind('-');
  const std::size_t dot = entry.rfind('.', dash);
  if (entry.size() < 2 || entry[0] != '.' || dash == std::string_view::npos ||
      dot == std::string_view::npos || dot == 0) {
    return std::nullopt;
  }
  const auto digits = [](std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
  };
  if (!digits(entry.substr(dot + 1, dash - dot - 1)) || !digits(entry.substr(dash + 1))) {
    return std::nullopt;
  }
  return entry.substr(1, dot - 1);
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
// stays within one file system. The descriptor, or -1 with errno set.
int createTemporary(FileSystem& files, const std::filesystem::path& target, std::string& path) {
  static unsigned serial = 0;
  const std::string stem = (directoryOf(target) / ("." + target.filename().string())).string();
  for (int attempt = 0;; ++attempt) {
    path = stem + "." + std::to_string(::getpid()) + "-" + std::to_string(++serial);
    const int fd = files.open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd >= 0 || !(errno == EINTR || (errno == EEXIST && attempt < kTemporaryNameAttempts))) {
      return fd;
    }
  }
}

// Each of these returns 0, or the errno of the step that failed.

int writeAll(FileSystem& files, int fd, std::string_view bytes) {
  // A game file is a regular file: a write never waits for room.
  return writeAllThrough(
      bytes, [&](const char* data, std::size_t size) { return files.write(fd, data, size); },
      [] { return false; });
}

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

int flushToDisk(FileSystem& files, int fd) {
  while (files.fsync(fd) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

// The old file's owner and group together, else its group alone (which a member of
// the group may give a file of its own). EPERM: neither.
int carryOwnerAndGroup(FileSystem& files, int fd, const struct stat& old) {
  if (files.fchown(fd, old.st_uid, old.st_gid) == 0) return 0;
  if (errno != EPERM) return errno;
  if (files.fchown(fd, static_cast<uid_t>(-1), old.st_gid) == 0) return 0;
  return errno;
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

// What a new file meets that a rewrite in place would not: a directory that may not be
// written (or whose sticky bit keeps another account's file in place), a file system
// read-only where the directory is but not where the file is, no room for a second
// copy, and a file that is a mount point of its own.
enum class Step { kCreate, kFill, kRename };
bool inPlaceWouldNotMeet(int error, Step step) {
  switch (error) {
    case EACCES:
    case EPERM:
    case ENOSPC:
    case EDQUOT:
      return true;
    case EROFS:
      return step == Step::kCreate;
    case EXDEV:
    case EBUSY:
      return step == Step::kRename;
    default:
      return false;
  }
}

// Replaces the file through a new one. Returns false, with the old file untouched and
// no temporary file left, when the new file meets what the rewrite in place would not
// and `mayRewriteInPlace`; throws for any other failure.
bool replaceThroughNewFile(FileSystem& files, const FilePlace& target, std::string_view bytes,
                           bool mayRewriteInPlace) {
  const auto giveUp = [&](int error, Step step) {
    if (mayRewriteInPlace && inPlaceWouldNotMeet(error, step)) return false;
    throwFileFailure(error);
  };
  std::string temporaryPath;
  const int fd = createTemporary(files, target.path, temporaryPath);
  if (fd < 0) return giveUp(errno, Step::kCreate);
  TemporaryFile temporary(files, temporaryPath);
  FileHandle handle(files, fd);
  if (target.exists) {
    // So that a save run as root, or by a member of the file's group, leaves the file
    // with the account and the group the game runs under.
    if (const int error = carryOwnerAndGroup(files, fd, target.status); error != 0) {
      return giveUp(error, Step::kFill);
    }
    // After the owner: a change of owner clears the set-id bits.
    if (files.fchmod(fd, target.status.st_mode & 07777) != 0) return giveUp(errno, Step::kFill);
  }
  if (const int error = writeAll(files, fd, bytes); error != 0) return giveUp(error, Step::kFill);
  if (const int error = flushToDisk(files, fd); error != 0) return giveUp(error, Step::kFill);
  if (const int error = handle.tryClose(); error != 0) return giveUp(error, Step::kFill);
  if (files.rename(temporary.path(), target.path.string()) != 0) {
    return giveUp(errno, Step::kRename);
  }
  temporary.keep();
  flushDirectory(files, directoryOf(target.path));
  return true;
}

// Rewrites the open file in place; on a failure the old bytes are put back before the
// failure is reported.
void rewriteInPlace(FileSystem& files, FileHandle& file, std::string_view bytes) {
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

void unlinkUnlessGone(FileSystem& files, const std::string& path) {
  if (files.unlink(path) != 0 && errno != ENOENT) throwFileFailure(errno);
}

void removeTemporariesAmong(FileSystem& files, const std::filesystem::path& directory,
                            const std::vector<std::string>& names,
                            const auto& isTemporaryOfAGameFile) {
  for (const std::string& name : names) {
    const std::optional<std::string_view> of = temporaryFileOf(name);
    if (!of || !isTemporaryOfAGameFile(*of)) continue;
    const std::string path = (directory / name).string();
    struct stat status {};
    if (files.lstat(path, status) == 0 && S_ISREG(status.st_mode)) {
      std::ignore = files.unlink(path);
    }
  }
}

void removeTemporariesIn(FileSystem& files, const std::filesystem::path& directory,
                         const auto& isTemporaryOfAGameFile) {
  std::vector<std::string> names;
  if (files.listDirectory(directory.string(), names) != 0) return;
  removeTemporariesAmong(files, directory, names, isTemporaryOfAGameFile);
}

}  // namespace

void replaceFile(const GameDirectory& directory, const std::string& name, std::string_view bytes) {
  FileSystem& files = directory.files();
  FilePlace target = locateGameFile(files, directory.pathOf(name));
  if (!target.exists) {
    replaceThroughNewFile(files, target, bytes, false);
    return;
  }
  // Open for writing before anything else: a rename would slip past a file that may
  // not be written, so it is refused as a write to it would be.
  FileHandle file = openGameFile(files, directory.pathOf(name), O_RDWR, 0, target);
  const bool oneLink = target.status.st_nlink == 1;
  // A link that another account gave its file may lead anywhere; root does not write
  // through it but gives the game directory a file of its own.
  const bool splitLink = ::geteuid() == 0 && !oneLink && target.status.st_uid != 0;
  if ((oneLink || splitLink) && replaceThroughNewFile(files, target, bytes, !splitLink)) return;
  rewriteInPlace(files, file, bytes);
}

void removeGameFile(const GameDirectory& directory, std::string_view upperCaseName) {
  FileSystem& files = directory.files();
  struct Entry {
    std::string path;
    FilePlace target;
  };
  std::vector<Entry> entries;
  for (const std::string& name : dosNames(directory, upperCaseName)) {
    std::string path = directory.pathOf(name);
    FilePlace target = locateGameFile(files, path);
    entries.push_back({std::move(path), std::move(target)});
  }
  for (const Entry& entry : entries) {
    if (entry.target.throughLink && entry.target.exists) {
      const std::string target = entry.target.path.string();
      if (directory.createdThisRun(target) && entry.target.status.st_size == 0) {
        unlinkUnlessGone(files, target);
      } else {
        // Emptied where it is: other nodes may read the same list through links of
        // their own.
        openGameFile(files, entry.path, O_WRONLY | O_TRUNC, 0).close();
      }
    }
    unlinkUnlessGone(files, entry.path);
  }
}

void removeLeftTemporaries(const GameDirectory& directory) {
  FileSystem& files = directory.files();
  // One listing serves the whole step: a temporary's name (a leading dot) is never a
  // game file's, so the ones removed leave the game files' names as listed. A
  // directory that cannot be listed is the load's to report.
  std::vector<std::string> names;
  if (files.listDirectory(directory.path().string(), names) != 0) return;
  removeTemporariesAmong(files, directory.path(), names, [](std::string_view of) {
    for (const std::string_view name : kGameFileNames) {
      if (sameDosName(of, name)) return true;
    }
    return false;
  });
  for (const std::string_view name : kGameFileNames) {
    try {
      const FilePlace place = locateGameFile(files, directory.pathOf(dosNameAmong(names, name)));
      if (!place.throughLink) continue;
      const std::string fileName = place.path.filename().string();
      removeTemporariesIn(files, directoryOf(place.path),
                          [&](std::string_view of) { return of == fileName; });
    } catch (const RuntimeFailure&) {
      // The load will meet the same trouble and report it.
    }
  }
}

}  // namespace kelpo
