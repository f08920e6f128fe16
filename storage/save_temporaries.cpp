#include "storage/internal/save_temporaries.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string_view>
#include <vector>

#include "console/failure.h"
#include "storage/dos_names.h"
#include "storage/internal/file_handle.h"
#include "storage/file_locks.h"
#include "storage/game_directory.h"
#include "storage/internal/game_file_lookup.h"
#include "storage/internal/save_steps.h"

namespace kelpo {
namespace {

constexpr int kTemporaryNameAttempts = 100;
constexpr std::string_view kGameFileNames[] = {kSettingsFileName, kLockoutFileName};
// A temporary file is named "." + the file's name + this mark + process id + "-" + the
// random part in hexadecimal: no name of the sysop's own looks like it, and nobody can
// tell the next one in advance.
constexpr std::string_view kMark = ".kelpocfg-";
constexpr std::size_t kRandomBytes = 8;

bool allOf(std::string_view text, std::string_view characters) {
  return !text.empty() && text.find_first_not_of(characters) == std::string_view::npos;
}

// The file's name in a temporary file's name, or nothing for any other name.
std::optional<std::string_view> temporaryFileOf(std::string_view entry) {
  const std::size_t mark = entry.rfind(kMark);
  if (entry.size() < 2 || entry[0] != '.' || mark == std::string_view::npos || mark < 2) {
    return std::nullopt;
  }
  const std::string_view tail = entry.substr(mark + kMark.size());
  const std::size_t dash = tail.find('-');
  if (dash == std::string_view::npos || !allOf(tail.substr(0, dash), "0123456789") ||
      tail.size() - dash - 1 != 2 * kRandomBytes ||
      !allOf(tail.substr(dash + 1), "0123456789abcdef")) {
    return std::nullopt;
  }
  return entry.substr(1, mark - 1);
}

// The random part of a name; false with errno set when the kernel gives none.
bool randomPart(std::string& hex) {
  unsigned char bytes[kRandomBytes];
  ssize_t count;
  do {
    count = ::getrandom(bytes, sizeof bytes, 0);
  } while (count < 0 && errno == EINTR);
  if (count != static_cast<ssize_t>(sizeof bytes)) {
    if (count >= 0) errno = EIO;
    return false;
  }
  constexpr char kDigits[] = "0123456789abcdef";
  hex.clear();
  for (const unsigned char byte : bytes) {
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 0xf];
  }
  return true;
}

// 0 when the path still names the open file, EEXIST when it names another or none,
// else the errno of the look.
int nameLeadsTo(FileSystem& files, const std::string& path, int fd) {
  struct stat named {};
  struct stat open {};
  if (files.lstat(path, named) != 0) return errno == ENOENT ? EEXIST : errno;
  if (files.fstat(fd, open) != 0) return errno;
  return sameFile(named, open) ? 0 : EEXIST;
}

// Removes a killed save's temporary file: only a file of the running user's or root's
// that no living save holds its lock on. Anything unsure leaves it.
void removeIfStale(FileSystem& files, const std::string& path) {
  struct stat status {};
  if (files.lstat(path, status) != 0 || !S_ISREG(status.st_mode)) return;
  if (!ownedByUserOrRoot(status)) return;
  const int fd = tryOpenFile(files, path, O_RDONLY | O_NOFOLLOW, 0);
  if (fd < 0) return;
  FileHandle handle(files, fd);
  if (lockWithoutWaiting(files, fd) != 0) return;
  // Under the lock, and still the file that was looked at.
  if (nameLeadsTo(files, path, fd) == 0) std::ignore = files.unlink(path);
}

void removeTemporariesAmong(FileSystem& files, const std::filesystem::path& directory,
                            const std::vector<std::string>& names,
                            const auto& isTemporaryOfAGameFile) {
  for (const std::string& name : names) {
    const std::optional<std::string_view> of = temporaryFileOf(name);
    if (of && isTemporaryOfAGameFile(*of)) removeIfStale(files, (directory / name).string());
  }
}

void removeTemporariesIn(FileSystem& files, const std::filesystem::path& directory,
                         const auto& isTemporaryOfAGameFile) {
  std::vector<std::string> names;
  if (files.listDirectory(directory.string(), names) != 0) return;
  removeTemporariesAmong(files, directory, names, isTemporaryOfAGameFile);
}

// Takes the new temporary file's lock. 0 when the file is this save's, held where the
// file system can lock; EEXIST when a start's clean-up took it first (try another
// name); else the errno of the call that failed.
int claim(FileSystem& files, const std::string& path, int fd) {
  if (lockWithoutWaiting(files, fd) != 0) {
    if (errno == EWOULDBLOCK) return EEXIST;  // the clean-up that holds it removes it
    if (!cannotLockHere(errno)) return errno;
  }
  // A clean-up may have locked and removed the file before the lock above was taken.
  return nameLeadsTo(files, path, fd);
}

}  // namespace

int createTemporary(FileSystem& files, const std::filesystem::path& target, std::string& path) {
  const std::string stem = (directoryOf(target) / ("." + target.filename().string())).string();
  const std::string process = std::string(kMark) + std::to_string(::getpid()) + "-";
  std::string random;
  for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
    if (!randomPart(random)) return -1;
    path = stem + process + random;
    const int fd =
        files.open(path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd < 0) {
      if (errno == EINTR || errno == EEXIST) continue;
      return -1;
    }
    const int error = claim(files, path, fd);
    if (error == 0) return fd;
    std::ignore = files.close(fd);
    if (error != EEXIST) {
      std::ignore = files.unlink(path);
      errno = error;
      return -1;
    }
  }
  errno = EEXIST;
  return -1;
}

void removeStaleTemporaries(const GameDirectory& directory) {
  FileSystem& files = directory.files();
  // One listing serves the whole step: a temporary's name (a leading dot) is never a
  // game file's, so the ones removed leave the game files' names as listed. A
  // directory that cannot be listed is the load's to report.
  std::vector<std::string> names;
  if (const std::vector<std::string>* kept = directory.keptNames()) {
    names = *kept;
  } else if (files.listDirectory(directory.path().string(), names) != 0) {
    return;
  }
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
