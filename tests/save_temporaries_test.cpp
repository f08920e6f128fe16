// The temporary files of saves through a new file: the running user's and 0600 until
// the rename, named so that nobody can tell the next name or take the sysop's own files
// for one, and locked, so that a start's clean-up removes only what killed saves left.
#include <gtest/gtest.h>

#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "storage/game_directory.h"
#include "storage/internal/save_temporaries.h"
#include "storage/settings.h"
#include "support/storage_fixtures.h"

namespace kelpo {
namespace {

namespace fs = std::filesystem;
using testing_support::OneRun;
using testing_support::failureOf;
using testing_support::TempDirectory;

constexpr uid_t kOther = 4244;

// Every write of a save as the file being written stands: its owner and mode, and the
// name it has.
class WatchedWrites : public PosixFileSystem {
 public:
  struct Seen {
    uid_t owner;
    mode_t mode;
  };
  int open(const std::string& path, int flags, mode_t mode) override {
    const int fd = PosixFileSystem::open(path, flags, mode);
    if (fd >= 0 && (flags & O_CREAT) != 0) created.push_back(fs::path(path).filename().string());
    return fd;
  }
  ssize_t write(int fd, const void* buffer, size_t size) override {
    struct stat status {};
    ::fstat(fd, &status);
    seen.push_back({status.st_uid, status.st_mode & 07777});
    return PosixFileSystem::write(fd, buffer, size);
  }
  std::vector<Seen> seen;
  std::vector<std::string> created;
};

TEST(SaveTemporariesTest, TheTemporaryIsTheUsersAnd0600UntilItsRenameAndItsNameUnforeseeable) {
  TempDirectory game;
  game.write("KELPO.CFG", "Old\r\n");
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown((game.path() / "KELPO.CFG").c_str(), kOther, kOther), 0);
  }
  ::chmod((game.path() / "KELPO.CFG").c_str(), 0666);
  const mode_t mask = ::umask(0);
  WatchedWrites files;
  saveSettings(Settings{}, OneRun(game.path(), files));
  saveSettings(Settings{}, OneRun(game.path(), files));
  ::umask(mask);
  ASSERT_FALSE(files.seen.empty());
  for (const WatchedWrites::Seen& seen : files.seen) {
    EXPECT_EQ(seen.owner, ::geteuid());
    EXPECT_EQ(seen.mode, 0600u);
  }
  ASSERT_EQ(files.created.size(), 2u);
  const std::regex name(R"(\.KELPO\.CFG\.kelpocfg-[0-9]+-[0-9a-f]{16})");
  for (const std::string& created : files.created) EXPECT_TRUE(std::regex_match(created, name));
  EXPECT_NE(files.created[0], files.created[1]);
  const struct stat after = [&] {
    struct stat status {};
    ::stat((game.path() / "KELPO.CFG").c_str(), &status);
    return status;
  }();
  EXPECT_EQ(after.st_mode & 07777, 0666u);
  if (::geteuid() == 0) {
    EXPECT_EQ(after.st_uid, kOther);
  }
}

// A name already there is passed over for another random one.
TEST(SaveTemporariesTest, ANameAlreadyTakenIsPassedOver) {
  class TakenFirst : public PosixFileSystem {
   public:
    int open(const std::string& path, int flags, mode_t mode) override {
      if ((flags & O_EXCL) != 0 && refusals_ > 0) {
        --refusals_;
        errno = EEXIST;
        return -1;
      }
      return PosixFileSystem::open(path, flags, mode);
    }

   private:
    int refusals_ = 50;
  };
  TempDirectory game;
  TakenFirst files;
  EXPECT_EQ(failureOf([&] { saveSettings(Settings{}, OneRun(game.path(), files)); }), 0);
  EXPECT_EQ(game.names(), std::set<std::string>{"KELPO.CFG"});
}

std::string temporaryOf(std::string_view file, int pid = 1234) {
  return "." + std::string(file) + ".kelpocfg-" + std::to_string(pid) + "-0123456789abcdef";
}

TEST(SaveTemporariesTest, TheCleanUpRemovesOnlyStaleTemporariesOfItsOwn) {
  TempDirectory base;
  const fs::path game = base.path() / "game";
  fs::create_directories(game / "shared");
  fs::create_symlink("shared/levels.txt", game / "security.not");
  const std::set<std::string> stale = {temporaryOf("KELPO.CFG"), temporaryOf("kelpo.cfg", 99),
                                       temporaryOf("SECURITY.NOT", 5),
                                       "shared/" + temporaryOf("levels.txt", 8)};
  const std::set<std::string> kept = {
      // The sysop's own files, and the names of saves before this one.
      "KELPO.CFG", ".KELPO.CFG.swp", ".KELPO.CFG.2023-12", ".kelpo.cfg.20240101-1",
      ".SECURITY.NOT.1-1", ".KELPO.CFG.1234-1", "shared/levels.txt",
      // Close, but not this program's names.
      ".KELPO.CFG.kelpocfg-12-0123456789ABCDEF", ".KELPO.CFG.kelpocfg-12-0123",
      ".KELPO.CFG.kelpocfg--0123456789abcdef", "KELPO.CFG.kelpocfg-1-0123456789abcdef",
      temporaryOf("OTHER.CFG"), "shared/" + temporaryOf("other")};
  for (const std::string& name : stale) std::ofstream(game / name) << "x";
  for (const std::string& name : kept) std::ofstream(game / name) << "x";
  // A living save holds its lock; a file of another account's may be anyone's.
  const std::string living = temporaryOf("KELPO.CFG", 77);
  std::ofstream(game / living) << "x";
  const int held = ::open((game / living).c_str(), O_RDONLY);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  const std::string others = temporaryOf("KELPO.CFG", 78);
  std::ofstream(game / others) << "x";
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown((game / others).c_str(), kOther, kOther), 0);
  }
  fs::create_directory(game / temporaryOf("KELPO.CFG", 3));  // not a file

  removeStaleTemporaries(OneRun(game));
  ::close(held);
  for (const std::string& name : stale) EXPECT_FALSE(fs::exists(game / name)) << name;
  for (const std::string& name : kept) EXPECT_TRUE(fs::exists(game / name)) << name;
  EXPECT_TRUE(fs::exists(game / living));
  EXPECT_EQ(fs::exists(game / others), ::geteuid() == 0);
  EXPECT_TRUE(fs::is_directory(game / temporaryOf("KELPO.CFG", 3)));
}

// Two game directories whose KELPO.CFG leads to one shared file: an editor saving in one
// again and again while editors start in the other again and again loses no save.
TEST(SaveTemporariesTest, StartsBesideASaveInProgressNeverTakeItsTemporary) {
  TempDirectory base;
  fs::create_directories(base.path() / "node1");
  fs::create_directories(base.path() / "node2");
  std::ofstream(base.path() / "KELPO.CFG") << "";
  fs::create_symlink("../KELPO.CFG", base.path() / "node1/KELPO.CFG");
  fs::create_symlink("../KELPO.CFG", base.path() / "node2/KELPO.CFG");
  const pid_t saver = ::fork();
  if (saver == 0) {
    int failures = 0;
    for (int run = 0; run < 500; ++run) {
      failures +=
          failureOf([&] { saveSettings(Settings{}, OneRun(base.path() / "node1")); }) != 0;
    }
    ::_exit(failures > 255 ? 255 : failures);
  }
  int status = 0;
  while (::waitpid(saver, &status, WNOHANG) == 0) {
    removeStaleTemporaries(OneRun(base.path() / "node2"));
  }
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "saves failed";
}

}  // namespace
}  // namespace kelpo
