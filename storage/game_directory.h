// The directory the game's files live in (the current directory in a real run), and
// the file operations the storage uses there.
#pragma once

#include <filesystem>

namespace kelpo {

class GameDirectory {
 public:
  explicit GameDirectory(std::filesystem::path path = ".");
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace kelpo
