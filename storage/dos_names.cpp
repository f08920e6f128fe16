/*
 * Matches upper-case DOS names against the names a directory really has on disk. namesIn supplies
 * the names, kept or freshly listed; dosName picks one of them through dosNameAmong, while
 * dosNames gathers every match.
 */
#include "storage/dos_names.h"

#include <algorithm>
#include <cerrno>
#include <vector>

#include "console/failure.h"
#include "storage/internal/errno_failures.h"
#include "storage/game_directory.h"

namespace kelpo {
namespace {

// Only a to z change, whatever the locale; other bytes must match exactly.
char upperCase(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

std::vector<std::string> namesIn(const GameDirectory& directory) {
  if (const std::vector<std::string>* kept = directory.keptNames()) return *kept;
  std::vector<std::string> names;
  if (directory.files().listDirectory(directory.path().string(), names) != 0) {
    // A game directory that is not there is a path, not a file, that is missing.
    if (errno == ENOENT) throw RuntimeFailure(kPathNotFound);
    throwFileFailure(errno);
  }
  return names;
}

bool sameDosName(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) { return upperCase(x) == upperCase(y); });
}

std::string dosName(const GameDirectory& directory, std::string_view upperCaseName) {
  return dosNameAmong(namesIn(directory), upperCaseName);
}

std::string dosNameAmong(const std::vector<std::string>& names, std::string_view upperCaseName) {
  const std::string* found = nullptr;
  for (const std::string& name : names) {
    // An exact match wins at once, even over a candidate already found. Without one, "Kelpo.cfg"
    // beats "kelpo.cfg" in either listing order, since K (0x4B) sorts before k (0x6B).
    if (name == upperCaseName) return name;
    if (sameDosName(name, upperCaseName) && (found == nullptr || name < *found)) {
      found = &name;
    }
  }
  return found != nullptr ? *found : std::string(upperCaseName);
}

std::vector<std::string> dosNames(const GameDirectory& directory, std::string_view upperCaseName) {
  std::vector<std::string> matches;
  // namesIn returns a copy, so moving names out of it leaves the directory's kept list intact.
  for (std::string& name : namesIn(directory)) {
    if (sameDosName(name, upperCaseName)) matches.push_back(std::move(name));
  }
  std::ranges::sort(matches);
  return matches;
}

}  // namespace kelpo
