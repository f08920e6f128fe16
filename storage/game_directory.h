// The directory the game's files live in (the current directory in a real run), and
// the file operations the storage uses there.
#pragma once

#include <filesystem>
#include <string>

#include "storage/file_system.h"

namespace kelpo {

class GameDirectory {
 public:
  explicit GameDirectory(std::filesystem::path path = ".");
  // The same directory reached through other file operations (a test's faults).
  GameDirectory(std::filesystem::path path, FileSystem& files);

  const std::filesystem::path& path() const { return path_; }
  FileSystem& files() const { return *files_; }

  // The path of a file in the directory, by the name it has on disk.
  std::string pathOf(const std::string& name) const;

 private:
  std::filesystem::path path_;
  FileSystem* files_;
};

}  // namespace kelpo
