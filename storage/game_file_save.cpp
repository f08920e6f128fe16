#include "storage/game_file_save.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "storage/dos_names.h"
#include "storage/errno_failures.h"
#include "storage/file_handle.h"
#include "storage/game_directory.h"
#include "storage/game_file_lookup.h"
#include "storage/save_in_place.h"
#include "storage/save_through_new_file.h"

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
    saveThroughNewFile(files, target, bytes, false);
    return;
  }
  // Open for writing before anything else: a rename would slip past a file that may
  // not be written, so it is refused as a write to it would be.
  FileHandle file = openGameFile(files, directory.pathOf(name), O_RDWR, 0, target);
  const bool oneLink = target.status.st_nlink == 1;
  // A link that another account gave its file may lead anywhere; root does not write
  // through it but gives the game directory a file of its own.
  const bool splitLink = ::geteuid() == 0 && !oneLink && target.status.st_uid != 0;
  if ((oneLink || splitLink) && saveThroughNewFile(files, target, bytes, !splitLink)) return;
  saveInPlace(files, file, bytes);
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

}  // namespace kelpo
