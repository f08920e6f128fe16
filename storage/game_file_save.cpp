#include "storage/internal/game_file_save.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "storage/internal/bind_mounts.h"
#include "storage/internal/directory_writers.h"
#include "storage/dos_names.h"
#include "storage/internal/errno_failures.h"
#include "storage/internal/file_handle.h"
#include "storage/game_directory.h"
#include "storage/internal/game_file_lookup.h"
#include "storage/internal/save_in_place.h"
#include "storage/internal/save_steps.h"
#include "storage/internal/save_through_new_file.h"
#include "storage/run_hold.h"

namespace kelpo {
namespace {

void unlinkUnlessGone(FileSystem& files, const std::string& path) {
  if (files.unlink(path) != 0 && errno != ENOENT) throwFileFailure(errno);
}

// A file with more links than this name is shared with names elsewhere: it is written in
// place, every link kept, only where no other account could have planted a link. A file
// mounted in another place is shared too, and only root mounts one, so it always is.
bool sharedInPlace(FileSystem& files, const FilePlace& target) {
  if (target.status.st_nlink == 1) return mountedElsewhere(target.status);
  return !anotherAccountMayWrite(files, directoryOf(target.path));
}

}  // namespace

void saveGameFile(GameDirectory& directory, const std::string& name, std::string_view bytes) {
  directory.forgetNames();
  FileSystem& files = directory.files();
  FileLocks* const locks = directory.locks().holdsAny() ? &directory.locks() : nullptr;
  FilePlace target = locateGameFile(files, directory.pathOf(name));
  if (!target.exists) {
    if (!saveThroughNewFile(files, target, -1, bytes, false, locks)) {
      throw FileHeld(directory.shownPathOf(name), FileHeld::Why::kSavedSinceRead);
    }
    return;
  }
  // Open for writing before anything else: a rename would slip past a file that may
  // not be written, so it is refused as a write to it would be.
  FileHandle file = openGameFile(files, directory.pathOf(name), O_RDWR, 0, target);
  holdBeforeWriting(directory, name, file.fd(), target.status);
  const nlink_t links = target.status.st_nlink;
  if (links > 1 && !sharedInPlace(files, target)) {
    // Another account may have planted the second link, aimed at a file of anyone's:
    // the game directory gets a file of its own instead.
    saveThroughNewFile(files, target, file.fd(), bytes, false, locks);
    directory.noteLinkSplit(name, links);
    return;
  }
  if (links == 1 && !sharedInPlace(files, target) &&
      saveThroughNewFile(files, target, file.fd(), bytes, true, locks)) {
    return;
  }
  saveInPlace(files, file, target.status, bytes);
}

void removeGameFile(GameDirectory& directory, std::string_view upperCaseName) {
  directory.forgetNames();
  FileSystem& files = directory.files();
  struct Entry {
    std::string name;
    std::string path;
    FilePlace target;
  };
  std::vector<Entry> entries;
  for (const std::string& name : dosNames(directory, upperCaseName)) {
    std::string path = directory.pathOf(name);
    FilePlace target = locateGameFile(files, path);
    entries.push_back({name, std::move(path), std::move(target)});
  }
  for (const Entry& entry : entries) {
    const FilePlace& target = entry.target;
    if (target.throughLink) {
      // The link stays: other nodes may read the same list through links of their own,
      // and see it emptied. A file this run made there, still empty, goes again.
      if (!target.exists) continue;
      if (directory.createdThisRun(target.path.string()) && target.status.st_size == 0) {
        unlinkUnlessGone(files, target.path.string());
      } else {
        saveGameFile(directory, entry.name, {});
      }
    } else if (target.exists && sharedInPlace(files, target)) {
      saveGameFile(directory, entry.name, {});
    } else {
      unlinkUnlessGone(files, entry.path);
    }
  }
}

}  // namespace kelpo
