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
#include <fcntl.h>
#include <csignal>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "console/failure.h"
#include "support/hardening_support.h"
#include "storage/game_directory.h"
#include "storage/lockout_list.h"
#include "storage/settings.h"
#include "support/file_attributes_support.h"
#include "support/storage_fixtures.h"

namespace kelpo {
namespace {

namespace fs = std::filesystem;
using testing_support::OneRun;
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
  saveSettings(editedSettings(), OneRun(scratch.path()));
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
  std::function<void(GameDirectory&)> run;
};

const Use kUses[] = {
    {"settings loaded", "KELPO.CFG",
     [](GameDirectory& g) {
       Settings settings;
       loadSettings(settings, g);
     }},
    {"settings saved", "KELPO.CFG", [](GameDirectory& g) { saveSettings(Settings{}, g); }},
    {"list loaded", "SECURITY.NOT",
     [](GameDirectory& g) {
       LockoutList list;
       loadLockoutList(list, g);
     }},
    {"list saved", "SECURITY.NOT",
     [](GameDirectory& g) {
       LockoutList list;
       list.slots[0] = "NEWUSER";
       saveLockoutList(list, g);
     }},
    {"list emptied", "SECURITY.NOT",
     [](GameDirectory& g) { saveLockoutList(LockoutList{}, g); }},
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

      EXPECT_EQ(failureOf([&] { use.run(OneRun(game.path())); }), kPathFileAccessError);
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
                          GameDirectory directory(game.path());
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
                        [&] { saveSettings(Settings{}, OneRun(game.path())); }),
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
      EXPECT_EQ(failureOf([&] { use.run(OneRun(game.path())); }), kPathFileAccessError);
      EXPECT_EQ(game.entries(), before);
    }
  }
}

// Where the save goes, for a sysop who is not root: through a new file when that file
// can carry the old one's owner and group, else in place.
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
      {"root:games 0660, saved by a member of games, who cannot give a new file to root",
       0,
       fs::perms(0775),
       0,
       kGames,
       fs::perms(0660),
       {kGames},
       true,
       0},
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
                        [&] { saveSettings(editedSettings(), OneRun(game.path())); }),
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

// A file with a second link: rewritten in place, every name seeing the new bytes, only
// in a directory no other account can write; elsewhere the game directory gets a file
// of its own and the other name keeps the old bytes.
TEST_F(SharedDirectoryTest, AHardLinkIsKeptOnlyWhereNoOtherAccountCanWriteTheDirectory) {
  struct group* games = ::getgrnam("games");  // the primary group of the account games
  struct Case {
    const char* name;
    std::function<bool(const fs::path& directory)> make;  // false: cannot here
    bool split;
  };
  const auto modeAndGroup = [](mode_t mode, gid_t group) {
    return [mode, group](const fs::path& directory) {
      own(directory, 0, group);
      fs::permissions(directory, fs::perms(mode));
      return true;
    };
  };
  const auto withAcl = [](std::vector<testing_support::AclEntry> entries) {
    return [entries](const fs::path& directory) {
      fs::permissions(directory, fs::perms(0755));
      return testing_support::setAccessAcl(directory, entries);
    };
  };
  using testing_support::AclTag;
  const Case cases[] = {
      {"root's 0700", modeAndGroup(0700, 0), false},
      {"root's 0755", modeAndGroup(0755, 0), false},
      {"root:root 0775, no other account in the group", modeAndGroup(0775, 0), false},
      {"everyone's, sticky", modeAndGroup(01777, 0), true},
      {"group-writable for a group nobody can read", modeAndGroup(0775, kGames), true},
      {"group-writable for the primary group of another account",
       games != nullptr
           ? modeAndGroup(0775, games->gr_gid)
           : std::function<bool(const fs::path&)>([](const fs::path&) { return false; }),
       true},
      {"another account's, 0755",
       [](const fs::path& directory) {
         own(directory, kIntruder, 0);
         fs::permissions(directory, fs::perms(0755));
         return true;
       },
       true},
      {"an ACL that lets another account write", withAcl({{AclTag::kUser, kIntruder, 7}}), true},
      {"an ACL whose mask takes that write away",
       withAcl({{AclTag::kUser, kIntruder, 7}, {AclTag::kMask, 0, 5}}), false},
      {"an ACL that lets a group nobody can read write", withAcl({{AclTag::kGroup, kGames, 7}}),
       true},
  };
  std::string skipped;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDirectory game;
    TempDirectory elsewhere;
    game.write("KELPO.CFG", kOldSettings);
    own(game.path() / "KELPO.CFG", kIntruder, kIntruder);
    fs::create_hard_link(game.path() / "KELPO.CFG", elsewhere.path() / "linked");
    if (!c.make(game.path())) {
      skipped += std::string(skipped.empty() ? "" : "; ") + c.name;
      continue;
    }
    GameDirectory directory(game.path());
    saveSettings(editedSettings(), directory);
    EXPECT_EQ(game.read("KELPO.CFG"), editedBytes());
    EXPECT_EQ(elsewhere.read("linked"), c.split ? std::string(kOldSettings) : editedBytes());
    EXPECT_EQ(fs::hard_link_count(game.path() / "KELPO.CFG"), c.split ? 1u : 2u);
    EXPECT_EQ(statusOf(game.path() / "KELPO.CFG").st_uid, kIntruder);
    ASSERT_EQ(directory.linkSplits().size(), c.split ? 1u : 0u);
    if (c.split) {
      EXPECT_EQ(directory.linkSplits()[0].name, "KELPO.CFG");
      EXPECT_EQ(directory.linkSplits()[0].links, 2u);
    }
  }
  // Only these cases could not be made here; the others have run.
  if (!skipped.empty()) GTEST_SKIP() << "no such group, or no ACL on this file system: " << skipped;
}

