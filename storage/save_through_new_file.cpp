#include "storage/save_through_new_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "storage/errno_failures.h"
#include "storage/file_handle.h"
#include "storage/file_system_seam.h"
#include "storage/game_file_lookup.h"
#include "storage/save_steps.h"
#include "storage/save_temporaries.h"

namespace kelpo {
namespace {

// The old file's owner and group together, else its group alone (which a member of
// the group may give a file of its own). EPERM: neither.
int carryOwnerAndGroup(FileSystem& files, int fd, const struct stat& old) {
  if (files.fchown(fd, old.st_uid, old.st_gid) == 0) return 0;
  if (errno != EPERM) return errno;
  if (files.fchown(fd, static_cast<uid_t>(-1), old.st_gid) == 0) return 0;
  return errno;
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

}  // namespace

bool saveThroughNewFile(FileSystem& files, const FilePlace& target, std::string_view bytes,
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

}  // namespace kelpo
