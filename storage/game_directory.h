// The directory the game's files live in (the current directory in a real run), the
// file operations the storage uses there, and what the run noted there: the files it
// created and the links its saves split.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "storage/file_system_seam.h"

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

  // The files this run created (a load creates a missing game file empty), by the path
  // they were created at.
  void noteCreated(const std::string& path) const { created_.insert(path); }
  bool createdThisRun(const std::string& path) const { return created_.contains(path); }

  // The game files a save gave a file of their own, in place of one with more links
  // shared with names elsewhere, by their name in the directory: told to the sysop once
  // the screen is put back.
  struct LinkSplit {
    std::string name;
    unsigned long links = 0;  // the links the file had
  };
  void noteLinkSplit(const std::string& name, unsigned long links) const;
  const std::vector<LinkSplit>& linkSplits() const { return splits_; }

 private:
  std::filesystem::path path_;
  FileSystem* files_;
  mutable std::set<std::string> created_;
  mutable std::vector<LinkSplit> splits_;
};

}  // namespace kelpo
