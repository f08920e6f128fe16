// One editor at a time: an exclusive lock on the game directory itself, taken before
// any game file is touched and held until the process ends, however it ends. The lock
// is on the directory's own descriptor, so no lock file is needed, and any path to the
// directory meets it. The descriptor never reaches a child, which could otherwise keep
// the lock after the program has gone. Only the holder removes what killed saves left
// (removeStaleTemporaries).
#pragma once

#include <stdexcept>
#include <string>

namespace kelpo {

class FileSystem;
class GameDirectory;

// Another process holds the lock; what() says so, naming the directory.
class AnotherEditor : public std::runtime_error {
 public:
  explicit AnotherEditor(const std::string& directory);
};

class EditingLock {
 public:
  // Takes the lock without waiting. Throws AnotherEditor. Where the directory cannot be
  // opened or its file system cannot lock, the run goes on without the lock; a
  // directory that is not there is reported by the load.
  explicit EditingLock(const GameDirectory& directory);
  EditingLock(const EditingLock&) = delete;
  EditingLock& operator=(const EditingLock&) = delete;
  ~EditingLock();

  bool held() const { return fd_ >= 0; }

 private:
  FileSystem* files_;
  int fd_ = -1;
};

}  // namespace kelpo
