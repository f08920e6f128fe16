/*
 * Builds the paths of game files, from path_ for disk access and from shownAs_ for messages, and
 * records what the run created or split.
 */
#include "storage/game_directory.h"

#include <utility>

#include "console/value_forms.h"

namespace kelpo {

GameDirectory::GameDirectory(std::filesystem::path path)
    : GameDirectory(std::move(path), posixFileSystem()) {}

// The file operations are held by pointer, so `files` must outlive the directory.
GameDirectory::GameDirectory(std::filesystem::path path, FileSystem& files)
    : path_(std::move(path)), files_(&files), locks_(files) {}

std::string GameDirectory::pathOf(const std::string& name) const { return (path_ / name).string(); }

void GameDirectory::noteCreated(const std::string& path) {
  created_.insert(path);
  // Made here, not where a link of the directory's led.
  const std::filesystem::path made(path);
  if (names_ && made.parent_path() == path_) names_->push_back(made.filename().string());
}

std::string GameDirectory::messageName(std::string_view name) const {
  return quotedName(shownPathOf(std::string(name)));
}

std::string GameDirectory::shownPathOf(const std::string& name) const {
  if (shownAs_.empty()) return name;
  return (std::filesystem::path(shownAs_) / name).string();
}

void GameDirectory::noteLinkSplit(const std::string& name, unsigned long links) {
  // The first note for a name wins, so a later save does not replace the link count recorded at
  // the split.
  for (const LinkSplit& split : splits_) {
    if (split.name == name) return;
  }
  splits_.push_back({name, links});
}

}  // namespace kelpo
