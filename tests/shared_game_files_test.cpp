// The built program on game files that several node directories share, that other
// runs or accounts hold, or that a limit cuts short: runs racing on one file never cut,
// mix or silently lose an edit; a held file ends the run with 75 or is waited for; a
// write past the file-size limit is a full disk that leaves the old file; -C follows
// only trusted links; an emptied shared list stays shared.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "support/storage_fixtures.h"

namespace kelpo {
namespace {

namespace fs = std::filesystem;
using testing_support::TempDirectory;

constexpr uid_t kOtherAccount = 65534;
constexpr char kEightLines[] = "Sysop\r\nBoard\r\n3\r\n30\r\n0\r\nY\r\nNONE\r\n100\r\n";

struct Launch {
  Launch(fs::path in, std::vector<std::string> words = {}, std::string typed = {},
         rlim_t limit = 0, uid_t as = 0)
      : directory(std::move(in)), args(std::move(words)), input(std::move(typed)),
        fileSize(limit), account(as) {}
  fs::path directory;
  std::vector<std::string> args;
  std::string input;      // standard input; the menu's answers
  rlim_t fileSize = 0;    // RLIMIT_FSIZE in bytes; 0: none
  uid_t account = 0;      // run as this account; 0: as the test
};

struct Ended {
  int status = -1;  // the exit status, or 128 + the signal that ended the run
  std::string out;
  std::string err;
};

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A run started and not yet waited for; its output goes to files of its own.
class Started {
 public:
  explicit Started(const Launch& launch) : io_(std::make_unique<TempDirectory>()) {
    io_->write("in", launch.input);
    const fs::path io = io_->path();
    pid_ = fork();
    if (pid_ != 0) return;
    const int in = open((io / "in").c_str(), O_RDONLY);
    const int out = open((io / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open((io / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
        chdir(launch.directory.c_str()) != 0) {
      _exit(126);
    }
    if (launch.fileSize != 0) {
      const rlimit limit{launch.fileSize, launch.fileSize};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (launch.account != 0 && (setgid(launch.account) != 0 || setuid(launch.account) != 0)) {
      _exit(126);
    }
    std::vector<char*> argv{const_cast<char*>(KELPOCFG)};
    for (const std::string& arg : launch.args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    setenv("LANG", "C.UTF-8", 1);
    execv(KELPOCFG, argv.data());
    _exit(127);
  }

  void signal(int number) const { kill(pid_, number); }

  Ended finish() {
    int status = 0;
    waitpid(pid_, &status, 0);
    Ended ended;
    if (WIFEXITED(status)) ended.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) ended.status = 128 + WTERMSIG(status);
    ended.out = slurp(io_->path() / "out");
    ended.err = slurp(io_->path() / "err");
    return ended;
  }

 private:
  std::unique_ptr<TempDirectory> io_;
  pid_t pid_ = -1;
};

Ended run(const Launch& launch) { return Started(launch).finish(); }

// The settings as --show prints them, one line each.
std::set<std::string> shown(const fs::path& directory) {
  const Ended show = run({directory, {"--show"}});
  std::set<std::string> lines;
  std::string line;
  for (const char c : show.out) {
    if (c != '\n') {
      line += c;
      continue;
    }
    lines.insert(line);
    line.clear();
  }
  return lines;
}

// Whether a process waits for a lock on the file: /proc/locks lists each waiting lock
// after "->", with the file's inode.
bool someoneWaitsFor(const fs::path& file) {
  struct stat status {};
  if (stat(file.c_str(), &status) != 0) return false;
  const std::string inode = ":" + std::to_string(status.st_ino) + " ";
  std::ifstream locks("/proc/locks");
  for (std::string line; std::getline(locks, line);) {
    if (line.find("->") != std::string::npos && line.find(inode) != std::string::npos) return true;
  }
  return false;
}

// A file open with a lock of the test's own on it, for as long as the object lives.
class HeldByTest {
 public:
  HeldByTest(const fs::path& file, short type)
      : fd_(open(file.c_str(), (type == F_WRLCK ? O_RDWR : O_RDONLY) | O_CLOEXEC)) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    held_ = fd_ >= 0 && fcntl(fd_, F_OFD_SETLK, &lock) == 0;
  }
  HeldByTest(const HeldByTest&) = delete;
  HeldByTest& operator=(const HeldByTest&) = delete;
  ~HeldByTest() { close(fd_); }
  bool held() const { return held_; }
  // Still held: another open of the file cannot take a read lock past it.
  bool stillHeld(const fs::path& file) const {
    const int other = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    struct flock lock {};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    const bool blocked = fcntl(other, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
    close(other);
    return blocked;
  }

 private:
  int fd_;
  bool held_ = false;
};

// Two node directories n1 and n2 under base that share KELPO.CFG.
struct Sharing {
  const char* how;
  std::function<bool(const fs::path& base)> make;  // false: cannot be made here
};

const Sharing kSharings[] = {
    // Rewritten in place, links kept: the directories are root's alone.
    {"hard link",
     [](const fs::path& base) {
       std::ofstream(base / "n1/KELPO.CFG") << kEightLines;
       fs::create_hard_link(base / "n1/KELPO.CFG", base / "n2/KELPO.CFG");
       return true;
     }},
    // Saved through a new file renamed over the shared one.
    {"symbolic links",
     [](const fs::path& base) {
       std::ofstream(base / "KELPO.CFG") << kEightLines;
       fs::create_symlink("../KELPO.CFG", base / "n1/KELPO.CFG");
       fs::create_symlink("../KELPO.CFG", base / "n2/KELPO.CFG");
       return true;
     }},
};

// Each run either saved its edit or was refused with 75; the file always loads whole.
void expectRacingRunsKeepEveryEdit(const fs::path& base, int rounds,
                                   const std::function<bool(const fs::path&)>& make) {
  for (int round = 0; round < rounds; ++round) {
    // A bind mount's, where there is one.
    umount2((base / "n2/KELPO.CFG").c_str(), MNT_DETACH);
    umount2((base / "n2").c_str(), MNT_DETACH);
    fs::remove_all(base / "n1");
    fs::remove_all(base / "n2");
    fs::remove(base / "KELPO.CFG");
    fs::create_directory(base / "n1");
    fs::create_directory(base / "n2");
    ASSERT_TRUE(make(base)) << "the directories could not be made to share the file";
    const std::string longName = "The Long Running Board Name of Round " + std::to_string(round);
    Started menu({base / "n1", {}, "1\nMenu Sysop\n0\nY\nN\n"});
    Started first({base / "n1", {"--set", "bbs-name=" + longName}});
    Started second({base / "n2", {"--set", "turns=5", "--set", "minutes=77"}});
    const Ended ends[] = {menu.finish(), first.finish(), second.finish()};
    const std::vector<std::vector<std::string>> edits = {
        {"sysop-name=Menu Sysop"}, {"bbs-name=" + longName}, {"turns=5", "minutes=77"}};
    const Ended check = run({base / "n2", {"--check"}});
    ASSERT_EQ(check.status, 0) << "round " << round << ": " << check.err;
    const std::set<std::string> lines = shown(base / "n2");
    for (std::size_t i = 0; i < std::size(ends); ++i) {
      if (ends[i].status == 75) continue;
      ASSERT_EQ(ends[i].status, 0) << "round " << round << ", run " << i << ": " << ends[i].err;
      for (const std::string& edit : edits[i]) {
        EXPECT_TRUE(lines.contains(edit)) << "round " << round << ": " << edit << " lost";
      }
    }
  }
}

TEST(SharedGameFilesTest, RacingRunsOnOneSharedFileNeverCutMixOrLoseAnEdit) {
  for (const Sharing& sharing : kSharings) {
    SCOPED_TRACE(sharing.how);
    TempDirectory base;
    expectRacingRunsKeepEveryEdit(base.path(), 25, sharing.make);
  }
}

// Each node's directory a bind mount of one directory, or its KELPO.CFG a bind mount of
// the other's, in a mount namespace of its own.
TEST(SharedGameFilesTest, RacingRunsThroughBindMountsNeverCutMixOrLoseAnEdit) {
  if (geteuid() != 0) GTEST_SKIP() << "a bind mount needs root";
  const std::function<bool(const fs::path&)> mounts[] = {
      [](const fs::path& at) {
        std::ofstream(at / "n1/KELPO.CFG") << kEightLines;
        return mount((at / "n1").c_str(), (at / "n2").c_str(), nullptr, MS_BIND, nullptr) == 0;
      },
      [](const fs::path& at) {
        std::ofstream(at / "n1/KELPO.CFG") << kEightLines;
        std::ofstream(at / "n2/KELPO.CFG").flush();
        return mount((at / "n1/KELPO.CFG").c_str(), (at / "n2/KELPO.CFG").c_str(), nullptr,
                     MS_BIND, nullptr) == 0;
      },
  };
  for (const auto& make : mounts) {
    TempDirectory base;
    const auto ended = testing_support::inOwnMountNamespace([&] {
      expectRacingRunsKeepEveryEdit(base.path(), 25, make);
      umount2((base.path() / "n2/KELPO.CFG").c_str(), MNT_DETACH);
      umount2((base.path() / "n2").c_str(), MNT_DETACH);
      return !::testing::Test::HasFailure();
    });
    if (ended == testing_support::InMountNamespace::kCannotBeMade) {
      GTEST_SKIP() << "no mount namespace here";
    }
    EXPECT_EQ(ended, testing_support::InMountNamespace::kPassed);
  }
}

TEST(SharedGameFilesTest, AHeldFileEndsTheRunWith75OrIsWaitedFor) {
  TempDirectory game;
  game.write("KELPO.CFG", kEightLines);
  const std::string before = game.read("KELPO.CFG");
  {
    const HeldByTest lock(game.path() / "KELPO.CFG", F_WRLCK);
    ASSERT_TRUE(lock.held());
    const std::string refusal = "kelpocfg: another kelpocfg is editing 'KELPO.CFG'\n";
    for (const Launch& launch : {Launch{game.path(), {"--set", "turns=5"}},
                                 Launch{game.path(), {"--lockout-add=twit"}},
                                 Launch{game.path(), {"--wait=0.5", "--set", "turns=5"}},
                                 Launch{game.path(), {"--wait=1", "--set", "turns=5"}},
                                 Launch{game.path(), {}, "3\n5\n0\nY\nN\n"}}) {
      SCOPED_TRACE(launch.args.empty() ? "menu" : launch.args[0]);
      const Ended ended = run(launch);
      EXPECT_EQ(ended.status, 75);
      EXPECT_EQ(ended.err, refusal);
      EXPECT_TRUE(lock.stillHeld(game.path() / "KELPO.CFG"));
    }
    // A wait for as long as it takes ends at once on SIGINT and SIGTERM.
    for (const int signal : {SIGINT, SIGTERM}) {
      Started waiting({game.path(), {"--wait", "--set", "turns=5"}});
      while (!someoneWaitsFor(game.path() / "KELPO.CFG")) usleep(1000);
      waiting.signal(signal);
      EXPECT_EQ(waiting.finish().status, 128 + signal);
    }
    EXPECT_EQ(game.read("KELPO.CFG"), before);
    // What only reads needs no lock.
    EXPECT_EQ(run({game.path(), {"--get=turns"}}).out, "3\n");
    EXPECT_EQ(run({game.path(), {"--dry-run", "--set", "turns=5"}}).status, 0);
  }
  // A read lock is named for what it is.
  const HeldByTest reader(game.path() / "KELPO.CFG", F_RDLCK);
  ASSERT_TRUE(reader.held());
  const Ended ended = run({game.path(), {"--set", "turns=5"}});
  EXPECT_EQ(ended.status, 75);
  EXPECT_EQ(ended.err,
            "kelpocfg: 'KELPO.CFG' is held by another process's read lock, not by a kelpocfg\n");
}

// With --wait every run gets its turn, and the file is whole: one run's edits, all of them.
TEST(SharedGameFilesTest, ManyRunsThatWaitAllSaveOneAfterAnother) {
  TempDirectory game;
  constexpr int kRuns = 16;
  std::vector<std::unique_ptr<Started>> runs;
  for (int i = 1; i <= kRuns; ++i) {
    const std::string n = std::to_string(i);
    runs.push_back(std::make_unique<Started>(Launch{
        game.path(),
        {"--wait", "--set", "sysop-name=Sysop " + n, "--set", "turns=" + n}}));
  }
  for (auto& started : runs) {
    const Ended ended = started->finish();
    EXPECT_EQ(ended.status, 0) << ended.err;
  }
  const std::set<std::string> lines = shown(game.path());
  int whose = 0;
  for (int i = 1; i <= kRuns; ++i) {
    if (lines.contains("sysop-name=Sysop " + std::to_string(i))) whose = i;
  }
  ASSERT_NE(whose, 0);
  EXPECT_TRUE(lines.contains("turns=" + std::to_string(whose)));
  EXPECT_EQ(run({game.path(), {"--check"}}).status, 0);
}

// A write past the file-size limit: "Disk full", the old file as it was, no temporary
// left, on both ways of saving and for both files.
TEST(SharedGameFilesTest, AWriteCutShortByTheFileSizeLimitLeavesTheOldFile) {
  struct Case {
    const char* what;
    const char* file;
    const char* old;
    std::vector<std::string> args;
    bool inPlace;
  };
  const std::string longName(200, 'N');
  const Case cases[] = {
      {"settings, new file", "KELPO.CFG", kEightLines, {"--set", "bbs-name=" + longName}, false},
      {"settings, in place", "KELPO.CFG", kEightLines, {"--set", "bbs-name=" + longName}, true},
      {"list, new file", "SECURITY.NOT", "A\r\n", {"--lockout-add=" + longName}, false},
      {"list, in place", "SECURITY.NOT", "A\r\n", {"--lockout-add=" + longName}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDirectory game;
    game.write("KELPO.CFG", kEightLines);
    game.write(c.file, c.old);
    // A second link in a directory nobody else may write: the save goes in place.
    if (c.inPlace) fs::create_hard_link(game.path() / c.file, game.path() / "second");
    const auto before = game.snapshot();
    const Ended ended = run({game.path(), c.args, "", 100});
    EXPECT_EQ(ended.status, 1);
    EXPECT_NE(ended.err.find(std::string(c.file) + "': Disk full"), std::string::npos) << ended.err;
    EXPECT_EQ(game.snapshot(), before);
  }
}

// An account that may read the directory but not the files takes every lock it can: the
// sysop's save still goes through. Only a lock on the file itself, which needs the file
// open, is in the way.
TEST(SharedGameFilesTest, AnAccountThatCannotOpenTheFilesCannotBlockTheSysop) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to be another account";
  constexpr uid_t kOther = kOtherAccount;
  TempDirectory game;
  fs::permissions(game.path(), fs::perms(0755));
  game.write("KELPO.CFG", kEightLines);
  fs::permissions(game.path() / "KELPO.CFG", fs::perms(0600));
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t holder = fork();
  if (holder == 0) {
    if (setgid(kOther) != 0 || setuid(kOther) != 0) _exit(126);
    const int directory = open(game.path().c_str(), O_RDONLY | O_DIRECTORY);
    ::flock(directory, LOCK_EX);
    struct flock lock {};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    fcntl(directory, F_OFD_SETLK, &lock);
    const int file = open((game.path() / "KELPO.CFG").c_str(), O_RDONLY);
    const char opened = file < 0 ? 'n' : 'y';
    if (write(ready[1], &opened, 1) != 1) _exit(1);
    pause();
    _exit(0);
  }
  char opened = 0;
  ASSERT_EQ(read(ready[0], &opened, 1), 1);
  EXPECT_EQ(opened, 'n');
  const Ended ended = run({game.path(), {"--set", "turns=9"}});
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  close(ready[0]);
  close(ready[1]);
  EXPECT_EQ(ended.status, 0) << ended.err;
  EXPECT_TRUE(shown(game.path()).contains("turns=9"));
}

// -C trusts links as the game files do: one of the running user's or root's is followed,
// another account's is refused, named with where it leads, and nothing is written.
TEST(SharedGameFilesTest, ADirectoryLinkIsFollowedOnlyWhenTheUserOrRootOwnsIt) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to be another account";
  struct Case {
    uid_t linkOwner;
    uid_t runAs;
    bool followed;
  };
  for (const Case c : {Case{0, 0, true}, Case{kOtherAccount, 0, false},
                       Case{kOtherAccount, kOtherAccount, true}, Case{0, kOtherAccount, true}}) {
    SCOPED_TRACE("link of " + std::to_string(c.linkOwner) + ", run as " + std::to_string(c.runAs));
    TempDirectory base;
    fs::permissions(base.path(), fs::perms(0755));
    fs::create_directory(base.path() / "target");
    ASSERT_EQ(chown((base.path() / "target").c_str(), kOtherAccount, kOtherAccount), 0);
    fs::create_symlink(base.path() / "target", base.path() / "game");
    ASSERT_EQ(lchown((base.path() / "game").c_str(), c.linkOwner, c.linkOwner), 0);
    const Ended ended = run({base.path(), {"-C", "game", "--set", "turns=9"}, "", 0, c.runAs});
    if (c.followed) {
      EXPECT_EQ(ended.status, 0) << ended.err;
      EXPECT_TRUE(fs::exists(base.path() / "target/KELPO.CFG"));
    } else {
      EXPECT_EQ(ended.status, 1);
      EXPECT_EQ(ended.err, "kelpocfg: '" + (base.path() / "game").string() +
                               "': a link of another account's, not followed; it leads to '" +
                               (base.path() / "target").string() + "'\n");
      EXPECT_TRUE(fs::is_empty(base.path() / "target"));
    }
  }
}

// While another account swaps its directory's name between a directory of its own and a
// link to root's, root's runs write into the account's directory or nowhere.
TEST(SharedGameFilesTest, RootNeverFollowsALinkAnotherAccountSwapsIn) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to be another account";
  TempDirectory base;
  fs::permissions(base.path(), fs::perms(0755));
  fs::create_directory(base.path() / "private");
  fs::create_directory(base.path() / "home");
  ASSERT_EQ(chown((base.path() / "home").c_str(), kOtherAccount, kOtherAccount), 0);
  const fs::path game = base.path() / "home/game";
  const pid_t swapper = fork();
  if (swapper == 0) {
    if (setgid(kOtherAccount) != 0 || setuid(kOtherAccount) != 0) _exit(126);
    for (;;) {
      std::error_code ignored;
      fs::remove_all(game, ignored);
      fs::create_directory(game, ignored);
      fs::remove_all(game, ignored);
      fs::create_directory_symlink(base.path() / "private", game, ignored);
    }
  }
  int written = 0;
  for (int i = 0; i < 150; ++i) {
    const Ended ended = run({base.path(), {"-C", "home/game", "--set", "turns=9"}});
    ASSERT_TRUE(ended.status == 0 || ended.status == 1) << ended.err;
    written += ended.status == 0 ? 1 : 0;
    // A refusal names where the link it saw leads, never the directory it is in.
    if (ended.err.find("a link of another account's") != std::string::npos) {
      EXPECT_NE(ended.err.find("it leads to '" + (base.path() / "private").string() + "'"),
                std::string::npos)
          << ended.err;
    }
  }
  kill(swapper, SIGKILL);
  waitpid(swapper, nullptr, 0);
  EXPECT_TRUE(fs::is_empty(base.path() / "private"));
  RecordProperty("saved in the account's own directory", written);
}

// Nodes that share one lock-out list by a link go on sharing it once it is emptied: each
// sees the empty list, and each sees the name a later run adds.
TEST(SharedGameFilesTest, AnEmptiedSharedListStaysShared) {
  const std::function<void(const fs::path&)> shares[] = {
      [](const fs::path& base) {
        std::ofstream(base / "levels") << "TWIT\r\n";
        fs::create_symlink("../levels", base / "n1/SECURITY.NOT");
        fs::create_symlink("../levels", base / "n2/SECURITY.NOT");
      },
      [](const fs::path& base) {
        std::ofstream(base / "n1/SECURITY.NOT") << "TWIT\r\n";
        fs::create_hard_link(base / "n1/SECURITY.NOT", base / "n2/SECURITY.NOT");
      },
  };
  for (const auto& share : shares) {
    TempDirectory base;
    fs::create_directory(base.path() / "n1");
    fs::create_directory(base.path() / "n2");
    share(base.path());
    ASSERT_EQ(run({base.path() / "n1", {"--lockout-remove=twit"}}).status, 0);
    for (const char* node : {"n1", "n2"}) {
      const std::set<std::string> lines = shown(base.path() / node);
      EXPECT_FALSE(std::any_of(lines.begin(), lines.end(),
                               [](const std::string& l) { return l.find("TWIT") != l.npos; }))
          << node;
    }
    ASSERT_EQ(run({base.path() / "n2", {"--lockout-add=guest"}}).status, 0);
    EXPECT_EQ(slurp(base.path() / "n1/SECURITY.NOT"), "GUEST\r\n");
    EXPECT_EQ(slurp(base.path() / "n2/SECURITY.NOT"), "GUEST\r\n");
  }
}

// A node whose SECURITY.NOT is a link to another node's list not made yet: the runs of
// both nodes meet on it from the start, so each either saves its name or is refused,
// and both nodes see every name saved.
TEST(SharedGameFilesTest, ALinkToAListNotYetMadeSharesItFromTheStart) {
  TempDirectory base;
  for (int round = 0; round < 60; ++round) {
    fs::remove_all(base.path() / "n1");
    fs::remove_all(base.path() / "n2");
    fs::create_directory(base.path() / "n1");
    fs::create_directory(base.path() / "n2");
    fs::create_symlink("../n1/SECURITY.NOT", base.path() / "n2/SECURITY.NOT");
    Started own({base.path() / "n1", {"--lockout-add=own"}});
    Started linked({base.path() / "n2", {"--lockout-add=linked"}});
    const Ended ends[] = {own.finish(), linked.finish()};
    const std::string saved = slurp(base.path() / "n1/SECURITY.NOT");
    for (const auto& [ended, name] : {std::pair{ends[0], "OWN\r\n"}, {ends[1], "LINKED\r\n"}}) {
      ASSERT_TRUE(ended.status == 0 || ended.status == 75) << "round " << round << ": " << ended.err;
      if (ended.status == 0) {
        EXPECT_NE(saved.find(name), std::string::npos) << "round " << round << ": " << name << " lost";
      }
    }
    EXPECT_TRUE(fs::is_symlink(base.path() / "n2/SECURITY.NOT"));
  }
}

// A list shared by a bind mount of the one file is emptied in place from either side:
// the mounted name cannot be removed, and removing the other would end the sharing.
TEST(SharedGameFilesTest, AListSharedByABindMountStaysSharedOnceEmptied) {
  if (geteuid() != 0) GTEST_SKIP() << "a bind mount needs root";
  TempDirectory base;
  fs::create_directory(base.path() / "n1");
  fs::create_directory(base.path() / "n2");
  std::ofstream(base.path() / "n1/SECURITY.NOT") << "TWIT\r\n";
  std::ofstream(base.path() / "n2/SECURITY.NOT").flush();
  const auto ended = testing_support::inOwnMountNamespace([&] {
    if (mount((base.path() / "n1/SECURITY.NOT").c_str(), (base.path() / "n2/SECURITY.NOT").c_str(),
              nullptr, MS_BIND, nullptr) != 0) {
      return false;
    }
    for (const auto& [node, words, after] :
         {std::tuple{"n1", "--lockout-remove=twit", ""}, {"n2", "--lockout-add=guest", "GUEST\r\n"},
          {"n2", "--lockout-remove=guest", ""}, {"n1", "--lockout-add=newuser", "NEWUSER\r\n"}}) {
      SCOPED_TRACE(std::string(node) + " " + words);
      EXPECT_EQ(run({base.path() / node, {words}}).status, 0);
      EXPECT_EQ(slurp(base.path() / "n1/SECURITY.NOT"), after);
      EXPECT_EQ(slurp(base.path() / "n2/SECURITY.NOT"), after);
    }
    umount2((base.path() / "n2/SECURITY.NOT").c_str(), MNT_DETACH);
    return !::testing::Test::HasFailure();
  });
  if (ended == testing_support::InMountNamespace::kCannotBeMade) {
    GTEST_SKIP() << "no mount namespace here";
  }
  EXPECT_EQ(ended, testing_support::InMountNamespace::kPassed);
}

}  // namespace
}  // namespace kelpo
