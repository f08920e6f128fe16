// A game directory shared by accounts, as on a multi-user system: links planted by
// another account, files owned by others, a directory or a sticky bit that forbids a
// new file, hard links, and entries that are no file. Tests run as root; the other
// accounts are numbers nobody uses, their files made with chown, and a run as one of
// them is a forked child that takes its ids with setgroups, setgid and setuid.
#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "console/failure.h"
#include "support/hardening_support.h"
#include "storage/game_directory.h"
#include "storage/lockout_list.h"
#include "storage/settings.h"
#include "support/storage_fixtures.h"

namespace kelpo {
namespace {

namespace fs = std::filesystem;
using testing_support::failureOf;
using testing_support::TempDirectory;

constexpr uid_t kIntruder = 4242;  // plants links and owns files
constexpr uid_t kSysop = 4243;     // runs the program where it is not root
constexpr uid_t kOther = 4244;
constexpr gid_t kGames = 4250;

constexpr std::string_view kOldSettings =
    "Old Name\r\nThe Tide Pool\r\n4\r\n45\r\n65535\r\nN\r\nNONE\r\n250\r\n";

Settings editedSettings() {
  Settings settings;
  settings.sysopName = "Edited";
  return settings;
}

std::string editedBytes() {
  TempDirectory scratch;
  saveSettings(editedSettings(), GameDirectory(scratch.path()));
  return scratch.read("KELPO.CFG");
}

// The run's failure number (0 for none) in a child with the account's ids; -1 when the
// ids could not be taken.
int failureAs(uid_t user, gid_t group, const std::vector<gid_t>& groups,
              const std::function<void()>& run) {
  const pid_t child = ::fork();
  if (child == 0) {
    if (::setgroups(groups.size(), groups.data()) != 0 || ::setgid(group) != 0 ||
        ::setuid(user) != 0) {
      ::_exit(255);
    }
    ::_exit(failureOf(run));
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) == 255) return -1;
  return WEXITSTATUS(status);
}

void own(const fs::path& path, uid_t user, gid_t group) {
  ASSERT_EQ(::lchown(path.c_str(), user, group), 0) << path;
}

struct stat statusOf(const fs::path& path) {
  struct stat status {};
  ::lstat(path.c_str(), &status);
  return status;
}

class SharedDirectoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "making other accounts' files takes root";
  }
};

// Each way a game file is reached: a load (which may create it), a save, and, for the
// lock-out list, the removal an empty list makes.
struct Use {
  const char* name;
  const char* file;
  std::function<void(const GameDirectory&)> run;
};

const Use kUses[] = {
    {"settings loaded", "KELPO.CFG",
     [](const GameDirectory& g) {
       Settings settings;
       loadSettings(settings, g);
     }},
    {"settings saved", "KELPO.CFG", [](const GameDirectory& g) { saveSettings(Settings{}, g); }},
    {"list loaded", "SECURITY.NOT",
     [](const GameDirectory& g) {
       LockoutList list;
       loadLockoutList(list, g);
     }},
    {"list saved", "SECURITY.NOT",
     [](const GameDirectory& g) {
       LockoutList list;
       list.slots[0] = "NEWUSER";
       saveLockoutList(list, g);
     }},
    {"list emptied", "SECURITY.NOT",
     [](const GameDirectory& g) { saveLockoutList(LockoutList{}, g); }},
};

// Another account plants a link in a game directory it may write to, aimed at a file
// of root's (or at a file root would create); root runs the program.
TEST_F(SharedDirectoryTest, AnotherAccountsLinkIsRefusedBeforeAnythingIsTouched) {
  struct Plant {
    const char* name;
    std::function<void(const fs::path& game, const fs::path& victim, const char* file)> make;
  };
  const Plant plants[] = {
      {"a link to a file of root's",
       [](const fs::path& game, const fs::path& victim, const char* file) {
         fs::create_symlink(victim / "passwd", game / file);
         own(game / file, kIntruder, kIntruder);
       }},
      {"a link to a file not yet there",
       [](const fs::path& game, const fs::path& victim, const char* file) {
         fs::create_symlink(victim / "nologin", game / file);
         own(game / file, kIntruder, kIntruder);
       }},
      {"root's link to another account's link",
       [](const fs::path& game, const fs::path& victim, const char* file) {
         fs::create_symlink(victim / "passwd", game / "planted");
         own(game / "planted", kIntruder, kIntruder);
         fs::create_symlink("planted", game / file);
       }},
      {"the same link in lower case beside a plain file",
       [](const fs::path& game, const fs::path& victim, const char* file) {
         std::ofstream(game / file) << "NEWUSER\r\n";
         const std::string lower = fs::path(file).string() == "KELPO.CFG" ? "kelpo.cfg"
                                                                          : "security.not";
         fs::create_symlink(victim / "passwd", game / lower);
         own(game / lower, kIntruder, kIntruder);
       }},
  };
  for (const Plant& plant : plants) {
    for (const Use& use : kUses) {
      // A plain file of the name comes first in byte order and is the one a load
      // reads; only the removal of an empty list meets the other case.
      if (std::string_view(plant.name).starts_with("the same") &&
          std::string_view(use.name) != "list emptied") {
        continue;
      }
      SCOPED_TRACE(std::string(plant.name) + ", " + use.name);
      TempDirectory game;
      TempDirectory victim;
      victim.write("passwd", "root:x:0:0::/root:/bin/sh\n");
      fs::permissions(game.path(), fs::perms(0777));
      plant.make(game.path(), victim.path(), use.file);
      const auto gameBefore = game.snapshot();
      const auto victimBefore = victim.snapshot();

      EXPECT_EQ(failureOf([&] { use.run(GameDirectory(game.path())); }), kPathFileAccessError);
      EXPECT_EQ(game.snapshot(), gameBefore);
      EXPECT_EQ(victim.snapshot(), victimBefore);
    }
  }
}

