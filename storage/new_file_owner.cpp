/*
 * Gives a file that root has just made to the owner and group of its directory, through the open
 * descriptor.
 */
#include "storage/internal/new_file_owner.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "storage/internal/errno_failures.h"
#include "storage/file_system_seam.h"
#include "storage/internal/save_steps.h"

namespace kelpo {

void giveToDirectoryOwner(FileSystem& files, int fd, const std::filesystem::path& file) {
  if (::geteuid() != 0) return;
  struct stat directory {};
  // The trailing "." makes lstat report the directory itself where its path is a symbolic link.
  if (files.lstat((directoryOf(file) / ".").string(), directory) != 0) throwFileFailure(errno);
  if (directory.st_uid == 0) return;
  if (files.fchown(fd, directory.st_uid, directory.st_gid) != 0) throwFileFailure(errno);
}

}  // namespace kelpo
