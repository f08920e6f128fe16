// Saving a game file through a new file: a temporary file beside the old one gets the
// old file's owner, group and permission bits and the new bytes, is flushed to disk,
// and is renamed over the old file. Until the rename the old file is untouched.
#pragma once

#include <string_view>

namespace kelpo {

class FileSystem;
struct FilePlace;

// Returns false, with the old file untouched and no temporary file left, when the new
// file meets what a rewrite in place would not and `mayRewriteInPlace`; throws
// RuntimeFailure for any other failure.
bool saveThroughNewFile(FileSystem& files, const FilePlace& target, std::string_view bytes,
                        bool mayRewriteInPlace);

}  // namespace kelpo
