// One editor at a time: the lock on the game directory, refused to a second editor by
// any path, passed over where the file system cannot lock, and the temporary files of
// killed saves cleared under it.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>

#include "storage/editing_lock.h"
#include "storage/game_directory.h"
#include "storage/save_temporaries.h"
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

TEST(EditingLockTest, TemporaryFilesOfKilledSavesGoAndNothingElse) {
  TempDirectory base;
  const fs::path game = base.path() / "game";
  fs::create_directories(game / "shared");
  fs::create_symlink("shared/levels.txt", game / "security.not");
  const std::set<std::string> left = {".KELPO.CFG.1234-1", ".kelpo.cfg.99-17", ".SECURITY.NOT.5-2",
                                      "shared/.levels.txt.8-3"};
  const std::set<std::string> kept = {
      "KELPO.CFG",         ".KELPO.CFG.swp",       ".KELPO.CFG.12-", ".KELPO.CFG.-3",
      ".KELPO.CFG.1x-2",   "KELPO.CFG.1234-1",     ".OTHER.CFG.1-1", "shared/levels.txt",
      "shared/.other.8-3", ".SECURITY.NOT.dir.1-1"};
  for (const std::string& name : left) std::ofstream(game / name) << "x";
  for (const std::string& name : kept) std::ofstream(game / name) << "x";
  fs::create_directory(game / ".KELPO.CFG.3-3");  // not a file: left alone

  const EditingLock lock{GameDirectory(game)};
  ASSERT_TRUE(lock.held());
  removeStaleTemporaries(GameDirectory(game));
  for (const std::string& name : left) EXPECT_FALSE(fs::exists(game / name)) << name;
  for (const std::string& name : kept) EXPECT_TRUE(fs::exists(game / name)) << name;
  EXPECT_TRUE(fs::is_directory(game / ".KELPO.CFG.3-3"));
}

}  // namespace
}  // namespace kelpo
