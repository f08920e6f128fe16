// The temporary files a save through a new file writes before its rename, and the
// clean-up of those that a killed save left behind.
#pragma once

#include <filesystem>
#include <string>
#include <tuple>

#include "storage/file_system_seam.h"

namespace kelpo {

class GameDirectory;

// Creates a file of a name nobody else uses, beside the target so that the rename
// stays within one file system. The descriptor, or -1 with errno set.
int createTemporary(FileSystem& files, const std::filesystem::path& target, std::string& path);

// Removes the temporary file on every way out before the rename.
class TemporaryFile {
 public:
  TemporaryFile(FileSystem& files, std::string path) : files_(files), path_(std::move(path)) {}
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    if (!kept_) std::ignore = files_.unlink(path_);
  }
  const std::string& path() const { return path_; }
  void keep() { kept_ = true; }

 private:
  FileSystem& files_;
  std::string path_;
  bool kept_ = false;
};

// Removes the temporary files that saves killed before their rename left beside the
// game files (and beside the files their trusted links lead to). Only for a process
// that holds the directory's editing lock; anything in the way is passed over.
void removeStaleTemporaries(const GameDirectory& directory);

}  // namespace kelpo