// The whole run as root, answering 0 and Y without an edit: refused at the start, before
// the menu, so neither the target nor anything else comes into being.
TEST_F(SharedDirectoryTest, AnotherAccountsLinkEndsTheRunAtTheStart) {
  TempDirectory game;
  TempDirectory victim;
  fs::permissions(game.path(), fs::perms(01777));
  fs::create_symlink(victim.path() / "nologin", game.path() / "KELPO.CFG");
  own(game.path() / "KELPO.CFG", kIntruder, kIntruder);
  const auto before = game.entries();
  testing_support::PromptRecorder terminal;
  for (const char* line : {"0", "Y", "N", ""}) terminal.typeLine(line);
  const testing_support::RunOutcome outcome =
      testing_support::runConfiguratorIn(game.path(), posixFileSystem(), terminal);
  EXPECT_EQ(outcome.status, kExitFailure);
  EXPECT_TRUE(testing_support::showsFailureReport(outcome.end, "Path/File access error"));
  EXPECT_LE(terminal.prompts().size(), 1u) << "the menu was shown";
  EXPECT_EQ(game.entries(), before);
  EXPECT_TRUE(victim.names().empty());
}

// The sysop's own links and root's are followed as before, by a run as the sysop too.
TEST_F(SharedDirectoryTest, TheSysopsOwnLinksAndRootsAreFollowed) {
  for (const uid_t linkOwner : {kSysop, uid_t{0}}) {
    SCOPED_TRACE("link owned by " + std::to_string(linkOwner));
    TempDirectory game;
    own(game.path(), kSysop, kSysop);
    game.write("settings.dat", kOldSettings);
    own(game.path() / "settings.dat", kSysop, kSysop);
    fs::create_symlink("settings.dat", game.path() / "KELPO.CFG");
    own(game.path() / "KELPO.CFG", linkOwner, linkOwner);

    EXPECT_EQ(failureAs(kSysop, kSysop, {},
                        [&] {
                          const GameDirectory directory(game.path());
                          Settings settings;
                          loadSettings(settings, directory);
                          if (settings.sysopName != "Old Name") std::abort();
                          saveSettings(editedSettings(), directory);
                        }),
              0);
    EXPECT_TRUE(fs::is_symlink(game.path() / "KELPO.CFG"));
    EXPECT_EQ(game.read("settings.dat"), editedBytes());
    // A link to someone else's file the sysop can reach is no use to a save by the
    // sysop; refusing it is the same rule either way.
    own(game.path() / "KELPO.CFG", kIntruder, kIntruder);
    EXPECT_EQ(failureAs(kSysop, kSysop, {},
                        [&] { saveSettings(Settings{}, GameDirectory(game.path())); }),
              kPathFileAccessError);
    EXPECT_EQ(game.read("settings.dat"), editedBytes());
  }
}

TEST_F(SharedDirectoryTest, APipeADeviceAndADirectoryAreRefusedAlikeAndKept) {
  struct Entry {
    const char* name;
    std::function<int(const fs::path&)> make;
  };
  const Entry entries[] = {
      {"a pipe", [](const fs::path& p) { return ::mkfifo(p.c_str(), 0666); }},
      {"a device",
       [](const fs::path& p) { return ::mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 3)); }},
      {"a directory", [](const fs::path& p) { return ::mkdir(p.c_str(), 0777); }},
  };
  for (const Entry& entry : entries) {
    for (const Use& use : kUses) {
      SCOPED_TRACE(std::string(entry.name) + ", " + use.name);
      TempDirectory game;
      if (entry.make(game.path() / use.file) != 0) {
        GTEST_SKIP() << "no device node can be made here";
      }
      const auto before = game.entries();
      EXPECT_EQ(failureOf([&] { use.run(GameDirectory(game.path())); }), kPathFileAccessError);
      EXPECT_EQ(game.entries(), before);
    }
  }
}

