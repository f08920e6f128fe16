// Saving a game file in place, where a new file cannot stand in for the old one (the
// directory, the owner, the group, an attribute) or where the file's hard links are to
// be kept: the new bytes go over the old ones from the start in one write and are
// flushed. A file that shrinks gets a Ctrl-Z after them in that same write, and is cut
// to the new length only once that is on disk. If any step fails, the old bytes are put
// back; only those the write covers are held for that, so memory follows the new
// contents, not the old file. The file keeps its inode, owner, group, mode, attributes
// and every hard link.
#pragma once

#include <sys/stat.h>

#include <string_view>

namespace kelpo {

class FileSystem;
class FileHandle;

// Rewrites the open file, of that status; on a failure the old bytes are put
// back before the failure is reported as a RuntimeFailure.
void saveInPlace(FileSystem& files, FileHandle& file, const struct stat& status,
                 std::string_view bytes);

}  // namespace kelpo