// An emptied lock-out list is a rewrite too: through root's own link to a list in a
// directory everyone may write, a hard link planted there in the list's place is
// split, not emptied; root's link stays.
TEST_F(SharedDirectoryTest, AnEmptiedListNeverEmptiesAPlantedHardLinksVictim) {
  TempDirectory game;
  TempDirectory shared;
  TempDirectory victim;
  fs::permissions(shared.path(), fs::perms(01777));
  victim.write("group", "wheel:x:10:root\n");
  fs::create_hard_link(victim.path() / "group", shared.path() / "levels");
  fs::create_symlink(shared.path() / "levels", game.path() / "SECURITY.NOT");
  EXPECT_EQ(failureOf([&] { saveLockoutList(LockoutList{}, OneRun(game.path())); }), 0);
  EXPECT_EQ(victim.read("group"), "wheel:x:10:root\n");
  EXPECT_EQ(shared.read("levels"), "");
  EXPECT_TRUE(fs::is_symlink(game.path() / "SECURITY.NOT"));
}

// Where the link may not be kept and a new file cannot be given the old owner, the
// save fails as a refused access, with nothing touched.
TEST_F(SharedDirectoryTest, ALinkThatCanNeitherBeKeptNorSplitIsRefused) {
  TempDirectory game;
  game.write("KELPO.CFG", kOldSettings);
  own(game.path() / "KELPO.CFG", kOther, kGames);
  fs::permissions(game.path() / "KELPO.CFG", fs::perms(0666));
  fs::create_hard_link(game.path() / "KELPO.CFG", game.path() / "planted");
  fs::permissions(game.path(), fs::perms(01777));
  const auto before = game.snapshot();
  EXPECT_EQ(failureAs(kSysop, kSysop, {},
                      [&] { saveSettings(editedSettings(), OneRun(game.path())); }),
            kPathFileAccessError);
  EXPECT_EQ(game.snapshot(), before);
}

