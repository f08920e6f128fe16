// One editor at a time: the lock on the game directory, refused to a second editor by
// any path, and passed over where the file system cannot lock.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>

#include "storage/editing_lock.h"
#include "storage/game_directory.h"
#include "support/storage_fixtures.h"

namespace kelpo {
namespace {

namespace fs = std::filesystem;
using testing_support::FaultyFileSystem;
using testing_support::FileCall;
using testing_support::TempDirectory;

TEST(EditingLockTest, ASecondEditorIsRefusedByAnyPathUntilTheFirstHasGone) {
  TempDirectory base;
  fs::create_directory(base.path() / "game");
  fs::create_symlink("game", base.path() / "door");
  std::optional<EditingLock> first;
  first.emplace(GameDirectory(base.path() / "game"));
  EXPECT_TRUE(first->held());

  for (const fs::path& path :
       {base.path() / "game", base.path() / "door", base.path() / "door" / ".." / "game" / "."}) {
    SCOPED_TRACE(path.string());
    try {
      EditingLock second{GameDirectory(path)};
      ADD_FAILURE() << "a second lock was taken";
    } catch (const AnotherEditor& refused) {
      EXPECT_EQ(std::string(refused.what()),
                "another kelpocfg is editing '" + fs::canonical(base.path() / "game").string() + "'");
    }
  }
  first.reset();
  EXPECT_TRUE(EditingLock(GameDirectory(base.path() / "door")).held());
}

TEST(EditingLockTest, ADirectoryThatCannotBeLockedIsEditedWithoutTheLock) {
  struct Case {
    FileCall call;
    int error;
  };
  for (const Case c : {Case{FileCall::kFlock, ENOLCK}, Case{FileCall::kFlock, EOPNOTSUPP},
                       Case{FileCall::kFlock, EINVAL}, Case{FileCall::kOpen, EACCES}}) {
    TempDirectory game;
    game.write(".KELPO.CFG.77-1", "left");
    FaultyFileSystem files;
    files.failOn(c.call, 1, c.error);
    const EditingLock lock{GameDirectory(game.path(), files)};
    EXPECT_FALSE(lock.held());
    // Without the lock the file may be another editor's save in progress.
    EXPECT_TRUE(game.exists(".KELPO.CFG.77-1"));
  }
}

}  // namespace
}  // namespace kelpo
