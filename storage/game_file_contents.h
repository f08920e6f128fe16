// Looking at a game file without changing anything: no file is created, and a link is
// followed only as far as a load would follow it.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "storage/field_reader.h"

namespace kelpo {

class GameDirectory;

// A game file that is there: the name it has on disk and its length.
struct PresentGameFile {
  std::string name;
  off_t length = 0;
};

// The game file of that upper-case name (in any letter case), or nothing when there is
// no such file. Throws RuntimeFailure for an entry the load would refuse.
std::optional<PresentGameFile> presentGameFile(const GameDirectory& directory,
                                               std::string_view upperCaseName);

// The file's first bytes, up to the limit, or nothing when there is no such file.
// Throws RuntimeFailure for a file that is there but cannot be read.
std::optional<std::string> readGameFile(const GameDirectory& directory,
                                        std::string_view upperCaseName, std::size_t limit);

// The bytes of the file found as present (by its name on disk) from the start, a block
// at a time, for a reader that looks at a file of any length without holding it. Throws
// RuntimeFailure when the file cannot be opened, and from a call when it cannot be read.
FieldReader::Source gameFileBlocks(const GameDirectory& directory, const PresentGameFile& present);

// The file is there and holds exactly these bytes, so a save of them would change nothing.
bool gameFileHolds(const GameDirectory& directory, std::string_view upperCaseName,
                   std::string_view bytes);

}  // namespace kelpo
