#include "storage/run_hold.h"

#include <fcntl.h>

#include <cerrno>
#include <optional>
#include <tuple>

#include "console/failure.h"
#include "console/value_forms.h"
#include "storage/dos_names.h"
#include "storage/internal/errno_failures.h"
#include "storage/internal/file_handle.h"
#include "storage/game_directory.h"
#include "storage/internal/game_file_lookup.h"
#include "storage/internal/new_file_owner.h"
#include "storage/internal/save_temporaries.h"

namespace kelpo {
namespace {

// How often another run may put a new file in the place of the one just locked before
// this run gives up; each time is a save of that run's, so the count is a guard only.
constexpr int kMaxLockAttempts = 1000;

std::string heldText(const std::string& file, FileHeld::Why why) {
  switch (why) {
    case FileHeld::Why::kAnotherRun:
      break;
    case FileHeld::Why::kReadLock:
      return quotedName(file) + " is held by another process's read lock, not by a kelpocfg";
    case FileHeld::Why::kSavedSinceRead:
      return "another kelpocfg saved " + quotedName(file) + " after this run read it";
  }
  return "another kelpocfg is editing " + quotedName(file);
}

FileHeld::Why heldBy(FileSystem& files, int fd) {
  return readLockOnly(files, fd) ? FileHeld::Why::kReadLock : FileHeld::Why::kAnotherRun;
}

enum class Missing { kCreate, kStoodFor };

// The game file open for its lock, made where it is missing (given to the directory's
// owner where root makes it); nothing for a file this run may not write, whose save is
// refused as a write to it would be.
std::optional<FileHandle> openToLock(GameDirectory& directory, const std::string& path,
                                     bool existed, FilePlace& place) {
  FileSystem& files = directory.files();
  try {
    FileHandle handle = openGameFile(files, path, O_RDWR | O_CREAT, 0666, place);
    if (!place.exists) {
      giveToDirectoryOwner(files, handle.fd(), place.path);
      directory.noteCreated(place.path.string());
    }
    return handle;
  } catch (const RuntimeFailure& failure) {
    const int number = failure.number();
    if (existed && (number == kPathFileAccessError || number == kPermissionDenied)) {
      return std::nullopt;
    }
    throw;
  }
}

// The lock of one game file, by the name it has in the directory, taken again until the
// name still leads to the file locked.
void holdFile(GameDirectory& directory, std::string_view upperCaseName, Missing missing,
              const LockWait& wait) {
  FileSystem& files = directory.files();
  for (int attempt = 0; attempt < kMaxLockAttempts; ++attempt) {
    const std::string name = dosName(directory, upperCaseName);
    const FilePlace looked = locateGameFile(files, directory.pathOf(name));
    // A list shared through a link is locked as itself, made where it is not there yet.
    if (!looked.exists && missing == Missing::kStoodFor && !looked.throughLink) return;
    FilePlace place;
    std::optional<FileHandle> handle =
        openToLock(directory, directory.pathOf(name), looked.exists, place);
    // Not to be written, or the other game file's too.
    if (!handle || directory.locks().holds(place.status)) return;
    if (const int error = takeWriteLock(files, handle->fd(), wait); error != 0) {
      if (error == EAGAIN) {
        throw FileHeld(directory.shownPathOf(name), heldBy(files, handle->fd()));
      }
      if (cannotLockHere(error)) return;
      throwFileFailure(error);
    }
    // Another run's save may have put a new file in its place before the lock was taken.
    const FilePlace now =
        locateGameFile(files, directory.pathOf(dosName(directory, upperCaseName)));
    if (now.exists && sameFile(now.status, place.status)) {
      directory.locks().keep(handle->release(), place.status);
      return;
    }
  }
  throw RuntimeFailure(kPermissionDenied);
}

}  // namespace

FileHeld::FileHeld(const std::string& file, Why why)
    : std::runtime_error(heldText(file, why)), file_(file), why_(why) {}

void holdGameFiles(GameDirectory& directory, const LockWait& wait) {
  failuresNameFile(directory.messageName(kSettingsFileName), [&] {
    // One listing serves the start: a save another run makes before the lock is taken
    // is still caught, by the file's identity under its name. A run that waited for
    // the lock, though, may find the other's files made or gone: it lists again.
    directory.keepNames(namesIn(directory));
    holdFile(directory, kSettingsFileName, Missing::kCreate, wait);
    if (wait.waits) {
      directory.forgetNames();
      directory.keepNames(namesIn(directory));
    }
  });
  failuresNameFile(directory.messageName(kLockoutFileName),
                   [&] { holdFile(directory, kLockoutFileName, Missing::kStoodFor, wait); });
  removeStaleTemporaries(directory);
}

namespace {

// The place of the file this run created, still empty; nothing when it is not.
std::optional<FilePlace> createdEmpty(const GameDirectory& directory,
                                      std::string_view upperCaseName) {
  try {
    FilePlace place =
        locateGameFile(directory.files(), directory.pathOf(dosName(directory, upperCaseName)));
    if (place.exists && place.status.st_size == 0 &&
        directory.createdThisRun(place.path.string())) {
      return place;
    }
  } catch (const RuntimeFailure&) {
  }
  return std::nullopt;
}

}  // namespace

bool createdEmptyThisRun(const GameDirectory& directory, std::string_view upperCaseName) {
  return createdEmpty(directory, upperCaseName).has_value();
}

void dropUnsavedGameFiles(GameDirectory& directory) {
  for (const std::string_view name : {kSettingsFileName, kLockoutFileName}) {
    const std::optional<FilePlace> place = createdEmpty(directory, name);
    // Only under the file's own lock: then nobody else can have written it since.
    if (place && directory.locks().holds(place->status)) {
      directory.forgetNames();
      std::ignore = directory.files().unlink(place->path.string());
    }
  }
}

namespace {

// The lock of a game file the hold did not lock, taken without waiting, with the name
// checked to lead to it still; false on a file system that keeps no locks.
bool lockUnheld(GameDirectory& directory, const std::string& name, int fd,
                const struct stat& file) {
  FileSystem& files = directory.files();
  const int error = takeWriteLock(files, fd, LockWait{});
  if (error == EAGAIN) throw FileHeld(directory.shownPathOf(name), heldBy(files, fd));
  if (error != 0 && !cannotLockHere(error)) throwFileFailure(error);
  if (error != 0) return false;
  const FilePlace now = locateGameFile(files, directory.pathOf(name));
  if (!now.exists || !sameFile(now.status, file)) {
    throw FileHeld(directory.shownPathOf(name), FileHeld::Why::kAnotherRun);  // its new file
  }
  // The caller closes its descriptor; a copy of it keeps the lock until the run ends.
  const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) throwFileFailure(errno);
  directory.locks().keep(copy, file);
  return true;
}

}  // namespace

