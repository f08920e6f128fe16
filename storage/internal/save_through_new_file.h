// Saving a game file through a new file: a temporary file beside the old one, the
// running user's and 0600, gets the old file's chattr flags while still empty, then the
// new bytes, and is flushed to disk; only then does it get the old file's owner, group,
// extended attributes (ACLs among them) and mode, set-id and sticky bits included, and
// is renamed over the old file. Until the rename the old file is untouched.
#pragma once

#include <string_view>

namespace kelpo {

class FileSystem;
struct FilePlace;
class FileLocks;

// `oldFd` is the old file open (when `target.exists`). Returns false, with the old file
// untouched and no temporary file left, when the new file meets what a rewrite in place
// would not, or cannot carry everything the old file has, and `mayRewriteInPlace`; and
// false, with nothing touched, when under `locks` a target that was not there is there by
// the rename.
// Throws RuntimeFailure for any other failure; without `mayRewriteInPlace`, a new file
// that cannot carry everything is "Path/File access error", with nothing touched.
// With `locks`, the run's, the new file is locked before its rename and its lock kept in
// place of the old file's.
bool saveThroughNewFile(FileSystem& files, const FilePlace& target, int oldFd,
                        std::string_view bytes, bool mayRewriteInPlace, FileLocks* locks);

}  // namespace kelpo
