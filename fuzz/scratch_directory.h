// A game directory for the file targets: below $KELPO_FUZZ_SCRATCH, or on a memory file
// system where the machine has one, emptied before each case and removed when the process ends.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <string_view>

namespace kelpo::fuzzing {

class ScratchDirectory {
 public:
  // The process's one directory, made at the first call.
  static ScratchDirectory& instance();

  const std::filesystem::path& path() const { return path_; }
  void clear() const;
  void write(const std::string& name, std::string_view bytes) const;
  std::string read(const std::string& name) const;
  std::set<std::string> names() const;

 private:
  ScratchDirectory();
  ~ScratchDirectory();
  std::filesystem::path path_;
};

}  // namespace kelpo::fuzzing
