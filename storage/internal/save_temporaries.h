// The temporary files a save through a new file writes before its rename, and the
// clean-up of those that a killed save left behind.
#pragma once

#include <filesystem>
#include <string>
#include <tuple>

#include "storage/file_system_seam.h"

namespace kelpo {

class GameDirectory;

// Creates a file of a new name nobody can tell in advance, beside the target so that the
// rename stays within one file system: mode 0600, the running user's, and locked with
// flock for as long as the descriptor is open, so that no start's clean-up takes it for
// a killed save's. The descriptor, or -1 with errno set.
int createTemporary(FileSystem& files, const std::filesystem::path& target, std::string& path);

// Removes the temporary file on every way out before the rename. Declared after the
// file's descriptor, so that the name goes while the lock is still held.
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
// game files (and beside the files their trusted links lead to): only names of this
// program's temporaries, only files of the running user's or root's, and only those
// whose lock can be taken without waiting, which a living save holds on its own. For
// the holder of the directory's editing lock; anything unsure is left.
void removeStaleTemporaries(const GameDirectory& directory);

}  // namespace kelpo