// Where the save goes, for a sysop who is not root: through a new file when that file
// can carry the old one's owner or group, else in place.
TEST_F(SharedDirectoryTest, ASaveWorksWhereverTheFileItselfMayBeWritten) {
  struct Case {
    const char* name;
    uid_t directoryOwner;  // its group is games
    fs::perms directoryMode;
    uid_t fileOwner;
    gid_t fileGroup;
    fs::perms fileMode;
    std::vector<gid_t> sysopGroups;
    bool inPlace;
    uid_t ownerAfter;
  };
  const Case cases[] = {
      {"a directory the sysop may not write to",
       0,
       fs::perms(0755),
       kSysop,
       kSysop,
       fs::perms(0644),
       {},
       true,
       kSysop},
      {"a sticky directory, the file another account's in the sysop's group",
       0,
       fs::perms(01777),
       kOther,
       kGames,
       fs::perms(0666),
       {kGames},
       true,
       kOther},
      {"the file another account's, in a group the sysop is not in",
       0,
       fs::perms(0777),
       kOther,
       kOther,
       fs::perms(0666),
       {},
       true,
       kOther},
      {"root:games 0660, saved by a member of games",
       0,
       fs::perms(0775),
       0,
       kGames,
       fs::perms(0660),
       {kGames},
       false,
       kSysop},
      {"the sysop's own file",
       kSysop,
       fs::perms(0755),
       kSysop,
       kGames,
       fs::perms(0640),
       {kGames},
       false,
       kSysop},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDirectory game;
    const fs::path file = game.path() / "KELPO.CFG";
    game.write("KELPO.CFG", kOldSettings);
    own(file, c.fileOwner, c.fileGroup);
    fs::permissions(file, c.fileMode);
    own(game.path(), c.directoryOwner, kGames);
    fs::permissions(game.path(), c.directoryMode);
    const struct stat before = statusOf(file);

    EXPECT_EQ(failureAs(kSysop, kSysop, c.sysopGroups,
                        [&] { saveSettings(editedSettings(), GameDirectory(game.path())); }),
              0);
    const struct stat after = statusOf(file);
    EXPECT_EQ(game.read("KELPO.CFG"), editedBytes());
    EXPECT_EQ(after.st_ino == before.st_ino, c.inPlace);
    EXPECT_EQ(after.st_uid, c.ownerAfter);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(game.names(), std::set<std::string>{"KELPO.CFG"});
  }
}

TEST_F(SharedDirectoryTest, AFileWithHardLinksIsRewrittenInPlaceForEveryName) {
  TempDirectory game;
  own(game.path(), kSysop, kSysop);
  game.write("KELPO.CFG", kOldSettings);
  own(game.path() / "KELPO.CFG", kSysop, kSysop);
  fs::create_hard_link(game.path() / "KELPO.CFG", game.path() / "node2.cfg");
  EXPECT_EQ(failureAs(kSysop, kSysop, {},
                      [&] { saveSettings(editedSettings(), GameDirectory(game.path())); }),
            0);
  EXPECT_EQ(game.read("node2.cfg"), editedBytes());
  EXPECT_EQ(fs::hard_link_count(game.path() / "KELPO.CFG"), 2u);
}

// A link another account gave its file may lead anywhere: root leaves it and gives the
// game directory a file of its own, still the other account's.
TEST_F(SharedDirectoryTest, RootSplitsALinkedFileOfAnotherAccount) {
  TempDirectory game;
  TempDirectory elsewhere;
  game.write("KELPO.CFG", kOldSettings);
  own(game.path() / "KELPO.CFG", kIntruder, kIntruder);
  fs::create_hard_link(game.path() / "KELPO.CFG", elsewhere.path() / "linked");
  saveSettings(editedSettings(), GameDirectory(game.path()));
  EXPECT_EQ(game.read("KELPO.CFG"), editedBytes());
  EXPECT_EQ(elsewhere.read("linked"), kOldSettings);
  EXPECT_EQ(statusOf(game.path() / "KELPO.CFG").st_uid, kIntruder);
  EXPECT_EQ(fs::hard_link_count(game.path() / "KELPO.CFG"), 1u);
}

}  // namespace
}  // namespace kelpo
