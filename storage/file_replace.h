// Giving a game file new contents without ever leaving it half written, wherever the
// file itself may be written:
// - through a new file: a temporary file beside the old one gets the old file's owner,
//   group and permission bits and the new bytes, is flushed to disk, and is renamed
//   over the old file; until the rename the old file is untouched;
// - in place, where the directory, the file's hard links or its owner and group rule
//   out a new file: the new bytes go over the old ones from the start, the file is cut
//   to their length and flushed; if any step fails, the old bytes are put back. The
//   file keeps its inode, owner, group, permission bits and every hard link.
#pragma once

#include <string>
#include <string_view>

namespace kelpo {

class GameDirectory;

// Gives the file the bytes as its whole contents. A trusted symlink stays a symlink and
// the file it leads to gets the bytes. A file that may not be written is refused as a
// write to it would be. Throws RuntimeFailure.
void replaceFile(const GameDirectory& directory, const std::string& name, std::string_view bytes);

// Leaves no file of the upper-case name in the directory, in any letter case. A
// trusted link goes, and the file it leads to is emptied (or, when this run created it
// and it is still empty, removed). Everything is looked at before anything changes: a
// link nobody trusted owns, or an entry that is no plain file, is refused with nothing
// touched. Throws RuntimeFailure.
void removeGameFile(const GameDirectory& directory, std::string_view upperCaseName);

// Removes the temporary files that saves killed before their rename left beside the
// game files (and beside the files their trusted links lead to). Only for a process
// that holds the directory's editing lock; anything in the way is passed over.
void removeLeftTemporaries(const GameDirectory& directory);

}  // namespace kelpo
