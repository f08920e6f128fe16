// The game's file names as DOS sees them: upper case, matched without regard to case.
// On a case-sensitive file system the name a file already has on disk is kept.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kelpo {

class GameDirectory;

inline constexpr std::string_view kSettingsFileName = "KELPO.CFG";
inline constexpr std::string_view kLockoutFileName = "SECURITY.NOT";

// The name on disk of the directory's entry that matches the upper-case name
// regardless of case: the name itself when it exists or nothing matches (so a new file
// is created in upper case), otherwise the first match in byte order. Throws
// RuntimeFailure when the directory cannot be listed.
std::string dosName(const GameDirectory& directory, std::string_view upperCaseName);
// The same among the names of a listing already made.
std::string dosNameAmong(const std::vector<std::string>& names, std::string_view upperCaseName);

// The names of the directory's entries: the ones the directory keeps (see
// GameDirectory::keepNames), else listed now. Throws RuntimeFailure when the directory
// cannot be listed.
std::vector<std::string> namesIn(const GameDirectory& directory);

// Every entry's name that matches the upper-case name regardless of case, in byte
// order. Throws RuntimeFailure when the directory cannot be listed.
std::vector<std::string> dosNames(const GameDirectory& directory, std::string_view upperCaseName);

// Equal when letters a to z are taken as A to Z.
bool sameDosName(std::string_view a, std::string_view b);

}  // namespace kelpo
