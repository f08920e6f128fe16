// The steps both ways of saving take, each through the file-system seam. Those that
// return an int return 0, or the errno of the call that failed, so that the caller
// decides whether a failure ends the save or sends it the other way.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string_view>

namespace kelpo {

class FileSystem;

// The bits of a mode that a save keeps: the permissions, set-id and sticky bits.
inline constexpr mode_t kModeBits = 07777;

// The directory a path's file is in ("." for a bare name).
std::filesystem::path directoryOf(const std::filesystem::path& path);

// Writes every byte at the descriptor's offset.
int writeAllToFile(FileSystem& files, int fd, std::string_view bytes);

// fsync, retried when interrupted.
int flushToDisk(FileSystem& files, int fd);

// Makes a rename in the directory survive a crash. Throws RuntimeFailure for a real
// device error only.
void flushDirectory(FileSystem& files, const std::filesystem::path& directory);

}  // namespace kelpo
