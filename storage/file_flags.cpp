#include "storage/internal/file_flags.h"

#include <linux/fs.h>

#include <cerrno>

#include "storage/file_system_seam.h"

namespace kelpo {
namespace {

// What chattr sets on a regular file, and the kernel keeps as it was set.
constexpr int kCarriedFlags = FS_SECRM_FL | FS_UNRM_FL | FS_COMPR_FL | FS_SYNC_FL | FS_NODUMP_FL |
                              FS_NOATIME_FL | FS_JOURNAL_DATA_FL | FS_NOTAIL_FL | FS_NOCOW_FL |
                              FS_NOCOMP_FL | FS_DAX_FL | FS_PROJINHERIT_FL;
// A new file with these takes no bytes, and none can take the old file's name.
constexpr int kUncarriableFlags = FS_IMMUTABLE_FL | FS_APPEND_FL;

bool noFlagsHere(int error) {
  return error == ENOTTY || error == ENOTSUP || error == EOPNOTSUPP || error == EINVAL ||
         error == ENOSYS;
}

}  // namespace

int carryFileFlags(FileSystem& files, int oldFd, int newFd) {
  int old = 0;
  if (files.getFileFlags(oldFd, old) != 0) return noFlagsHere(errno) ? 0 : errno;
  if ((old & kUncarriableFlags) != 0) return EPERM;
  int now = 0;
  if (files.getFileFlags(newFd, now) != 0) {
    if (!noFlagsHere(errno)) return errno;
    return (old & kCarriedFlags) == 0 ? 0 : ENOTSUP;
  }
  // Inherited from the directory, or set by the file system: only the carried ones change.
  const int wanted = (now & ~kCarriedFlags) | (old & kCarriedFlags);
  if (wanted == now) return 0;
  if (files.setFileFlags(newFd, wanted) != 0) return noFlagsHere(errno) ? ENOTSUP : errno;
  // A file system may drop a flag it does not keep without a word.
  if (files.getFileFlags(newFd, now) != 0) return errno;
  return (now & kCarriedFlags) == (old & kCarriedFlags) ? 0 : ENOTSUP;
}

}  // namespace kelpo
