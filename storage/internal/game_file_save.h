// Saving a game file: new contents without ever leaving it half written, through a new
// file renamed over the old one where the new file can carry everything the old one has
// (save_through_new_file.h), else in place (save_in_place.h). A file with more than one
// link is rewritten in place, links kept, only in a directory no other account can
// write; elsewhere it gets a file of its own. Where the run holds its locks (run_hold.h),
// every file written is locked first. And removing a game file.
#pragma once

#include <string>
#include <string_view>

namespace kelpo {

class GameDirectory;

// Gives the file the bytes as its whole contents. A trusted symlink stays a symlink and
// the file it leads to gets the bytes. A file that may not be written is refused as a
// write to it would be. A split link is noted in the directory (noteLinkSplit). Throws
// RuntimeFailure.
void saveGameFile(GameDirectory& directory, const std::string& name, std::string_view bytes);

// Leaves no names in the file of the upper-case name, in any letter case. A file of
// the directory's own is removed. A shared one stays shared: the file a trusted link
// leads to is emptied and the link kept (or, when this run created that file and it is
// still empty, the file goes and the link is left as it was before the run), and a file
// with more than one link that a save rewrites in place is emptied in place, every link
// kept. Everything is looked at before anything changes: a link nobody trusted owns, or
// an entry that is no plain file, is refused with nothing touched. Throws
// RuntimeFailure.
void removeGameFile(GameDirectory& directory, std::string_view upperCaseName);

}  // namespace kelpo
