// Every file call of every load and save made to fail in turn: the failure is the one
// its errno stands for, no temporary file is ever left, and a file is never half
// written: replaced through a new file, it holds its old bytes until the rename and its
// new bytes after it; rewritten in place, it holds its old bytes again after a failure.
// A call cut short by a signal is made again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <iterator>

#include "console/failure.h"
#include "storage/game_directory.h"
#include "storage/lockout_list.h"
#include "storage/settings.h"
#include "support/file_attributes_support.h"
#include "support/storage_fixtures.h"

namespace kelpo {
namespace {

namespace fs = std::filesystem;
using testing_support::OneRun;
using testing_support::FaultyFileSystem;
using testing_support::FileCall;
using testing_support::fileCallName;
using testing_support::TempDirectory;

constexpr std::string_view kOldSettings = "Old\r\nQuorvane\r\n3\r\n30\r\n0\r\nY\r\nNONE\r\n100\r\n";

Settings newSettings() {
  Settings settings;
  settings.sysopName = "Ost, Tamsel";
  settings.turnsPerUser = 9;
  return settings;
}

LockoutList newList() {
  LockoutList list;
  list.slots = {"NEW", "TWIT", "GUEST", "", ""};
  return list;
}

enum class Kind { kReplace, kDelete, kLoad };

// An ACL entry for another account and a user attribute, where the file system takes
// them; without them the scenarios that use this are plain saves.
void giveAclAndAttribute(const fs::path& file) {
  if (!testing_support::setAttributes(file, {{"user.kelpo", "node 1"}}) ||
      !testing_support::setAccessAcl(file, {{testing_support::AclTag::kUser, 3000, 4}})) {
    static bool told = false;
    if (!told) std::cout << "no ACL or user attribute on this file system: plain saves\n";
    told = true;
  }
}

struct Scenario {
  std::string_view name;
  Kind kind;
  std::function<void(const TempDirectory&)> prepare;
  std::function<void(GameDirectory&)> run;
};

const Scenario kScenarios[] = {
    {"settings saved over a file", Kind::kReplace,
     [](const TempDirectory& d) { d.write("KELPO.CFG", kOldSettings); },
     [](GameDirectory& g) { saveSettings(newSettings(), g); }},
    {"settings saved as a new file", Kind::kReplace, [](const TempDirectory&) {},
     [](GameDirectory& g) { saveSettings(newSettings(), g); }},
    {"settings saved through a symlink", Kind::kReplace,
     [](const TempDirectory& d) {
       fs::create_directory(d.path() / "real");
       d.write("real/settings", kOldSettings);
       fs::permissions(d.path() / "real/settings", fs::perms(0640));
       fs::create_symlink("real/settings", d.path() / "kelpo.cfg");
     },
     [](GameDirectory& g) { saveSettings(newSettings(), g); }},
    {"settings loaded", Kind::kLoad,
     [](const TempDirectory& d) { d.write("KELPO.CFG", kOldSettings); },
     [](GameDirectory& g) {
       Settings settings;
       loadSettings(settings, g);
     }},
    {"settings file created by a load", Kind::kLoad, [](const TempDirectory&) {},
     [](GameDirectory& g) {
       Settings settings;
       loadSettings(settings, g);
     }},
    {"settings rewritten in place, the file having a second link", Kind::kReplace,
     [](const TempDirectory& d) {
       d.write("KELPO.CFG", kOldSettings);
       fs::create_hard_link(d.path() / "KELPO.CFG", d.path() / "backup.cfg");
     },
     [](GameDirectory& g) { saveSettings(newSettings(), g); }},
    {"lock-out list rewritten in place and shortened", Kind::kReplace,
     [](const TempDirectory& d) {
       d.write("SECURITY.NOT", "NEWUSER\r\nTWIT\r\nGUEST\r\nVISITOR\r\nLONG LEVEL NAME\r\n");
       fs::create_hard_link(d.path() / "SECURITY.NOT", d.path() / "levels.txt");
     },
     [](GameDirectory& g) { saveLockoutList(newList(), g); }},
    {"settings saved over a file with an ACL and a user attribute", Kind::kReplace,
     [](const TempDirectory& d) {
       d.write("KELPO.CFG", kOldSettings);
       giveAclAndAttribute(d.path() / "KELPO.CFG");
     },
     [](GameDirectory& g) { saveSettings(newSettings(), g); }},
    {"settings split from a second link in a directory everyone may write", Kind::kReplace,
     [](const TempDirectory& d) {
       fs::permissions(d.path(), fs::perms(01777));
       d.write("KELPO.CFG", kOldSettings);
       giveAclAndAttribute(d.path() / "KELPO.CFG");
       fs::create_hard_link(d.path() / "KELPO.CFG", d.path() / "planted");
     },
     [](GameDirectory& g) { saveSettings(newSettings(), g); }},
    {"lock-out list saved over a file", Kind::kReplace,
     [](const TempDirectory& d) { d.write("SECURITY.NOT", "OLD\r\n"); },
     [](GameDirectory& g) { saveLockoutList(newList(), g); }},
    {"lock-out file deleted", Kind::kDelete,
     [](const TempDirectory& d) { d.write("SECURITY.NOT", "OLD\r\n"); },
     [](GameDirectory& g) { saveLockoutList(LockoutList{}, g); }},
    {"lock-out list loaded", Kind::kLoad,
     [](const TempDirectory& d) { d.write("security.not", "A\r\nB\r\nC\r\n"); },
     [](GameDirectory& g) {
       LockoutList list;
       loadLockoutList(list, g);
     }},
};

constexpr FileCall kCalls[] = {
    FileCall::kOpen,      FileCall::kRead,     FileCall::kWrite,     FileCall::kFsync,
    FileCall::kFstat,     FileCall::kFchmod,   FileCall::kClose,     FileCall::kLstat,
    FileCall::kReadlink,  FileCall::kRename,   FileCall::kUnlink,    FileCall::kList,
    FileCall::kFchown,    FileCall::kLseek,    FileCall::kFtruncate, FileCall::kFlock,
    FileCall::kListXattr, FileCall::kGetXattr, FileCall::kSetXattr,  FileCall::kRemoveXattr,
};

const std::pair<int, int> kErrors[] = {
    {ENOSPC, kDiskFull},
    {EIO, kDeviceIoError},
    {EACCES, kPathFileAccessError},
    {EROFS, kPermissionDenied},
};

using Snapshot = std::map<std::string, std::string>;

// The log has a cut of the file before its nth flush.
bool cutBefore(const std::vector<FileCall>& log, int nth) {
  bool cut = false;
  for (const FileCall call : log) {
    if (call == FileCall::kFtruncate) cut = true;
    if (call == FileCall::kFsync && --nth == 0) return cut;
  }
  return false;
}

Snapshot outcomeWithoutFaults(const Scenario& scenario) {
  TempDirectory directory;
  scenario.prepare(directory);
  scenario.run(OneRun(directory.path()));
  return directory.snapshot();
}

TEST(FileFaultsTest, EveryFailedCallLeavesTheOldFileOrTheWholeNewOne) {
  for (const Scenario& scenario : kScenarios) {
    const Snapshot after = outcomeWithoutFaults(scenario);
    for (const FileCall call : kCalls) {
      for (const auto& [error, number] : kErrors) {
        for (int nth = 1;; ++nth) {
          TempDirectory directory;
          scenario.prepare(directory);
          const Snapshot before = directory.snapshot();
          FaultyFileSystem files;
          files.limitTransfers(5);  // many short reads and writes, each one able to fail
          files.failOn(call, nth, error);
          int failure = 0;
          try {
            scenario.run(OneRun(directory.path(), files));
          } catch (const RuntimeFailure& thrown) {
            failure = thrown.number();
          }
          if (!files.fired()) break;

          const std::string where = std::string(scenario.name) + ", " + fileCallName(call) + " #" +
                                    std::to_string(nth) + " failing with " + std::strerror(error);
          const Snapshot now = directory.snapshot();
          // Only a rewrite in place seeks.
          const bool inPlace = std::ranges::count(files.log(), FileCall::kLseek) > 0;
          if (files.renamed()) {
            // Past the rename only flushing the directory is left: the new file stands.
            EXPECT_EQ(now, after) << where;
          } else if (scenario.kind == Kind::kReplace && failure != 0) {
            // A failed rewrite in place has put the old bytes back.
            EXPECT_EQ(now, before) << where;
          } else {
            EXPECT_TRUE(now == before || now == after) << where;
          }
          if (failure != 0) {
            EXPECT_EQ(failure, number) << where;
          } else {
            // The only faults passed over: a directory that could not be flushed after
            // the rename, the close of a file that was only read, and a new file's own
            // trouble (no room for a second copy, a directory that refuses it, an owner
            // or attribute it may not be given), after which the file is rewritten in
            // place, and the close of a file rewritten in place and flushed, or the
            // flush after a shrinking file is cut (cut or not, it loads as the new one).
            const bool afterTheCut = call == FileCall::kFsync && cutBefore(files.log(), nth);
            EXPECT_TRUE(
                scenario.kind == Kind::kLoad
                    ? call == FileCall::kClose
                    : files.renamed() ||
                          (inPlace && (error != EIO || call == FileCall::kClose || afterTheCut)))
                << where << ": a failure went unreported";
            EXPECT_EQ(now, after) << where;
          }
        }
      }
    }
  }
}

// A signal that comes during a call cuts it short with EINTR: the call is made again,
// and the load or save ends as if nothing had come.
TEST(FileFaultsTest, EveryInterruptedCallIsMadeAgain) {
  for (const Scenario& scenario : kScenarios) {
    const Snapshot after = outcomeWithoutFaults(scenario);
    for (const FileCall call :
         {FileCall::kOpen, FileCall::kRead, FileCall::kWrite, FileCall::kFsync, FileCall::kClose}) {
      for (int nth = 1;; ++nth) {
        TempDirectory directory;
        scenario.prepare(directory);
        FaultyFileSystem files;
        files.limitTransfers(5);
        files.failOn(call, nth, EINTR);
        const std::string where = std::string(scenario.name) + ", " + fileCallName(call) + " #" +
                                  std::to_string(nth) + " interrupted";
        EXPECT_NO_THROW(scenario.run(OneRun(directory.path(), files))) << where;
        if (!files.fired()) break;
        EXPECT_EQ(directory.snapshot(), after) << where;
      }
    }
  }
}

TEST(FileFaultsTest, TheNewFileIsOnDiskBeforeTheRenameAndTheRenameAfterIt) {
  TempDirectory directory;
  directory.write("KELPO.CFG", kOldSettings);
  FaultyFileSystem files;
  saveSettings(newSettings(), OneRun(directory.path(), files));
  std::vector<FileCall> flushesAndRenames;
  std::ranges::copy_if(files.log(), std::back_inserter(flushesAndRenames), [](FileCall call) {
    return call == FileCall::kFsync || call == FileCall::kRename || call == FileCall::kWrite;
  });
  EXPECT_EQ(flushesAndRenames, (std::vector<FileCall>{FileCall::kWrite, FileCall::kFsync,
                                                      FileCall::kRename, FileCall::kFsync}));
}

TEST(FileFaultsTest, ShortReadsAndWritesStillMoveEveryByte) {
  TempDirectory directory;
  FaultyFileSystem files;
  files.limitTransfers(1);
  GameDirectory game(directory.path(), files);
  saveSettings(newSettings(), game);
  Settings loaded;
  loadSettings(loaded, game);
  EXPECT_EQ(loaded, newSettings());
  EXPECT_EQ(directory.names(), std::set<std::string>{"KELPO.CFG"});
}

}  // namespace
}  // namespace kelpo
