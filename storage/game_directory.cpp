#include "storage/game_directory.h"

#include <utility>

namespace kelpo {

GameDirectory::GameDirectory(std::filesystem::path path)
    : GameDirectory(std::move(path), posixFileSystem()) {}

GameDirectory::GameDirectory(std::filesystem::path path, FileSystem& files)
    : path_(std::move(path)), files_(&files) {}

std::string GameDirectory::pathOf(const std::string& name) const { return (path_ / name).string(); }

}  // namespace kelpo
