// Rewrites in place (a file whose hard links are kept): the new bytes go in one write,
// a shrinking file's with a Ctrl-Z after them, made durable before the cut, so that a
// kill between the two leaves a file that loads as the new one; and only the old bytes
// the write covers are read, so a huge old file costs no memory.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>

#include "storage/game_directory.h"
#include "storage/lockout_list.h"
#include "storage/settings.h"
#include "support/storage_fixtures.h"

namespace kelpo {
namespace {

namespace fs = std::filesystem;
using testing_support::OneRun;
using testing_support::TempDirectory;

// Counts what the save reads and how often it writes; can end the process at the cut.
class WatchedFileSystem : public PosixFileSystem {
 public:
  bool dieAtTheCut = false;
  std::size_t bytesRead = 0;
  int writes = 0;

  ssize_t read(int fd, void* buffer, size_t size) override {
    const ssize_t count = PosixFileSystem::read(fd, buffer, size);
    if (count > 0) bytesRead += static_cast<std::size_t>(count);
    return count;
  }
  ssize_t write(int fd, const void* buffer, size_t size) override {
    ++writes;
    return PosixFileSystem::write(fd, buffer, size);
  }
  int ftruncate(int fd, off_t length) override {
    if (dieAtTheCut) ::_exit(0);
    return PosixFileSystem::ftruncate(fd, length);
  }
};

LockoutList twoNames() {
  LockoutList list;
  list.slots[0] = "NEW";
  list.slots[1] = "TWIT";
  return list;
}

Settings shortSettings() {
  Settings settings;
  settings.sysopName = "Al";
  return settings;
}

struct Case {
  const char* name;
  const char* file;
  std::string old;
  std::function<void(GameDirectory&)> save;
  std::function<bool(GameDirectory&)> loadsAsNew;
};

const Case kCases[] = {
    {"SECURITY.NOT from five names to two", "SECURITY.NOT",
     "NEWUSER\r\nTWIT\r\nGUEST\r\nVISITOR\r\nLONG LEVEL NAME\r\n",
     [](GameDirectory& g) { saveLockoutList(twoNames(), g); },
     [](GameDirectory& g) {
       LockoutList list;
       loadLockoutList(list, g);
       return list == twoNames();
     }},
    {"KELPO.CFG to shorter names", "KELPO.CFG",
     "A Much Longer Sysop Name\r\nThe Tide Pool BBS\r\n4\r\n45\r\n65535\r\nN\r\nNONE\r\n250\r\n",
     [](GameDirectory& g) { saveSettings(shortSettings(), g); },
     [](GameDirectory& g) {
       Settings settings;
       loadSettings(settings, g);
       return settings == shortSettings();
     }},
};

// A second link, in a directory only the running user can write: the save goes in place.
void prepare(const TempDirectory& game, const Case& c) {
  game.write(c.file, c.old);
  fs::create_hard_link(game.path() / c.file, game.path() / "other-name");
}

TEST(SaveInPlaceTest, AKillBetweenTheWriteAndTheCutLeavesAFileThatLoadsAsTheNewOne) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TempDirectory game;
    prepare(game, c);
    const pid_t child = ::fork();
    if (child == 0) {
      WatchedFileSystem files;
      files.dieAtTheCut = true;
      c.save(OneRun(game.path(), files));
      ::_exit(1);  // no cut came
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the save made no cut";
    const std::string left = game.read(c.file);
    EXPECT_EQ(left.size(), c.old.size()) << "cut already";
    EXPECT_TRUE(c.loadsAsNew(OneRun(game.path())));
  }
}

TEST(SaveInPlaceTest, EachWayTheNewBytesGoInOneWriteAndTheFileEndsExact) {
  LockoutList fiveNames;
  fiveNames.slots = {"NEWUSER", "TWIT", "GUEST", "VISITOR", "LONG LEVEL NAME"};
  Settings longSettings;
  longSettings.sysopName = "A Much Longer Sysop Name";
  struct Way {
    const char* name;
    const char* file;
    std::string from;
    std::string to;
    std::function<void(GameDirectory&)> save;
  };
  const Way ways[] = {
      {"a list that shrinks", "SECURITY.NOT", lockoutFileBytes(fiveNames),
       lockoutFileBytes(twoNames()),
       [](GameDirectory& g) { saveLockoutList(twoNames(), g); }},
      {"a list that grows", "SECURITY.NOT", lockoutFileBytes(twoNames()),
       lockoutFileBytes(fiveNames), [&](GameDirectory& g) { saveLockoutList(fiveNames, g); }},
      {"settings that shrink", "KELPO.CFG", settingsFileBytes(longSettings),
       settingsFileBytes(shortSettings()),
       [](GameDirectory& g) { saveSettings(shortSettings(), g); }},
      {"settings that grow", "KELPO.CFG", settingsFileBytes(shortSettings()),
       settingsFileBytes(longSettings),
       [&](GameDirectory& g) { saveSettings(longSettings, g); }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    TempDirectory game;
    game.write(way.file, way.from);
    fs::create_hard_link(game.path() / way.file, game.path() / "other-name");
    WatchedFileSystem files;
    way.save(OneRun(game.path(), files));
    EXPECT_EQ(files.writes, 1);
    EXPECT_EQ(game.read(way.file), way.to);
    EXPECT_EQ(game.read("other-name"), way.to);
  }
}

// Eight lines and then a gigabyte of hole: the save reads no more than it writes.
TEST(SaveInPlaceTest, OnlyTheOldBytesTheWriteCoversAreRead) {
  TempDirectory game;
  game.write("KELPO.CFG", kCases[1].old);
  fs::resize_file(game.path() / "KELPO.CFG", std::uintmax_t{1} << 30);
  fs::create_hard_link(game.path() / "KELPO.CFG", game.path() / "other-name");
  WatchedFileSystem files;
  saveSettings(shortSettings(), OneRun(game.path(), files));
  const std::string bytes = game.read("KELPO.CFG");
  EXPECT_LE(files.bytesRead, bytes.size() + 1);
  EXPECT_TRUE(kCases[1].loadsAsNew(OneRun(game.path())));
  EXPECT_EQ(fs::file_size(game.path() / "KELPO.CFG"), bytes.size());
}

}  // namespace
}  // namespace kelpo
