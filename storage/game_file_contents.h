// Looking at a game file's bytes without changing anything: no file is created, and a
// link is followed only as far as a load would follow it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kelpo {

class GameDirectory;

// The first bytes of the game file of that upper-case name (in any letter case), up to
// the limit, or nothing when there is no such file. Throws RuntimeFailure for a file
// that is there but cannot be read.
std::optional<std::string> readGameFile(const GameDirectory& directory,
                                        std::string_view upperCaseName, std::size_t limit);

// The file is there and holds exactly these bytes, so a save of them would change nothing.
bool gameFileHolds(const GameDirectory& directory, std::string_view upperCaseName,
                   std::string_view bytes);

}  // namespace kelpo
