/*
 * Finds a game file by its upper-case name and reads it, creating nothing. The lookup yields the
 * on-disk name, and each read then opens that name afresh through an InputFile, so a file that
 * goes away in between makes the open throw.
 */
#include "storage/game_file_contents.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "storage/dos_names.h"
#include "storage/game_directory.h"
#include "storage/internal/game_file_load.h"
#include "storage/internal/game_file_lookup.h"

namespace kelpo {

std::optional<PresentGameFile> presentGameFile(const GameDirectory& directory,
                                               std::string_view upperCaseName) {
  std::string name = dosName(directory, upperCaseName);
  const FilePlace place = locateGameFile(directory.files(), directory.pathOf(name));
  if (!place.exists) return std::nullopt;
  return PresentGameFile{std::move(name), place.status.st_size};
}

std::optional<std::string> readGameFile(const GameDirectory& directory,
                                        std::string_view upperCaseName, std::size_t limit) {
  const auto present = presentGameFile(directory, upperCaseName);
  if (!present) return std::nullopt;
  InputFile file(directory, present->name);
  std::string bytes;
  char block[4096];
  while (bytes.size() < limit) {
    // With a limit of 5000, a full first read of 4096 leaves at most 904 to ask for. A short read
    // just goes round again.
    const std::size_t count = file.read(block, std::min(sizeof block, limit - bytes.size()));
    if (count == 0) break;
    bytes.append(block, count);
  }
  return bytes;
}

FieldReader::Source gameFileBlocks(const GameDirectory& directory, const PresentGameFile& present) {
  // Copies of the returned function share this one open file and its position; it closes with the
  // last of them.
  auto file = std::make_shared<InputFile>(directory, present.name);
  return [file](char* buffer, std::size_t size) { return file->read(buffer, size); };
}

bool gameFileHolds(const GameDirectory& directory, std::string_view upperCaseName,
                   std::string_view bytes) {
  // One byte past the expected length tells a longer file apart.
  const auto held = readGameFile(directory, upperCaseName, bytes.size() + 1);
  // A missing file never matches, not even empty bytes, while an empty file does.
  return held && *held == bytes;
}

}  // namespace kelpo
