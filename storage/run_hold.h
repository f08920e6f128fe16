// The run's hold on its game files, taken in one place before a run that may write
// reads anything: KELPO.CFG made to exist (created empty when missing, as the load
// does), a write lock (file_locks.h) on every game file the run may write, however its
// name reaches it, and then the clean-up of what killed saves left (save_temporaries.h),
// safe to do only under the hold. A SECURITY.NOT that is not there is stood for by
// KELPO.CFG's lock beside it; one reached through a link, shared with other
// directories, is locked as itself. The locks stay with the directory until the run
// ends; a save through a new file locks the new file before its rename.
#pragma once

#include <stdexcept>
#include <string>

#include "storage/file_locks.h"

namespace kelpo {

class GameDirectory;

// A lock that the run may not take: another kelpocfg's (a write lock), or, where no
// write lock is in the way, another process's read lock; or a file another kelpocfg
// saved after this run read it as not there. what() says which.
class FileHeld : public std::runtime_error {
 public:
  enum class Why { kAnotherRun, kReadLock, kSavedSinceRead };
  FileHeld(const std::string& file, Why why);
  const std::string& file() const { return file_; }  // as messages name it
  bool byReadLock() const { return why_ == Why::kReadLock; }

 private:
  std::string file_;
  Why why_;
};

// Takes the hold, waiting for a lock as the wait says. A file that cannot be opened for
// writing is left unlocked (its save will be refused as a write to it would be); a file
// system that keeps no locks is edited without them. Throws FileHeld, and
// RuntimeFailure naming the file.
void holdGameFiles(GameDirectory& directory, const LockWait& wait);

// The game file of that upper-case name is one this run created and has not written:
// what a run changes is told as if the file were not there.
bool createdEmptyThisRun(const GameDirectory& directory, std::string_view upperCaseName);

// Where the run ends having saved nothing in a game file that its hold created (KELPO.CFG,
// or the file a shared list's link leads to), that empty file goes again, so that a run
// refused or changing nothing leaves the directory as it found it. Anything unsure
// leaves the file.
void dropUnsavedGameFiles(GameDirectory& directory);

// Before a game file is read for a change: where the run holds locks but not this
// file's (one another run made, through a link of its own, where none was when the
// hold was taken), takes its lock without waiting, so that nothing changes the file
// between this read and the save. Throws FileHeld.
void holdAppearedGameFile(GameDirectory& directory, const std::string& name);

// Before a save writes the open file: where the run holds locks but not this file's (a
// file another run put where none was), takes its lock without waiting and checks that
// the name still leads to it. Throws FileHeld.
void holdBeforeWriting(GameDirectory& directory, const std::string& name, int fd,
                       const struct stat& file);

}  // namespace kelpo
