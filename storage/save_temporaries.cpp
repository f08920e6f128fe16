#include "storage/save_temporaries.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string_view>
#include <vector>

#include "console/failure.h"
#include "storage/dos_names.h"
#include "storage/game_directory.h"
#include "storage/game_file_lookup.h"
#include "storage/save_steps.h"

namespace kelpo {
namespace {

constexpr int kTemporaryNameAttempts = 100;
constexpr std::string_view kGameFileNames[] = {kSettingsFileName, kLockoutFileName};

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

void removeStaleTemporaries(const GameDirectory& directory) {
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
