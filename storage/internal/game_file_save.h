// Saving a game file: new contents without ever leaving it half written, through a new
// file renamed over the old one where the new file can carry everything the old one has
// (save_through_new_file.h), else in place (save_in_place.h). A file with more than one
// link is rewritten in place, links kept, only in a directory no other account can
// write; elsewhere it gets a file of its own. And removing a game file.
#pragma once

#include <string>
#include <string_view>

namespace kelpo {

class GameDirectory;

// Gives the file the bytes as its whole contents. A trusted symlink stays a symlink and
// the file it leads to gets the bytes. A file that may not be written is refused as a
// write to it would be. A split link is noted in the directory (noteLinkSplit). Throws
// RuntimeFailure.
void saveGameFile(const GameDirectory& directory, const std::string& name, std::string_view bytes);

// Leaves no file of the upper-case name in the directory, in any letter case. A
// trusted link goes, and the file it leads to is emptied (or, when this run created it
// and it is still empty, removed). Everything is looked at before anything changes: a
// link nobody trusted owns, or an entry that is no plain file, is refused with nothing
// touched. Throws RuntimeFailure.
void removeGameFile(const GameDirectory& directory, std::string_view upperCaseName);

}  // namespace kelpo