void holdAppearedGameFile(GameDirectory& directory, const std::string& name) {
  if (!directory.locks().holdsAny()) return;
  FileSystem& files = directory.files();
  failuresNameFile(directory.messageName(name), [&] {
    FilePlace place = locateGameFile(files, directory.pathOf(name));
    if (!place.exists || directory.locks().holds(place.status)) return;
    std::optional<FileHandle> file;
    try {
      file.emplace(openGameFile(files, directory.pathOf(name), O_RDWR, 0, place));
    } catch (const RuntimeFailure&) {
      return;  // not to be written: its save is refused as a write to it would be
    }
    lockUnheld(directory, name, file->fd(), place.status);
  });
}

void holdBeforeWriting(GameDirectory& directory, const std::string& name, int fd,
                       const struct stat& file) {
  if (!directory.locks().holdsAny() || directory.locks().holds(file)) return;
  if (!lockUnheld(directory, name, fd, file)) return;  // a file system that keeps no locks
  // Not held when it was read (holdAppearedGameFile), so it was not there then: what
  // another run wrote into it since would be lost.
  struct stat now {};
  if (directory.files().fstat(fd, now) != 0) throwFileFailure(errno);
  if (now.st_size != 0) {
    throw FileHeld(directory.shownPathOf(name), FileHeld::Why::kSavedSinceRead);
  }
}

}  // namespace kelpo