// Owner, group and mode, set-id and sticky bits included, whichever way the save goes.
TEST_F(SharedDirectoryTest, OwnerGroupAndEveryModeBitAreKept) {
  struct Case {
    const char* name;
    uid_t owner;
    gid_t group;
    mode_t mode;
    uid_t saver;  // 0: root
    std::vector<gid_t> saverGroups;
    bool inPlace;
  };
  const Case cases[] = {
      {"root:games 02660 saved by root", 0, kGames, 02660, 0, {}, false},
      {"another account's 01644 saved by root", kOther, kOther, 01644, 0, {}, false},
      {"root:games 02660 saved by a member of games", 0, kGames, 02660, kSysop, {kGames}, true},
      {"the sysop's own sysop:games 02660", kSysop, kGames, 02660, kSysop, {kGames}, false},
      {"the sysop's own 04755", kSysop, kSysop, 04755, kSysop, {kGames}, false},
      {"the sysop's own 06775, in a directory the sysop may not write",
       kSysop,
       kSysop,
       06775,
       kSysop,
       {},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDirectory game;
    own(game.path(), 0, kGames);
    fs::permissions(game.path(), fs::perms(0775));
    const fs::path file = game.path() / "KELPO.CFG";
    game.write("KELPO.CFG", kOldSettings);
    own(file, c.owner, c.group);
    ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
    const struct stat before = statusOf(file);
    ASSERT_EQ(before.st_mode & 07777, c.mode);
    const auto save = [&] { saveSettings(editedSettings(), OneRun(game.path())); };
    EXPECT_EQ(c.saver == 0 ? failureOf(save) : failureAs(c.saver, c.saver, c.saverGroups, save), 0);
    const struct stat after = statusOf(file);
    EXPECT_EQ(game.read("KELPO.CFG"), editedBytes());
    EXPECT_EQ(after.st_ino == before.st_ino, c.inPlace);
    EXPECT_EQ(after.st_uid, c.owner);
    EXPECT_EQ(after.st_gid, c.group);
    EXPECT_EQ(after.st_mode & 07777, c.mode);
  }
}

// Every extended attribute, ACLs included, comes through a save through a new file
// exactly: none lost, and none the new file inherits from the directory's default ACL.
TEST_F(SharedDirectoryTest, ExtendedAttributesAndAclsAreKeptExactly) {
  using testing_support::AclTag;
  for (const uid_t saver : {uid_t{0}, kSysop}) {
    SCOPED_TRACE(saver == 0 ? "saved by root" : "saved by the sysop");
    TempDirectory game;
    own(game.path(), saver, saver);
    const fs::path file = game.path() / "KELPO.CFG";
    game.write("KELPO.CFG", kOldSettings);
    own(file, saver, saver);
    fs::permissions(file, fs::perms(0640));
    if (!testing_support::setAccessAcl(file, {{AclTag::kUser, 3000, 4}}) ||
        !testing_support::setAttributes(file, {{"user.kelpo.node", "1"}}) ||
        !testing_support::setAccessAcl(game.path(), {{AclTag::kUser, 3001, 7}},
                                       testing_support::kDefaultAcl)) {
      GTEST_SKIP() << "this file system takes no ACL or user attribute";
    }
    const auto attributes = testing_support::attributesOf(file);
    const struct stat before = statusOf(file);
    EXPECT_EQ(failureAs(saver, saver, {},
                        [&] { saveSettings(editedSettings(), OneRun(game.path())); }),
              0);
    EXPECT_EQ(game.read("KELPO.CFG"), editedBytes());
    EXPECT_NE(statusOf(file).st_ino, before.st_ino);
    EXPECT_EQ(testing_support::attributesOf(file), attributes);
    EXPECT_EQ(statusOf(file).st_mode, before.st_mode);
  }
}

// The kernel's protected-hardlinks rule set aside for the test, put back after it.
class HardlinksUnprotected {
 public:
  HardlinksUnprotected() {
    std::ifstream in(kSetting);
    in >> before_;
    if (!in) return;
    std::ofstream out(kSetting);
    out << "0\n";
    out.flush();
    set_ = static_cast<bool>(out);
  }
  ~HardlinksUnprotected() {
    if (set_) std::ofstream(kSetting) << before_ << "\n";
  }
  bool set() const { return set_; }

 private:
  static constexpr const char* kSetting = "/proc/sys/fs/protected_hardlinks";
  std::string before_;
  bool set_ = false;
};

// Another account, in a loop, keeps planting a hard link to a file of root's in place
// of the game file while root saves again and again: the victim never changes.
TEST_F(SharedDirectoryTest, AnAccountRacingToPlantHardLinksNeverReachesItsVictim) {
  HardlinksUnprotected unprotected;
  if (!unprotected.set()) GTEST_SKIP() << "fs.protected_hardlinks cannot be set here";
  TempDirectory game;
  TempDirectory victimDirectory;
  fs::permissions(victimDirectory.path(), fs::perms(0755));
  const std::string victimBytes = "important,root,data,1,2,3,4,5\n";
  victimDirectory.write("victim", victimBytes);
  fs::permissions(game.path(), fs::perms(0777));
  const fs::path planted = game.path() / "KELPO.CFG";
  const fs::path victim = victimDirectory.path() / "victim";
  const pid_t attacker = ::fork();
  if (attacker == 0) {
    if (::setgid(kIntruder) != 0 || ::setuid(kIntruder) != 0) ::_exit(1);
    for (;;) {
      ::unlink(planted.c_str());
      std::ignore = ::link(victim.c_str(), planted.c_str());
    }
  }
  int failures = 0;
  int splits = 0;
  for (int run = 0; run < 300; ++run) {
    GameDirectory directory(game.path());
    failures += failureOf([&] { saveSettings(editedSettings(), directory); }) != 0;
    splits += static_cast<int>(directory.linkSplits().size());
  }
  ::kill(attacker, SIGKILL);
  ::waitpid(attacker, nullptr, 0);
  EXPECT_EQ(victimDirectory.read("victim"), victimBytes);
  std::cout << "of 300 saves, " << splits << " split a planted link and " << failures
            << " failed, meeting a link swapped in between their steps\n";
}

// Another account, in a loop, tries to open every entry of the directory for writing
// while root saves again and again, under umask 000: the temporary file is never
// open to it, so the saved file holds the saved bytes.
TEST_F(SharedDirectoryTest, AnAccountRacingToOpenTheTemporaryFileNeverGetsIt) {
  TempDirectory game;
  fs::permissions(game.path(), fs::perms(01777));
  game.write("KELPO.CFG", kOldSettings);
  fs::permissions(game.path() / "KELPO.CFG", fs::perms(0644));
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  const pid_t attacker = ::fork();
  if (attacker == 0) {
    ::close(pipeEnds[0]);
    if (::setgid(kIntruder) != 0 || ::setuid(kIntruder) != 0) ::_exit(1);
    for (;;) {
      std::error_code ignored;
      for (const auto& entry : fs::directory_iterator(game.path(), ignored)) {
        const int fd = ::open(entry.path().c_str(), O_WRONLY | O_NONBLOCK);
        if (fd < 0) continue;
        std::ignore = ::write(fd, "EVIL", 4);
        std::ignore = ::write(pipeEnds[1], "!", 1);
        ::close(fd);
      }
    }
  }
  ::close(pipeEnds[1]);
  const mode_t mask = ::umask(0);
  for (int run = 0; run < 300; ++run) {
    ASSERT_EQ(failureOf([&] { saveSettings(editedSettings(), OneRun(game.path())); }), 0);
  }
  ::umask(mask);
  ::kill(attacker, SIGKILL);
  ::waitpid(attacker, nullptr, 0);
  char opened = 0;
  ::fcntl(pipeEnds[0], F_SETFL, O_NONBLOCK);
  EXPECT_LE(::read(pipeEnds[0], &opened, 1), 0) << "the other account opened a file to write";
  ::close(pipeEnds[0]);
  EXPECT_EQ(game.read("KELPO.CFG"), editedBytes());
  EXPECT_EQ(statusOf(game.path() / "KELPO.CFG").st_mode & 07777, 0644u);
}

}  // namespace
}  // namespace kelpo
