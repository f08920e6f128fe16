// Game files and directories a machine can hand the program: entries that are no file,
// a huge or garbage KELPO.CFG, files and a directory that may not be read or written,
// a terminal that hangs up mid-edit, and a process killed while it saves. Each run ends
// with a clear report or a normal end, in bounded memory, with nothing half written.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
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
using testing_support::OneRun;
using testing_support::PromptRecorder;
using testing_support::runConfiguratorIn;
using testing_support::RunOutcome;
using testing_support::showsFailureReport;
using testing_support::TempDirectory;

constexpr std::string_view kGoodSettings =
    "Old Name\r\nThe Tide Pool\r\n4\r\n45\r\n65535\r\nN\r\nNONE\r\n250\r\n";
constexpr std::string_view kDefaultSettings =
    "Tamsel\r\nQuorvane\r\n3\r\n30\r\n0\r\nY\r\nNONE\r\n100\r\n";
const std::vector<std::string> kSaveAndEnd = {"0", "Y", "N"};

TEST(HostileFilesTest, AnEntryThatIsNoFileEndsTheRunAtTheStartAndIsLeftAlone) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
    std::string_view report;
  };
  const Case cases[] = {
      {"a directory", [](const fs::path& d) { fs::create_directory(d / "KELPO.CFG"); },
       "Path/File access error"},
      {"a link into a missing folder",
       [](const fs::path& d) { fs::create_symlink("gone/KELPO.CFG", d / "KELPO.CFG"); },
       "File not found"},
      {"a loop of links",
       [](const fs::path& d) {
         fs::create_symlink("other", d / "KELPO.CFG");
         fs::create_symlink("KELPO.CFG", d / "other");
       },
       "Path not found"},
      {"a pipe nobody reads", [](const fs::path& d) { ::mkfifo((d / "KELPO.CFG").c_str(), 0644); },
       "Path/File access error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDirectory game;
    c.make(game.path());
    const auto before = game.entries();
    const RunOutcome outcome = runConfiguratorIn(game.path(), posixFileSystem(), kSaveAndEnd);
    EXPECT_EQ(outcome.status, kExitFailure);
    EXPECT_TRUE(showsFailureReport(outcome.end, c.report));
    EXPECT_EQ(game.entries(), before);
  }
}

