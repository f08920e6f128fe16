// The directory the game's files live in (the current directory in a real run), the
// file operations the storage uses there, and what this run keeps there: the files it
// created, the links its saves split, and the write locks it holds on the files it may
// write (file_locks.h). A run's loads and saves take the directory as non-const, since
// they change that record; looking at files takes it as const.
#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "storage/file_locks.h"
#include "storage/file_system_seam.h"

namespace kelpo {

class GameDirectory {
 public:
  explicit GameDirectory(std::filesystem::path path = ".");
  // The same directory reached through other file operations (a test's faults).
  GameDirectory(std::filesystem::path path, FileSystem& files);
  GameDirectory(const GameDirectory&) = delete;
  GameDirectory& operator=(const GameDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }
  FileSystem& files() const { return *files_; }

  // The path of a file in the directory, by the name it has on disk.
  std::string pathOf(const std::string& name) const;

  // How messages name the directory: the -C path as given and joined ("node3"), or
  // nothing for the directory the program was started in.
  void nameAs(std::string shown) { shownAs_ = std::move(shown); }
  // A file of the directory as messages name it: "node3/KELPO.CFG", or "KELPO.CFG".
  std::string shownPathOf(const std::string& name) const;
  // The same, quoted as every name a message echoes: 'node3/KELPO.CFG'.
  std::string messageName(std::string_view name) const;

  // The files this run created (a load creates a missing game file empty), by the path
  // they were created at.
  void noteCreated(const std::string& path);
  bool createdThisRun(const std::string& path) const { return created_.contains(path); }

  // The game files a save gave a file of their own, in place of one with more links
  // shared with names elsewhere, by their name in the directory: told to the sysop once
  // the screen is put back.
  struct LinkSplit {
    std::string name;
    unsigned long links = 0;  // the links the file had
  };
  void noteLinkSplit(const std::string& name, unsigned long links);
  const std::vector<LinkSplit>& linkSplits() const { return splits_; }

  // The names in the directory as the start listed them, so that the start lists it
  // once: kept from the hold of the game files (once held, no other run renames into
  // them) until the settings are loaded or a save or removal changes the directory.
  // The files this run creates are added. Null while none are kept: list the directory.
  void keepNames(std::vector<std::string> names) { names_ = std::move(names); }
  void forgetNames() { names_.reset(); }
  const std::vector<std::string>* keptNames() const { return names_ ? &*names_ : nullptr; }

  // The write locks this run holds, kept until the directory goes (the run's end).
  FileLocks& locks() { return locks_; }
  const FileLocks& locks() const { return locks_; }

 private:
  std::filesystem::path path_;
  FileSystem* files_;
  std::string shownAs_;
  std::set<std::string> created_;
  std::optional<std::vector<std::string>> names_;
  std::vector<LinkSplit> splits_;
  FileLocks locks_;
};

}  // namespace kelpo
