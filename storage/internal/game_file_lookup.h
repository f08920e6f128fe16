// Finding a game file: where its name leads, and which links are trusted. A symbolic
// link in its place is followed only when the running user or root owns it, as the
// kernel's protected-symlinks rule reasons: anyone else's link, planted in a directory
// they may write to, could aim a save run as root at any file on the system. Only a
// plain file is ever read or written; a directory, a pipe or a device in its place is
// refused alike.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <filesystem>

#include "storage/internal/file_handle.h"

namespace kelpo {

class FileSystem;

struct FilePlace {
  std::filesystem::path path;  // the file itself: its last part is no link
  bool exists = false;
  bool throughLink = false;  // reached through at least one link
  struct stat status {};     // when it exists
};

// Throws RuntimeFailure: "Path/File access error" for a link nobody trusted owns or an
// entry that is no plain file, ELOOP's failure for links that lead round in a circle.
FilePlace locateGameFile(FileSystem& files, const std::filesystem::path& path);

// Opens the file the path leads to. The last step never follows a link, so a link put
// in the file's place after it was looked at is looked at again, not followed. The
// place opened is left in `place`: `exists` as it was looked at just before the open
// (false: the open created the file), `status` that of the open file.
FileHandle openGameFile(FileSystem& files, const std::filesystem::path& path, int flags,
                        mode_t mode, FilePlace& place);
FileHandle openGameFile(FileSystem& files, const std::filesystem::path& path, int flags,
                        mode_t mode);

// The running user or root owns it: such a link is followed, and such a killed save's
// temporary file may be removed.
bool ownedByUserOrRoot(const struct stat& status);

}  // namespace kelpo