// A device node where a game file should be: read without end (/dev/zero), or replaced
// by a plain file at the save (/dev/null), before the program refused anything but a
// file.
TEST(HostileFilesTest, ADeviceWhereAGameFileShouldBeIsRefusedAndKept) {
  struct Case {
    const char* name;
    const char* file;
    unsigned minor;  // of the memory devices: 3 null, 5 zero
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"KELPO.CFG a null device", "KELPO.CFG", 3, kSaveAndEnd},
      {"SECURITY.NOT a zero device", "SECURITY.NOT", 5, {"0", "Y", "Y", "0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDirectory game;
    if (::mknod((game.path() / c.file).c_str(), S_IFCHR | 0666, makedev(1, c.minor)) != 0) {
      GTEST_SKIP() << "no device node can be made here (it takes root, outside a container)";
    }
    const testing_support::ChildRun outcome =
        testing_support::runConfiguratorInChild(game.path(), c.lines, 120);
    ASSERT_EQ(outcome.signal, 0) << "the run did not end";
    EXPECT_EQ(outcome.status, kExitFailure);
    EXPECT_TRUE(showsFailureReport(outcome.rows, "Path/File access error"));
    EXPECT_TRUE(fs::is_character_file(fs::symlink_status(game.path() / c.file)));

    // A save meeting one (put there after the start) leaves it too.
    int failure = 0;
    try {
      LockoutList names;
      names.slots[0] = "NEWUSER";
      saveSettings(Settings{}, OneRun(game.path()));
      saveLockoutList(names, OneRun(game.path()));
    } catch (const RuntimeFailure& thrown) {
      failure = thrown.number();
    }
    EXPECT_EQ(failure, kPathFileAccessError);
    EXPECT_TRUE(fs::is_character_file(fs::symlink_status(game.path() / c.file)));
  }
}

TEST(HostileFilesTest, ALinkToAFileNotYetThereGetsTheFileCreatedBehindIt) {
  TempDirectory game;
  fs::create_symlink("real.cfg", game.path() / "kelpo.cfg");
  const RunOutcome outcome = runConfiguratorIn(game.path(), posixFileSystem(), kSaveAndEnd);
  EXPECT_EQ(outcome.status, kExitSuccess);
  EXPECT_EQ(game.entries(),
            (std::map<std::string, std::string>{{"kelpo.cfg", "link to real.cfg"},
                                                {"real.cfg", std::string(kDefaultSettings)}}));
}

// Sparse, so the disk holds next to nothing; the reader takes the bytes a block at a
// time and drops the NUL bytes of the holes, so memory stays small however far it reads.
TEST(HostileFilesTest, AHugeFileIsReadOnlyAsFarAsItsFieldsReachInBoundedMemory) {
  constexpr off_t kHole = 384 << 20;
  constexpr long kMemoryBoundKb = 64 << 10;
  struct Case {
    const char* name;
    std::string_view head;  // before the hole
    std::string_view tail;  // after it
    int status;
    std::string_view report;
  };
  const Case cases[] = {
      {"eight lines, then the hole", kGoodSettings, "", kExitSuccess, ""},
      {"the hole first, so the first field runs through it", "", "X\r\n", kExitFailure,
       "Input past end of file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDirectory game;
    {
      std::ofstream file(game.path() / "KELPO.CFG", std::ios::binary);
      file << c.head;
    }
    fs::resize_file(game.path() / "KELPO.CFG", c.head.size() + kHole);
    {
      std::ofstream file(game.path() / "KELPO.CFG", std::ios::binary | std::ios::app);
      file << c.tail;
    }
    const auto size = fs::file_size(game.path() / "KELPO.CFG");

    const testing_support::ChildRun outcome =
        testing_support::runConfiguratorInChild(game.path(), kSaveAndEnd, 600);
    ASSERT_EQ(outcome.signal, 0) << "the run did not end";
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_LT(outcome.memoryGrowthKb, kMemoryBoundKb);
    if (c.status == kExitFailure) {
      EXPECT_TRUE(showsFailureReport(outcome.rows, c.report));
      EXPECT_EQ(fs::file_size(game.path() / "KELPO.CFG"), size);
    } else {
      // What lay after the eighth line is not part of the settings.
      EXPECT_EQ(game.entries(),
                (std::map<std::string, std::string>{{"KELPO.CFG", std::string(kGoodSettings)}}));
    }
  }
}

TEST(HostileFilesTest, RandomBytesEndInAFileFailureOrANormalRunAndAreKeptOnAFailure) {
  const std::string_view fileFailures[] = {"Input past end of file", "Overflow", "Type mismatch",
                                           "Out of string space"};
  for (unsigned seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    // Some files of any bytes, some of text-like bytes with line ends, where fields
    // are short enough to be read as settings.
    const bool textLike = seed % 2 == 0;
    std::string bytes(seed % 3 == 0 ? 65536 : 600, '\0');
    for (char& byte : bytes) {
      const unsigned value = random();
      byte = static_cast<char>(textLike ? " 0123456789-.,\"\r\n&HE%!#Aaz\x1A\t"[value % 27]
                                        : static_cast<char>(value));
    }
    TempDirectory game;
    game.write("KELPO.CFG", bytes);
    const RunOutcome outcome = runConfiguratorIn(game.path(), posixFileSystem(), kSaveAndEnd);
    if (outcome.status == kExitFailure) {
      EXPECT_TRUE(std::ranges::any_of(fileFailures, [&](std::string_view text) {
        return showsFailureReport(outcome.end, text);
      })) << testing_support::textPicture(outcome.end);
      EXPECT_EQ(game.read("KELPO.CFG"), bytes);
    } else {
      EXPECT_EQ(outcome.status, kExitSuccess);
      Settings reloaded;
      loadSettings(reloaded, OneRun(game.path()));
    }
    EXPECT_EQ(game.names(), std::set<std::string>{"KELPO.CFG"});
  }
}

// The file calls as the permission bits rule them for their owner when the owner is not
// root: tests run as root, for whom the bits stop nothing, still meet a refusing system.
class OwnerPermissions : public PosixFileSystem {
 public:
  int open(const std::string& path, int flags, mode_t mode) override {
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0) {
      const int access = flags & O_ACCMODE;
      if ((access != O_WRONLY && !(status.st_mode & S_IRUSR)) ||
          (access != O_RDONLY && !(status.st_mode & S_IWUSR))) {
        return refuse();
      }
    } else if ((flags & O_CREAT) != 0 && !writableDirectory(path)) {
      return refuse();
    }
    return PosixFileSystem::open(path, flags, mode);
  }
  int rename(const std::string& from, const std::string& to) override {
    if (!writableDirectory(from) || !writableDirectory(to)) return refuse();
    return PosixFileSystem::rename(from, to);
  }
  int unlink(const std::string& path) override {
    if (!writableDirectory(path)) return refuse();
    return PosixFileSystem::unlink(path);
  }

 private:
  static int refuse() {
    errno = EACCES;
    return -1;
  }
  static bool writableDirectory(const std::string& path) {
    struct stat status {};
    const fs::path parent = fs::path(path).parent_path();
    return ::stat(parent.empty() ? "." : parent.c_str(), &status) == 0 &&
           (status.st_mode & S_IWUSR) != 0;
  }
};

struct PermissionCase {
  const char* name;
  std::map<std::string, fs::perms> modes;  // "." is the game directory
  std::vector<std::string> lines;
  std::string_view settingsAfter;  // SECURITY.NOT is kept in every case
  bool menuShown;                  // the failure came after the menu
  int status = kExitFailure;       // with the report "Path/File access error"
};

// Each run changes the turns to 9 before it saves.
constexpr std::string_view kNineTurns =
    "Old Name\r\nThe Tide Pool\r\n9\r\n45\r\n65535\r\nN\r\nNONE\r\n250\r\n";
const std::vector<std::string> kEditAndSave = {"3", "9", "0", "Y", "N"};

const PermissionCase kPermissionCases[] = {
    {"KELPO.CFG may be neither read nor written",
     {{"KELPO.CFG", fs::perms(0)}},
     kEditAndSave,
     kGoodSettings,
     false},
    {"KELPO.CFG may only be written",
     {{"KELPO.CFG", fs::perms(0200)}},
     kEditAndSave,
     kGoodSettings,
     false},
    {"KELPO.CFG may only be read",
     {{"KELPO.CFG", fs::perms(0444)}},
     kEditAndSave,
     kGoodSettings,
     false},
    {"the game directory may only be read, so KELPO.CFG is rewritten in place",
     {{".", fs::perms(0555)}},
     kEditAndSave,
     kNineTurns,
     true,
     kExitSuccess},
    {"the game directory may only be read, so an emptied list cannot go",
     {{".", fs::perms(0555)}},
     {"3", "9", "0", "Y", "Y", "1", "", "0"},
     kNineTurns,
     true},
    {"SECURITY.NOT may only be read",
     {{"SECURITY.NOT", fs::perms(0444)}},
     {"3", "9", "0", "Y", "Y", "0"},
     kNineTurns,
     true},
};

void checkPermissionCase(const PermissionCase& c, FileSystem& files) {
  SCOPED_TRACE(c.name);
  TempDirectory game;
  game.write("KELPO.CFG", kGoodSettings);
  game.write("SECURITY.NOT", "GUEST\r\n");
  for (const auto& [name, mode] : c.modes) fs::permissions(game.path() / name, mode);
  PromptRecorder terminal;
  for (const std::string& line : c.lines) terminal.typeLine(line);
  terminal.enter();
  const RunOutcome outcome = runConfiguratorIn(game.path(), files, terminal);
  for (const auto& [name, mode] : c.modes) fs::permissions(game.path() / name, fs::perms(0755));

  EXPECT_EQ(outcome.status, c.status);
  if (c.status == kExitFailure) {
    EXPECT_TRUE(showsFailureReport(outcome.end, "Path/File access error"));
  }
  EXPECT_EQ(terminal.prompts().size() > 1, c.menuShown);
  EXPECT_EQ(game.entries(),
            (std::map<std::string, std::string>{{"KELPO.CFG", std::string(c.settingsAfter)},
                                                {"SECURITY.NOT", "GUEST\r\n"}}));
}

TEST(HostileFilesTest, FilesAndADirectoryThatMayNotBeWrittenOrReadEndInAReportOrASaveInPlace) {
  OwnerPermissions files;
  for (const PermissionCase& c : kPermissionCases) checkPermissionCase(c, files);
}

TEST(HostileFilesTest, RealPermissionBitsRefuseAsTheirStandInDoes) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads and writes whatever the bits say";
  for (const PermissionCase& c : kPermissionCases) checkPermissionCase(c, posixFileSystem());
}

