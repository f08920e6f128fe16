// The write locks a run holds on the game files it may write: open-file-description
// locks (fcntl F_OFD_SETLK, F_WRLCK, the whole file), which live on the file itself, so
// every name that reaches it (hard links, symbolic links, bind mounts) meets the same
// lock, and which go when the descriptor closes, so a killed run holds nothing. Taking
// one needs the file open for writing: an account that cannot write the file cannot
// take a lock that keeps this program out (a read lock still can; see readLockOnly).
// These locks do not meet flock(2)'s.
#pragma once

#include <sys/stat.h>

#include <chrono>
#include <optional>
#include <list>


namespace kelpo {

class FileSystem;

// How long a run waits for a lock another process holds: not at all, for a time, or for
// as long as it takes.
struct LockWait {
  bool waits = false;
  std::optional<std::chrono::milliseconds> limit;  // none: as long as it takes
};

// Takes a write lock on the open file. 0, EAGAIN when another open of the file holds a
// lock in the way (after the wait, if any, ran out), or the errno of the call that
// failed. A wait ends early on SIGINT and SIGTERM, by the signal's own default action.
int takeWriteLock(FileSystem& files, int fd, const LockWait& wait);

// Where a lock was refused: no write lock is in the way, only read locks, which any
// account that may read the file can take.
bool readLockOnly(FileSystem& files, int fd);

// A file system that keeps no such locks: the run goes on without them.
bool cannotLockHere(int error);

bool sameFile(const struct stat& a, const struct stat& b);

class FileLocks {
 public:
  explicit FileLocks(FileSystem& files) : files_(&files) {}
  FileLocks(const FileLocks&) = delete;
  FileLocks& operator=(const FileLocks&) = delete;
  ~FileLocks();
  // Whether the run holds the lock of this file (by device and inode).
  bool holds(const struct stat& file) const;
  bool holdsAny() const { return !held_.empty(); }
  // Keeps the open descriptor, and with it its lock, until the run ends.
  void keep(int fd, const struct stat& file);
  // Drops the lock of a file the run no longer writes (a save replaced it).
  void release(const struct stat& file);

 private:
  struct Held {
    struct stat file;
    int fd;
  };
  FileSystem* files_;
  std::list<Held> held_;
};

}  // namespace kelpo
