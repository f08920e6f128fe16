/*
 * Opens game files either just long enough to create a missing one and learn its length, or as an
 * InputFile kept open for reading in blocks. Failures are thrown, so a count of 0 from a read
 * means the end.
 */
#include "storage/internal/game_file_load.h"

#include <fcntl.h>

#include <cerrno>

#include "storage/internal/errno_failures.h"
#include "storage/game_directory.h"
#include "storage/internal/game_file_lookup.h"
#include "storage/internal/new_file_owner.h"

namespace kelpo {

off_t createIfMissing(GameDirectory& directory, const std::string& name) {
  FilePlace place;
  FileHandle handle = openGameFile(directory.files(), directory.pathOf(name),
                                   O_WRONLY | O_APPEND | O_CREAT, 0666, place);
  // Looked at before the open found nothing there.
  const bool created = !place.exists;
  if (created) giveToDirectoryOwner(directory.files(), handle.fd(), place.path);
  handle.close();
  // The path noted is the one any links led to, the same form removeGameFile asks createdThisRun
  // about.
  if (created) directory.noteCreated(place.path.string());
  return place.status.st_size;
}

// files_ must stay declared before handle_, whose initializer uses it.
InputFile::InputFile(const GameDirectory& directory, const std::string& name)
    : files_(directory.files()),
      handle_(openGameFile(files_, directory.pathOf(name), O_RDONLY, 0)) {}

std::size_t InputFile::read(char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t count = files_.read(handle_.fd(), buffer, size);
    if (count >= 0) return static_cast<std::size_t>(count);
    if (errno != EINTR) throwFileFailure(errno);
  }
}

}  // namespace kelpo