// A terminal that goes away at the n-th key it is asked for.
class HangingUpTerminal : public PromptRecorder {
 public:
  explicit HangingUpTerminal(int hangUpAt) : hangUpAt_(hangUpAt) {}
  KeyEvent readKey() override {
    if (++keys_ == hangUpAt_) throw EndedBySignal(SIGHUP);
    return PromptRecorder::readKey();
  }

 private:
  int hangUpAt_;
  int keys_ = 0;
};

TEST(HostileFilesTest, AHangUpAtAnyKeyEndsTheRunSilentlyWithNothingHalfWritten) {
  const std::vector<std::string> lines = {"1", "Ost Tamsel", "3", "7",    "0",
                                          "Y", "Y",          "1", "twit", "0"};
  const auto prepare = [](const TempDirectory& game) {
    game.write("KELPO.CFG", kGoodSettings);
    game.write("SECURITY.NOT", "GUEST\r\n");
  };
  // The directory as it stands at each line asked for, and at the end of a whole run.
  std::vector<std::map<std::string, std::string>> steps;
  int keys = 0;
  {
    TempDirectory game;
    prepare(game);
    PromptRecorder terminal;
    for (const std::string& line : lines) {
      terminal.typeLine(line);
      keys += static_cast<int>(line.size()) + 1;
    }
    terminal.onPrompt([&](int) { steps.push_back(game.snapshot()); });
    ASSERT_EQ(runConfiguratorIn(game.path(), posixFileSystem(), terminal).status, kExitSuccess);
    steps.push_back(game.snapshot());
  }
  for (int hangUpAt = 1; hangUpAt <= keys; ++hangUpAt) {
    SCOPED_TRACE("hang-up at key " + std::to_string(hangUpAt));
    TempDirectory game;
    prepare(game);
    HangingUpTerminal terminal(hangUpAt);
    for (const std::string& line : lines) terminal.typeLine(line);
    const RunOutcome outcome = runConfiguratorIn(game.path(), posixFileSystem(), terminal);
    EXPECT_EQ(outcome.status, 128 + SIGHUP);
    EXPECT_EQ(outcome.pauses, 0);
    EXPECT_NE(std::find(steps.begin(), steps.end(), game.snapshot()), steps.end());
    EXPECT_EQ(testing_support::textPicture(outcome.end).find("KELPOCFG at address"),
              std::string::npos);
  }
}

