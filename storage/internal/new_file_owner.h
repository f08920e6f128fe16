// Who owns a game file root creates: in a directory of another account's, that account
// and the directory's group, so that the account can go on editing it. Given on the
// open descriptor before a byte is written.
#pragma once

#include <filesystem>

namespace kelpo {

class FileSystem;

// For a run as root: gives the new file at `file`, open as `fd`, to the owner and group
// of the directory it is in, when that is another account's. Throws RuntimeFailure
// when the directory cannot be looked at or the file not given.
void giveToDirectoryOwner(FileSystem& files, int fd, const std::filesystem::path& file);

}  // namespace kelpo
