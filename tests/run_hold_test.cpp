// The run's hold on the game files: one lock per file, met by every name that reaches
// it, taken again where a save put a new file in the old one's place, and refusals that
// say whose lock is in the way.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "storage/game_directory.h"
#include "storage/lockout_list.h"
#include "storage/run_hold.h"
#include "storage/settings.h"
#include "support/storage_fixtures.h"

namespace kelpo {
namespace {

namespace fs = std::filesystem;
using testing_support::TempDirectory;

constexpr char kEightLines[] = "a\r\nb\r\n3\r\n30\r\n0\r\nY\r\nNONE\r\n100\r\n";

// The refusal a hold in the directory meets, or nothing when it holds.
std::optional<std::string> refusalIn(const fs::path& path, const std::string& shownAs) {
  GameDirectory directory(path);
  directory.nameAs(shownAs);
  try {
    holdGameFiles(directory, LockWait{});
  } catch (const FileHeld& held) {
    return held.what();
  }
  return std::nullopt;
}

// Two node directories that reach one file, each way a sysop shares one.
struct Sharing {
  const char* how;
  const char* file;
  std::function<void(const fs::path& base)> make;  // n1 and n2 under base
};

const Sharing kSharings[] = {
    {"hard link", "KELPO.CFG",
     [](const fs::path& base) {
       std::ofstream(base / "n1/KELPO.CFG") << kEightLines;
       fs::create_hard_link(base / "n1/KELPO.CFG", base / "n2/KELPO.CFG");
     }},
    {"symbolic links", "KELPO.CFG",
     [](const fs::path& base) {
       std::ofstream(base / "KELPO.CFG") << kEightLines;
       fs::create_symlink("../KELPO.CFG", base / "n1/KELPO.CFG");
       fs::create_symlink("../KELPO.CFG", base / "n2/KELPO.CFG");
     }},
    {"a shared list", "SECURITY.NOT",
     [](const fs::path& base) {
       std::ofstream(base / "levels") << "TWIT\r\n";
       fs::create_symlink("../levels", base / "n1/SECURITY.NOT");
       fs::create_symlink("../levels", base / "n2/SECURITY.NOT");
     }},
    {"a shared list not there yet", "SECURITY.NOT",
     [](const fs::path& base) {
       fs::create_symlink("../levels", base / "n1/SECURITY.NOT");
       fs::create_symlink("../levels", base / "n2/SECURITY.NOT");
     }},
};

TEST(RunHoldTest, EveryNameOfOneFileMeetsOneLockUntilTheHolderEnds) {
  for (const Sharing& sharing : kSharings) {
    SCOPED_TRACE(sharing.how);
    TempDirectory base;
    fs::create_directory(base.path() / "n1");
    fs::create_directory(base.path() / "n2");
    sharing.make(base.path());
    std::optional<GameDirectory> first(std::in_place, base.path() / "n1");
    holdGameFiles(*first, LockWait{});
    EXPECT_EQ(refusalIn(base.path() / "n2", "n2"),
              "another kelpocfg is editing 'n2/" + std::string(sharing.file) + "'");
    first.reset();
    EXPECT_EQ(refusalIn(base.path() / "n2", "n2"), std::nullopt);
  }
}

// A bind mount is one more name for the same file, in a mount namespace of its own so
// that nothing outlives the test.
TEST(RunHoldTest, ABindMountOfTheDirectoryMeetsTheSameLock) {
  if (::geteuid() != 0) GTEST_SKIP() << "a bind mount needs root";
  TempDirectory base;
  fs::create_directory(base.path() / "game");
  fs::create_directory(base.path() / "mounted");
  std::ofstream(base.path() / "game/KELPO.CFG") << kEightLines;
  const auto ended = testing_support::inOwnMountNamespace([&] {
    if (::mount((base.path() / "game").c_str(), (base.path() / "mounted").c_str(), nullptr, MS_BIND,
                nullptr) != 0) {
      return false;
    }
    GameDirectory game(base.path() / "game");
    holdGameFiles(game, LockWait{});
    return refusalIn(base.path() / "mounted", "mounted") ==
           "another kelpocfg is editing 'mounted/KELPO.CFG'";
  });
  if (ended == testing_support::InMountNamespace::kCannotBeMade) {
    GTEST_SKIP() << "no mount namespace here";
  }
  EXPECT_EQ(ended, testing_support::InMountNamespace::kPassed);
}

// A save through a new file locks it before the rename: a run that was waiting for the
// old file finds the name leading elsewhere once it has that lock, and waits again.
TEST(RunHoldTest, ARunWaitingForAFileASaveReplacedWaitsForTheNewOne) {
  TempDirectory base;
  fs::create_directory(base.path() / "n1");
  fs::create_directory(base.path() / "n2");
  std::ofstream(base.path() / "KELPO.CFG") << kEightLines;
  fs::create_symlink("../KELPO.CFG", base.path() / "n1/KELPO.CFG");
  fs::create_symlink("../KELPO.CFG", base.path() / "n2/KELPO.CFG");
  struct stat before {};
  ASSERT_EQ(::stat((base.path() / "KELPO.CFG").c_str(), &before), 0);

  std::optional<GameDirectory> first(std::in_place, base.path() / "n1");
  holdGameFiles(*first, LockWait{});
  GameDirectory waiting(base.path() / "n2");
  std::thread waiter([&] { holdGameFiles(waiting, LockWait{true, std::chrono::seconds(20)}); });
  Settings edited;
  edited.turnsPerUser = 9;
  saveSettings(edited, *first);
  struct stat after {};
  ASSERT_EQ(::stat((base.path() / "KELPO.CFG").c_str(), &after), 0);
  ASSERT_NE(after.st_ino, before.st_ino) << "the save was to go through a new file";
  // The new file is the first run's until it ends.
  EXPECT_TRUE(refusalIn(base.path() / "n2", "n2").has_value());
  first.reset();
  waiter.join();
  EXPECT_EQ(refusalIn(base.path() / "n1", "n1"), "another kelpocfg is editing 'n1/KELPO.CFG'");
}

TEST(RunHoldTest, AReadLockIsNamedAsSuchAndNoWriteLockIsNeededToRead) {
  TempDirectory game;
  game.write("KELPO.CFG", kEightLines);
  const int reader = ::open((game.path() / "KELPO.CFG").c_str(), O_RDONLY | O_CLOEXEC);
  struct flock lock {};
  lock.l_type = F_RDLCK;
  lock.l_whence = SEEK_SET;
  ASSERT_EQ(::fcntl(reader, F_OFD_SETLK, &lock), 0);
  EXPECT_EQ(refusalIn(game.path(), "node3"),
            "'node3/KELPO.CFG' is held by another process's read lock, not by a kelpocfg");
  // What only reads takes no lock, so a reader's lock does not keep it out.
  EXPECT_EQ(readSettingsIfPresent(testing_support::OneRun(game.path()))->turnsPerUser, 3);
  ::close(reader);
}

// KELPO.CFG is made to exist, so there is something to lock; a SECURITY.NOT of the
// directory's own that is not there is stood for by it and not made.
TEST(RunHoldTest, TheHoldMakesKelpoCfgAndNoListOfTheDirectorysOwn) {
  TempDirectory game;
  GameDirectory directory(game.path());
  holdGameFiles(directory, LockWait{});
  EXPECT_EQ(game.entries(), (std::map<std::string, std::string>{{"KELPO.CFG", ""}}));
  EXPECT_TRUE(createdEmptyThisRun(directory, "KELPO.CFG"));
  // Nothing saved: the empty file goes again, under the lock.
  dropUnsavedGameFiles(directory);
  EXPECT_TRUE(game.entries().empty());
}

// The start lists the game directory once, for the hold, the clean-up and the load,
// whether the files are there or made; what comes after a save or a removal is listed
// afresh.
TEST(RunHoldTest, TheStartListsTheDirectoryOnce) {
  using testing_support::FaultyFileSystem;
  using testing_support::FileCall;
  for (const bool present : {true, false}) {
    SCOPED_TRACE(present ? "files there" : "files made");
    TempDirectory game;
    if (present) {
      game.write("kelpo.cfg", kEightLines);
      game.write("Security.Not", "ABC\r\n");
    }
    FaultyFileSystem files;
    GameDirectory directory(game.path(), files);
    const auto listings = [&files] {
      return std::count(files.log().begin(), files.log().end(), FileCall::kList);
    };
    holdGameFiles(directory, LockWait{});
    Settings settings;
    loadSettings(settings, directory);
    EXPECT_EQ(listings(), 1);
    EXPECT_EQ(settings.turnsPerUser, present ? 3 : Settings{}.turnsPerUser);
    LockoutList list;
    loadLockoutList(list, directory);
    EXPECT_EQ(list.slots[0], present ? "ABC" : "");
    EXPECT_EQ(listings(), 2);
    saveSettings(settings, directory);
    // The names the files had: none made again in upper case beside them.
    std::vector<std::string> names;
    for (const auto& [name, bytes] : game.entries()) names.push_back(name);
    const std::vector<std::string> kept =
        present ? std::vector<std::string>{"Security.Not", "kelpo.cfg"}
                : std::vector<std::string>{"KELPO.CFG", "SECURITY.NOT"};
    EXPECT_EQ(names, kept);
  }
}

// Where the files cannot be locked the run goes on without the locks, as it would on a
// file system that keeps none; a file it may not write is left to its save to refuse.
TEST(RunHoldTest, WhatCannotBeLockedIsEditedWithoutTheLock) {
  using testing_support::FaultyFileSystem;
  using testing_support::FileCall;
  struct Case {
    FileCall call;
    int error;
  };
  for (const Case c : {Case{FileCall::kFileLock, ENOLCK}, Case{FileCall::kFileLock, EOPNOTSUPP},
                       Case{FileCall::kFileLock, EINVAL}, Case{FileCall::kOpen, EACCES},
                       Case{FileCall::kOpen, EROFS}}) {
    SCOPED_TRACE(std::string(testing_support::fileCallName(c.call)) + " " + std::strerror(c.error));
    TempDirectory game;
    game.write("KELPO.CFG", kEightLines);
    FaultyFileSystem files;
    files.failOn(c.call, 1, c.error);
    GameDirectory directory(game.path(), files);
    holdGameFiles(directory, LockWait{});
    EXPECT_FALSE(directory.locks().holdsAny());
    EXPECT_EQ(refusalIn(game.path(), ""), std::nullopt);
  }
}

// Made by root in a directory of another account's, a game file is that account's, in
// the directory's group, from the first byte: made by the hold, by a load, by a save.
TEST(RunHoldTest, AFileRootMakesInAnotherAccountsDirectoryIsThatAccounts) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  constexpr uid_t kOther = 65534;
  constexpr gid_t kGroup = 65533;
  TempDirectory game;
  ASSERT_EQ(::chown(game.path().c_str(), kOther, kGroup), 0);
  GameDirectory directory(game.path());
  holdGameFiles(directory, LockWait{});
  LockoutList list;
  loadLockoutList(list, directory);
  fs::remove(game.path() / "SECURITY.NOT");
  list.slots[0] = "TWIT";
  saveLockoutList(list, directory);
  for (const char* name : {"KELPO.CFG", "SECURITY.NOT"}) {
    struct stat status {};
    ASSERT_EQ(::stat((game.path() / name).c_str(), &status), 0) << name;
    EXPECT_EQ(status.st_uid, kOther) << name;
    EXPECT_EQ(status.st_gid, kGroup) << name;
  }
  // In root's own directory a file stays root's.
  TempDirectory own;
  GameDirectory ownDirectory(own.path());
  holdGameFiles(ownDirectory, LockWait{});
  struct stat status {};
  ASSERT_EQ(::stat((own.path() / "KELPO.CFG").c_str(), &status), 0);
  EXPECT_EQ(status.st_uid, 0u);
}

}  // namespace
}  // namespace kelpo