// A child saves both files over and over, each save a different version, until it is
// killed at some moment; whenever that was, each file is one whole version.
TEST(HostileFilesTest, KilledWhileSavingLeavesEachFileOneWholeVersion) {
  Settings first;
  first.sysopName = "First Version";
  Settings second;
  second.sysopName = "Second, Longer Version";
  second.highestNumber = 1000;
  LockoutList names;
  names.slots = {"NEWUSER", "TWIT", "GUEST", "", ""};

  TempDirectory bytes;
  saveSettings(first, OneRun(bytes.path()));
  const std::string firstBytes = bytes.read("KELPO.CFG");
  saveSettings(second, OneRun(bytes.path()));
  const std::string secondBytes = bytes.read("KELPO.CFG");
  saveLockoutList(names, OneRun(bytes.path()));
  const std::string namesBytes = bytes.read("SECURITY.NOT");

  int leftBehind = 0;
  // Through a new file, and in place: with a second link, in a directory nobody else
  // may write, each save rewrites the file where it is.
  for (const bool inPlace : {false, true}) {
    for (int kill = 0; kill < 40; ++kill) {
      SCOPED_TRACE((inPlace ? "in place, kill " : "kill ") + std::to_string(kill));
      TempDirectory game;
      game.write("KELPO.CFG", firstBytes);
      if (inPlace)
        std::filesystem::create_hard_link(game.path() / "KELPO.CFG", game.path() / "node2");
      const pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        GameDirectory directory(game.path());
        for (unsigned round = 0;; ++round) {
          saveSettings(round % 2 == 0 ? second : first, directory);
          saveLockoutList(round % 2 == 0 ? names : LockoutList{}, directory);
        }
      }
      std::this_thread::sleep_for(std::chrono::microseconds(500 + (997 * kill) % 20000));
      ::kill(child, SIGKILL);
      int status = 0;
      ::waitpid(child, &status, 0);

      Settings loaded;
      loadSettings(loaded, OneRun(game.path()));
      EXPECT_TRUE(loaded == first || loaded == second) << loaded.sysopName;
      for (const auto& [name, contents] : game.entries()) {
        if (name == "KELPO.CFG" || name == "node2") {
          // In place, a kill between the write and the cut leaves the new bytes, a Ctrl-Z
          // and the old file's tail: the load above takes it as the new version.
          EXPECT_TRUE(inPlace || contents == firstBytes || contents == secondBytes) << contents;
        } else if (name == "SECURITY.NOT") {
          EXPECT_EQ(contents, namesBytes);
        } else {
          // A temporary file the kill came too soon for the rename to take; it is hidden
          // and the game never reads it.
          EXPECT_TRUE(name.starts_with(".KELPO.CFG.") || name.starts_with(".SECURITY.NOT."))
              << name;
          ++leftBehind;
        }
      }
    }
  }
  std::cout << "temporary files left by 80 kills: " << leftBehind << "\n";
}

}  // namespace
}  // namespace kelpo
