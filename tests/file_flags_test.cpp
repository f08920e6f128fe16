// The flags chattr sets on a game file, through a save that replaces the file by a new
// one: carried, on the new file before its first byte; where one cannot be carried, the
// save rewrites the file in place, so the old file keeps them all.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "storage/settings.h"
#include "support/storage_fixtures.h"

namespace kelpo {
namespace {

namespace fs = std::filesystem;
using testing_support::FaultyFileSystem;
using testing_support::FileCall;
using testing_support::OneRun;
using testing_support::TempDirectory;

constexpr char kOldSettings[] = "Old\r\nQuorvane\r\n3\r\n30\r\n0\r\nY\r\nNONE\r\n100\r\n";

ino_t inodeOf(const fs::path& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

// The file's flags, -1 where its file system has none.
int flagsOf(const fs::path& path) {
  const int fd = open(path.c_str(), O_RDONLY);
  int flags = 0;
  const int result = ioctl(fd, FS_IOC_GETFLAGS, &flags);
  close(fd);
  return result == 0 ? flags : -1;
}

bool addFlags(const fs::path& path, int added) {
  const int fd = open(path.c_str(), O_RDONLY);
  int flags = 0;
  const bool set = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
                   (flags |= added, ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
  close(fd);
  return set;
}

// A game file with no access times and no dump (and synchronous writes where the file
// system keeps that too): the flags given, or 0 where the file system takes none.
int flaggedGameFile(const TempDirectory& game) {
  game.write("KELPO.CFG", kOldSettings);
  for (const int flags :
       {FS_NOATIME_FL | FS_NODUMP_FL | FS_SYNC_FL, FS_NOATIME_FL | FS_NODUMP_FL}) {
    if (addFlags(game.path() / "KELPO.CFG", flags)) return flags;
  }
  return 0;
}

Settings newSettings() {
  Settings settings;
  settings.turnsPerUser = 9;
  return settings;
}

TEST(FileFlagsTest, ANewFileCarriesThemFromBeforeItsFirstByte) {
  TempDirectory game;
  const int flags = flaggedGameFile(game);
  if (flags == 0) GTEST_SKIP() << "the temporary directory's file system takes no chattr flags";
  const ino_t before = inodeOf(game.path() / "KELPO.CFG");
  FaultyFileSystem files;
  saveSettings(newSettings(), OneRun(game.path(), files));

  EXPECT_NE(inodeOf(game.path() / "KELPO.CFG"), before) << "the save went in place";
  EXPECT_EQ(flagsOf(game.path() / "KELPO.CFG") & flags, flags);
  const auto& log = files.log();
  const auto set = std::find(log.begin(), log.end(), FileCall::kSetFlags);
  EXPECT_LT(set - log.begin(), std::find(log.begin(), log.end(), FileCall::kWrite) - log.begin());
}

// A flag the user may not set, a file system that does not keep one, or one that drops it
// without a word: the file is rewritten in place and keeps every flag.
class IgnoredFlags : public FaultyFileSystem {
 public:
  int setFileFlags(int, int) override { return 0; }
};

TEST(FileFlagsTest, WhereOneCannotBeCarriedTheSaveGoesInPlace) {
  struct Way {
    const char* name;
    int error;  // of the set; 0: the set is ignored
  };
  for (const Way way : {Way{"not permitted", EPERM}, Way{"not kept", EOPNOTSUPP},
                        Way{"no flags there", ENOTTY}, Way{"dropped", 0}}) {
    SCOPED_TRACE(way.name);
    TempDirectory game;
    const int flags = flaggedGameFile(game);
    if (flags == 0) GTEST_SKIP() << "the temporary directory's file system takes no chattr flags";
    const ino_t before = inodeOf(game.path() / "KELPO.CFG");
    IgnoredFlags ignoring;
    FaultyFileSystem failing;
    failing.failOn(FileCall::kSetFlags, 1, way.error);
    FileSystem& files = way.error == 0 ? static_cast<FileSystem&>(ignoring) : failing;
    saveSettings(newSettings(), OneRun(game.path(), files));

    EXPECT_EQ(inodeOf(game.path() / "KELPO.CFG"), before);
    EXPECT_EQ(flagsOf(game.path() / "KELPO.CFG") & flags, flags);
    EXPECT_EQ(game.read("KELPO.CFG"), settingsFileBytes(newSettings()));
    EXPECT_EQ(game.snapshot().size(), 1u) << "a temporary was left";
  }
}

}  // namespace
}  // namespace kelpo
