// Saving a game file in place, where the directory, the file's hard links or its owner
// and group rule out a new file: the new bytes go over the old ones from the start, the
// file is cut to their length and flushed; if any step fails, the old bytes are put
// back. The file keeps its inode, owner, group, permission bits and every hard link.
#pragma once

#include <string_view>

namespace kelpo {

class FileSystem;
class FileHandle;

// Rewrites the open file; on a failure the old bytes are put back before the failure
// is reported as a RuntimeFailure.
void saveInPlace(FileSystem& files, FileHandle& file, std::string_view bytes);

}  // namespace kelpo
