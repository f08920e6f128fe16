#include "storage/internal/save_through_new_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <tuple>

#include "console/failure.h"
#include "storage/internal/errno_failures.h"
#include "storage/internal/file_attributes.h"
#include "storage/internal/file_flags.h"
#include "storage/internal/file_handle.h"
#include "storage/file_system_seam.h"
#include "storage/internal/game_file_lookup.h"
#include "storage/internal/save_steps.h"
#include "storage/file_locks.h"
#include "storage/internal/new_file_owner.h"
#include "storage/internal/save_temporaries.h"

namespace kelpo {
namespace {

// The steps of a save through a new file, for what a failure in each means.
enum class Step { kCreate, kFill, kCarry, kRename };

// What a new file meets that a rewrite in place would not: a directory that may not be
// written (or whose sticky bit keeps another account's file in place), a file system
// read-only where the directory is but not where the file is, no room for a second
// copy, a file that is a mount point of its own, and an owner, group, mode or
// attribute the new file may not be given.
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
    case ENOTSUP:
    case E2BIG:
    case ERANGE:
    case EINVAL:
      return step == Step::kCarry;
    default:
      return false;
  }
}

// A failure that only says the new file could not be made to stand in for the old one.
bool cannotCarry(int error) {
  return error == EACCES || error == EPERM || error == ENOTSUP || error == E2BIG ||
         error == ERANGE || error == EINVAL;
}

// The old file's owner and group, then its extended attributes (ACLs among them), then
// its mode, in that order: a change of owner clears the set-id bits, and an ACL
// rewrites the group bits. The kernel drops a set-group-ID bit it will not give
// without a word, so the result is looked at: EPERM when it is not the old file's.
int carryOwnerAttributesAndMode(FileSystem& files, int fd, const struct stat& old,
                                const ExtendedAttributes& attributes) {
  if (files.fchown(fd, old.st_uid, old.st_gid) != 0) return errno;
  if (const int error = giveAttributes(files, fd, attributes); error != 0) return error;
  if (files.fchmod(fd, old.st_mode & kModeBits) != 0) return errno;
  struct stat now {};
  if (files.fstat(fd, now) != 0) return errno;
  const bool same = now.st_uid == old.st_uid && now.st_gid == old.st_gid &&
                    (now.st_mode & kModeBits) == (old.st_mode & kModeBits);
  return same ? 0 : EPERM;
}

// The permission bits a file created by open(2) with 0666 would have.
mode_t newFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// A step that failed, and its errno; none when error is 0.
struct Failed {
  int error = 0;
  Step step = Step::kCreate;
};

// The new file, still empty, made ready: locked before anyone can reach it by the game
// file's name (a run waiting for the old file's lock finds the name leading elsewhere
// once it has that lock, and waits for this one), given to the directory's owner where
// root makes a new game file, and given the old file's flags.
Failed prepare(FileSystem& files, const FilePlace& target, int oldFd, int fd, FileLocks* locks) {
  if (locks != nullptr) {
    const int error = takeWriteLock(files, fd, LockWait{});
    if (error != 0 && !cannotLockHere(error)) return {error, Step::kCreate};
  }
  if (!target.exists) {
    giveToDirectoryOwner(files, fd, target.path);
    return {};
  }
  return {carryFileFlags(files, oldFd, fd), Step::kCarry};
}

// The bytes, on disk, then the old file's owner, attributes and mode, or a new file's.
// The file is the running user's and 0600 until every byte is on disk: nobody else can
// open it, so nobody holds a descriptor to write through after the rename.
Failed fill(FileSystem& files, const FilePlace& target, int fd, std::string_view bytes,
            const ExtendedAttributes& attributes) {
  if (const int error = writeAllToFile(files, fd, bytes); error != 0) return {error, Step::kFill};
  if (const int error = flushToDisk(files, fd); error != 0) return {error, Step::kFill};
  if (target.exists) {
    return {carryOwnerAttributesAndMode(files, fd, target.status, attributes), Step::kCarry};
  }
  if (files.fchmod(fd, newFileMode()) != 0) return {errno, Step::kFill};
  return {};
}

// Once renamed into place, the new file's lock is the run's in place of the old one's.
void keepLockOf(FileSystem& files, FileHandle& handle, const FilePlace& target,
                FileLocks* locks) {
  struct stat written {};
  if (locks == nullptr || files.fstat(handle.fd(), written) != 0) return;
  if (target.exists) locks->release(target.status);
  locks->keep(handle.release(), written);
}

// 0, or the rename's errno. Under the run's locks, a file that was not there when looked
// at is never put over one another run made since: that is EEXIST.
int renameIntoPlace(FileSystem& files, const std::string& temporary, const FilePlace& target,
                    const FileLocks* locks) {
  const std::string path = target.path.string();
  if (target.exists || locks == nullptr) return files.rename(temporary, path) == 0 ? 0 : errno;
  return files.renameNoReplace(temporary, path) == 0 ? 0 : errno;
}

}  // namespace

bool saveThroughNewFile(FileSystem& files, const FilePlace& target, int oldFd,
                        std::string_view bytes, bool mayRewriteInPlace, FileLocks* locks) {
  const auto giveUp = [&](int error, Step step) {
    if (mayRewriteInPlace && inPlaceWouldNotMeet(error, step)) return false;
    // Where the file may not be rewritten in place either, nothing is touched.
    if (step == Step::kCarry && cannotCarry(error)) throw RuntimeFailure(kPathFileAccessError);
    throwFileFailure(error);
  };
  ExtendedAttributes attributes;
  if (target.exists) {
    if (const int error = readAttributes(files, oldFd, attributes); error != 0) {
      return giveUp(error, Step::kCarry);
    }
  }
  std::string temporaryPath;
  const int fd = createTemporary(files, target.path, temporaryPath);
  if (fd < 0) return giveUp(errno, Step::kCreate);
  FileHandle handle(files, fd);
  TemporaryFile temporary(files, temporaryPath);
  if (const Failed failed = prepare(files, target, oldFd, fd, locks); failed.error != 0) {
    return giveUp(failed.error, failed.step);
  }
  if (const Failed failed = fill(files, target, fd, bytes, attributes); failed.error != 0) {
    return giveUp(failed.error, failed.step);
  }
  // Renamed while the lock is held, so no start's clean-up can take the file first.
  if (const int error = renameIntoPlace(files, temporary.path(), target, locks); error != 0) {
    if (error == EEXIST) return false;
    return giveUp(error, Step::kRename);
  }
  temporary.keep();
  keepLockOf(files, handle, target, locks);
  // The bytes are on disk already: a failed close cannot lose them.
  if (handle.fd() >= 0) std::ignore = handle.tryClose();
  flushDirectory(files, directoryOf(target.path));
  return true;
}

}  // namespace kelpo
