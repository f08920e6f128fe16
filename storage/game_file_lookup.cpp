#include "storage/internal/game_file_lookup.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "console/failure.h"
#include "storage/internal/errno_failures.h"
#include "storage/file_system_seam.h"

namespace kelpo {
namespace {

constexpr int kMaxLinkHops = 40;
// How often a link may appear in the file's place between the look and the open.
constexpr int kMaxOpenAttempts = 8;

}  // namespace

bool ownedByUserOrRoot(const struct stat& status) {
  return status.st_uid == ::geteuid() || status.st_uid == 0;
}

FilePlace locateGameFile(FileSystem& files, const std::filesystem::path& path) {
  FilePlace place{path};
  for (int hop = 0;; ++hop) {
    if (files.lstat(place.path.string(), place.status) != 0) {
      if (errno == ENOENT) return place;  // a new file, or a link to one
      throwFileFailure(errno);
    }
    if (!S_ISLNK(place.status.st_mode)) {
      if (!S_ISREG(place.status.st_mode)) throw RuntimeFailure(kPathFileAccessError);
      place.exists = true;
      return place;
    }
    if (!ownedByUserOrRoot(place.status)) throw RuntimeFailure(kPathFileAccessError);
    if (hop == kMaxLinkHops) throwFileFailure(ELOOP);
    std::string link;
    if (files.readlink(place.path.string(), link) < 0) throwFileFailure(errno);
    const std::filesystem::path next(link);
    place.path = next.is_absolute() ? next : place.path.parent_path() / next;
    place.throughLink = true;
  }
}

FileHandle openGameFile(FileSystem& files, const std::filesystem::path& path, int flags,
                        mode_t mode, FilePlace& place) {
  for (int attempt = 0;; ++attempt) {
    place = locateGameFile(files, path);
    const int fd = tryOpenFile(files, place.path.string(), flags | O_NOFOLLOW, mode);
    if (fd < 0) {
      // A link took the file's place since it was looked at: look again.
      if (errno == ELOOP && attempt < kMaxOpenAttempts) continue;
      throwFileFailure(errno);
    }
    FileHandle handle(files, fd);
    if (files.fstat(fd, place.status) != 0) throwFileFailure(errno);
    // Something else took the file's place between the look and the open.
    if (!S_ISREG(place.status.st_mode)) throw RuntimeFailure(kPathFileAccessError);
    return handle;
  }
}

FileHandle openGameFile(FileSystem& files, const std::filesystem::path& path, int flags,
                        mode_t mode) {
  FilePlace place;
  return openGameFile(files, path, flags, mode, place);
}

}  // namespace kelpo
