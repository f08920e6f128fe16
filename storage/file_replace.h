// Replacing a game file so that a failure can never leave it half written: the new
// contents go to a temporary file beside the old one, which is flushed to disk and then
// renamed over it. Until the rename the old file is untouched; a failure before it
// removes the temporary file again.
#pragma once

#include <string>
#include <string_view>

namespace kelpo {

class GameDirectory;

// Gives the file the bytes as its whole contents. A symlink stays a symlink and the
// file it leads to is replaced; the old file's permission bits are kept, and a file
// that may not be written (read-only, a directory) is refused as a write to it would
// be. Throws RuntimeFailure.
void replaceFile(const GameDirectory& directory, const std::string& name,
                 std::string_view bytes);

// Deletes the file; a file that is already gone is no failure.
void removeFile(const GameDirectory& directory, const std::string& name);

}  // namespace kelpo
