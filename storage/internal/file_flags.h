// The inode flags chattr sets and lsattr shows (no access time, no dump, synchronous
// writes, no copy on write, ...), carried from a file to the new one that takes its
// place. They are set while the new file is still empty: some take only on an empty
// file (btrfs's C).
#pragma once

namespace kelpo {

class FileSystem;

// Gives the new file exactly the flags of the old one among those chattr sets on a file,
// keeping those the file system set itself. 0; or EPERM for a flag the running user may
// not set, or for immutable and append-only, which no new file can be given before it is
// written; or ENOTSUP where the file system does not keep one; or the errno of a call
// that failed otherwise. A file system without flags carries nothing and is 0.
int carryFileFlags(FileSystem& files, int oldFd, int newFd);

}  // namespace kelpo
