/*
 * Makes one uniquely named directory per process and handles whole files in it. The first
 * instance() call runs the constructor, which picks a parent and fixes path_; the other methods
 * work below that path until the static object's destructor removes the tree.
 */
#include "fuzz/scratch_directory.h"

#include <stdlib.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace kelpo::fuzzing {
namespace {

// KELPO_FUZZ_SCRATCH names the parent when set (the fuzz script's own folder).
std::filesystem::path memoryOrTemporary() {
  if (const char* chosen = std::getenv("KELPO_FUZZ_SCRATCH"); chosen != nullptr && *chosen) {
    return chosen;
  }
  std::error_code error;
  const std::filesystem::path shm("/dev/shm");
  if (std::filesystem::is_directory(shm, error)) return shm;
  return std::filesystem::temp_directory_path();
}

}  // namespace

ScratchDirectory& ScratchDirectory::instance() {
  static ScratchDirectory directory;
  return directory;
}

ScratchDirectory::ScratchDirectory() {
  std::string pattern = (memoryOrTemporary() / "kelpo-fuzz-XXXXXX").string();
  // mkdtemp writes the final name over the X's, so it needs the string's own buffer, and pattern
  // holds the real path afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

ScratchDirectory::~ScratchDirectory() {
  // Given an error code, remove_all does not throw on a file system error; a throw here would end
  // the process.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void ScratchDirectory::clear() const {
  for (const auto& entry : std::filesystem::directory_iterator(path_)) {
    std::filesystem::remove_all(entry.path());
  }
}

void ScratchDirectory::write(const std::string& name, std::string_view bytes) const {
  std::ofstream file(path_ / name, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ScratchDirectory::read(const std::string& name) const {
  // A file that is missing reads as an empty string; names() tells the two apart.
  std::ifstream file(path_ / name, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::set<std::string> ScratchDirectory::names() const {
  std::set<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(path_)) {
    found.insert(entry.path().filename().string());
  }
  return found;
}

}  // namespace kelpo::fuzzing
