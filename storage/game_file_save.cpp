#include "storage/internal/game_file_save.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "storage/internal/directory_writers.h"
#include "storage/dos_names.h"
#include "storage/internal/errno_failures.h"
#include "storage/internal/file_handle.h"
#include "storage/game_directory.h"
#include "storage/internal/game_file_lookup.h"
#include "storage/internal/save_in_place.h"
#include "storage/internal/save_steps.h"
#include "storage/internal/save_through_new_file.h"

namespace kelpo {
namespace {

void unlinkUnlessGone(FileSystem& files, const std::string& path) {
  if (files.unlink(path) != 0 && errno != ENOENT) throwFileFailure(errno);
}

}  // namespace

void saveGameFile(const GameDirectory& directory, const std::string& name, std::string_view bytes) {
  FileSystem& files = directory.files();
  FilePlace target = locateGameFile(files, directory.pathOf(name));
  if (!target.exists) {
    saveThroughNewFile(files, target, -1, bytes, false);
    return;
  }
  // Open for writing before anything else: a rename would slip past a file that may
  // not be written, so it is refused as a write to it would be.
  FileHandle file = openGameFile(files, directory.pathOf(name), O_RDWR, 0, target);
  const nlink_t links = target.status.st_nlink;
  if (links > 1 && anotherAccountMayWrite(files, directoryOf(target.path))) {
    // Another account may have planted the second link, aimed at a file of anyone's:
    // the game directory gets a file of its own instead.
    saveThroughNewFile(files, target, file.fd(), bytes, false);
    directory.noteLinkSplit(name, links);
    return;
  }
  if (links == 1 && saveThroughNewFile(files, target, file.fd(), bytes, true)) return;
  saveInPlace(files, file, target.status, bytes);
}

void removeGameFile(const GameDirectory& directory, std::string_view upperCaseName) {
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
    if (entry.target.throughLink && entry.target.exists) {
      const std::string target = entry.target.path.string();
      if (directory.createdThisRun(target) && entry.target.status.st_size == 0) {
        unlinkUnlessGone(files, target);
      } else {
        // Emptied, not removed: other nodes may read the same list through links of
        // their own. Emptied as any save rewrites it, so a hard link to it is kept
        // only where no other account could have planted it.
        saveGameFile(directory, entry.name, {});
      }
    }
    unlinkUnlessGone(files, entry.path);
  }
}

}  // namespace kelpo
