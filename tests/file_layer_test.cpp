/*
 * Exercises how the settings file and the lock-out list are found, read, replaced and deleted on a
 * real disk: which entry is picked, what becomes of links, owners and modes, and which failure
 * number comes out. A typical test lays entries in a TempDirectory, runs a load or save through a
 * OneRun or a shared GameDirectory, and compares the directory with what should be there.
 * Comparing whole snapshots also catches a stray temporary or a changed neighbour. failureOf turns
 * a thrown failure into its number, 0 standing for none, and tests that depend on being root or
 * not skip themselves or a case.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>

#include "console/failure.h"
#include "storage/dos_names.h"
#include "storage/internal/errno_failures.h"
#include "storage/game_directory.h"
#include "storage/internal/game_file_lookup.h"
#include "storage/lockout_list.h"
#include "storage/settings.h"
#include "support/storage_fixtures.h"

namespace kelpo {
namespace {

namespace fs = std::filesystem;
using testing_support::OneRun;
using testing_support::failureOf;
using testing_support::fileEntry;
using testing_support::newFileMode;
using testing_support::TempDirectory;

// The seven lines after the sysop name are what a default Settings saves, so a test may change
// only sysopName if it compares a saved file with these bytes.
std::string settingsBytes(std::string_view sysop) {
  return std::string(sysop) + "\r\nQuorvane\r\n3\r\n30\r\n0\r\nY\r\nNONE\r\n100\r\n";
}

TEST(FileLayerTest, ErrnoValuesBecomeTheirFailures) {
  // Several errno values share one number, so a caller cannot get the errno back from a failure.
  // The ELOOP and EISDIR rows give the numbers expected further down for a link that leads to
  // itself and for a directory in a file's place.
  const std::pair<int, int> cases[] = {
      {ENOSPC, kDiskFull},           {EFBIG, kDiskFull},
      {EDQUOT, kDiskFull},           {EROFS, kPermissionDenied},
      {ETXTBSY, kPermissionDenied},  {EACCES, kPathFileAccessError},
      {EPERM, kPathFileAccessError}, {EISDIR, kPathFileAccessError},
      {EMFILE, kTooManyFiles},       {ENFILE, kTooManyFiles},
      {EIO, kDeviceIoError},         {ENXIO, kDeviceUnavailable},
      {ENOMEM, kOutOfMemory},        {ENOTDIR, kPathNotFound},
      {ENOENT, kFileNotFound},       {ELOOP, kPathNotFound},
      {EXDEV, kDeviceIoError},
  };
  for (const auto& [error, number] : cases) {
    EXPECT_EQ(failureForErrno(error), number) << std::strerror(error);
  }
}

// Files already in the directory, each holding its own name as the sysop name, and the
// one a load reads and a save replaces.
struct NameCase {
  std::vector<std::string> existing;
  // The exact spelling on disk; where nothing exists yet it is the upper-case name the file is
  // created under.
  std::string used;
};

TEST(FileLayerTest, SettingsFileIsFoundWhateverTheCaseOfItsName) {
  // Names that only contain the wanted one, such as KELPO.CFG.BAK, are no match. Among several
  // matches the one used here is the first in byte order: kELPO.CFG beats kelpo.cfg because 'E'
  // (0x45) comes before 'e' (0x65), whatever order the directory lists them in.
  const NameCase cases[] = {
      {{}, "KELPO.CFG"},
      {{"kelpo.cfg"}, "kelpo.cfg"},
      {{"Kelpo.Cfg", "KELPO.CFG.BAK", "XKELPO.CFG"}, "Kelpo.Cfg"},
      {{"kelpo.cfg", "KELPO.CFG", "Kelpo.cfg"}, "KELPO.CFG"},
      {{"kelpo.cfg", "kELPO.CFG"}, "kELPO.CFG"},
  };
  for (const NameCase& c : cases) {
    TempDirectory directory;
    for (const std::string& name : c.existing) directory.write(name, settingsBytes(name));
    const auto before = directory.snapshot();

    Settings settings;
    loadSettings(settings, OneRun(directory.path()));
    // The loaded name tells which file was read, since every file holds its own name. With no file
    // the default stays.
    EXPECT_EQ(settings.sysopName, c.existing.empty() ? "Tamsel" : c.used);
    settings.sysopName = "Saved";
    saveSettings(settings, OneRun(directory.path()));

    // Only the used entry may differ from the snapshot taken before the load. In the first case
    // that snapshot is empty, so the expected directory holds KELPO.CFG alone.
    auto expected = before;
    expected[c.used] = fileEntry(newFileMode(), settingsBytes("Saved"));
    EXPECT_EQ(directory.snapshot(), expected) << c.used;
  }
}

TEST(FileLayerTest, LockoutFileIsFoundWhateverTheCaseOfItsName) {
  const NameCase cases[] = {
      {{}, "SECURITY.NOT"},
      {{"security.not"}, "security.not"},
      {{"security.not", "SECURITY.NOT"}, "SECURITY.NOT"},
  };
  for (const NameCase& c : cases) {
    TempDirectory directory;
    for (const std::string& name : c.existing) directory.write(name, name + "\r\n");
    // A neighbour with a similar name, which must outlive the deletion at the end.
    directory.write("SECURITY.BAK", "KEPT\r\n");
    LockoutList list;
    loadLockoutList(list, OneRun(directory.path()));
    EXPECT_EQ(list.slots[0], c.existing.empty() ? "" : c.used);

    list.slots[0] = "TWIT";
    saveLockoutList(list, OneRun(directory.path()));
    EXPECT_EQ(directory.read(c.used), "TWIT\r\n");
    // An empty list leaves the file in no letter case, lest another case's names come
    // back at the next load.
    list.slots[0].clear();
    saveLockoutList(list, OneRun(directory.path()));
    EXPECT_EQ(directory.names(), std::set<std::string>{"SECURITY.BAK"}) << c.used;
  }
}

TEST(FileLayerTest, ASymlinkStaysAndTheFileItLeadsToIsReplaced) {
  TempDirectory directory;
  fs::create_directory(directory.path() / "real");
  directory.write("real/kelpo.dat", settingsBytes("Linked"));
  fs::create_symlink("real/kelpo.dat", directory.path() / "middle");
  // An absolute link to a relative one: both kinds of target have to be resolved, the relative one
  // against the directory its link is in.
  fs::create_symlink(directory.path() / "middle", directory.path() / "KELPO.CFG");

  Settings settings;
  loadSettings(settings, OneRun(directory.path()));
  EXPECT_EQ(settings.sysopName, "Linked");
  settings.sysopName = "Saved";
  saveSettings(settings, OneRun(directory.path()));

  // The snapshot holds the text of both links, so a save that put a plain file in place of either,
  // or left a temporary beside the real file, would show.
  EXPECT_EQ(directory.snapshot(),
            (std::map<std::string, std::string>{
                {"KELPO.CFG", "link to " + (directory.path() / "middle").string()},
                {"middle", "link to real/kelpo.dat"},
                {"real", "directory"},
                {"real/kelpo.dat", fileEntry(newFileMode(), settingsBytes("Saved"))},
            }));
}

// A link put in the game file's place between the look and the open, as a race would
// put it: the open does not follow it, and the file is looked at again, so that the
// link is followed only when it is trusted.
TEST(FileLayerTest, ALinkSwappedInAfterTheLookIsLookedAtAgain) {
  // Makes the race happen at a fixed moment: the first open of the watched path swaps the file for
  // a link just before the real call. swapped_ limits this to once, so the second look finds a
  // link that stays put.
  class SwappingFileSystem : public PosixFileSystem {
   public:
    SwappingFileSystem(fs::path file, fs::path target, uid_t owner)
        : file_(std::move(file)), target_(std::move(target)), owner_(owner) {}
    int open(const std::string& path, int flags, mode_t mode) override {
      if (!swapped_ && path == file_.string()) {
        swapped_ = true;
        fs::remove(file_);
        fs::create_symlink(target_, file_);
        // lchown changes the link itself; chown would follow it and give away the target.
        if (::lchown(file_.c_str(), owner_, owner_) != 0) return -1;
      }
      return PosixFileSystem::open(path, flags, mode);
    }

   private:
    fs::path file_;
    fs::path target_;
    uid_t owner_;
    bool swapped_ = false;
  };
  const struct {
    uid_t linkOwner;
    int failure;  // 0: the file the link leads to is opened
  } cases[] = {
      {::geteuid(), 0}, {65534, kPathFileAccessError},  // another account's link
  };
  for (const auto& c : cases) {
    if (c.linkOwner != ::geteuid() && ::geteuid() != 0) continue;  // only root gives links away
    SCOPED_TRACE(c.linkOwner);
    TempDirectory directory;
    directory.write("KELPO.CFG", settingsBytes("Plain"));
    directory.write("elsewhere", settingsBytes("Elsewhere"));
    SwappingFileSystem files(directory.path() / "KELPO.CFG", directory.path() / "elsewhere",
                             c.linkOwner);
    // Filled in by openGameFile, and looked at only where the open is expected to succeed.
    FilePlace place;
    EXPECT_EQ(
        failureOf([&] { openGameFile(files, directory.path() / "KELPO.CFG", O_RDONLY, 0, place); }),
        c.failure);
    if (c.failure == 0) {
      EXPECT_TRUE(place.throughLink);
      EXPECT_EQ(place.path, directory.path() / "elsewhere");
    }
  }
}

TEST(FileLayerTest, ADanglingSymlinkGetsItsFileCreated) {
  TempDirectory directory;
  fs::create_symlink("new.dat", directory.path() / "KELPO.CFG");
  Settings settings;
  loadSettings(settings, OneRun(directory.path()));
  // The load made the missing target, empty, and did not take the lack of contents for an error:
  // the settings kept their defaults, as the save below shows.
  EXPECT_EQ(directory.read("new.dat"), "");
  fs::remove(directory.path() / "new.dat");  // gone again before the save
  saveSettings(settings, OneRun(directory.path()));
  EXPECT_TRUE(fs::is_symlink(directory.path() / "KELPO.CFG"));
  EXPECT_EQ(directory.read("new.dat"), settingsBytes("Tamsel"));
}

// Other nodes may read the same list through links of their own, symbolic or hard: the
// emptied list stays shared, the file emptied and every link kept. Only a file of the
// directory's own goes.
TEST(FileLayerTest, EmptyingASharedListEmptiesItAndKeepsEveryLink) {
  TempDirectory directory;
  fs::create_directory(directory.path() / "shared");
  directory.write("shared/levels.txt", "NEW\r\n");
  fs::create_symlink("shared/levels.txt", directory.path() / "SECURITY.NOT");
  saveLockoutList(LockoutList{}, OneRun(directory.path()));
  // The expected entries name only the top level, so the file inside shared is read separately.
  EXPECT_EQ(directory.entries(), (std::map<std::string, std::string>{
                                     {"SECURITY.NOT", "link to shared/levels.txt"},
                                     {"shared", "directory"}}));
  EXPECT_EQ(directory.read("shared/levels.txt"), "");

  // Removes the link and not its target, which is then filled again for the hard-link round.
  fs::remove(directory.path() / "SECURITY.NOT");
  directory.write("shared/levels.txt", "NEW\r\n");
  fs::create_hard_link(directory.path() / "shared/levels.txt", directory.path() / "SECURITY.NOT");
  saveLockoutList(LockoutList{}, OneRun(directory.path()));
  // A count of 2 proves the file was emptied where it is. Unlinking it or renaming a new file over
  // it would have split the two names.
  EXPECT_EQ(fs::hard_link_count(directory.path() / "SECURITY.NOT"), 2u);
  EXPECT_EQ(directory.read("shared/levels.txt"), "");

  // With the other name gone the link count falls to 1 and the file is the directory's own, so the
  // same save now deletes it.
  fs::remove(directory.path() / "shared/levels.txt");
  saveLockoutList(LockoutList{}, OneRun(directory.path()));
  EXPECT_FALSE(directory.exists("SECURITY.NOT"));
}

// The load creates the file a dangling link leads to; left empty, it goes again, and the
// link is left as it was.
TEST(FileLayerTest, AFileALoadCreatedThroughALinkGoesWhenTheListStaysEmpty) {
  TempDirectory directory;
  fs::create_symlink("levels.txt", directory.path() / "security.not");
  // One GameDirectory serves both the load and the save. With a separate run for each, the save
  // would simply meet an existing file behind a link, which the test above expects to be emptied
  // and kept.
  GameDirectory game(directory.path());
  LockoutList list;
  loadLockoutList(list, game);
  EXPECT_EQ(directory.read("levels.txt"), "");
  saveLockoutList(list, game);
  EXPECT_EQ(directory.entries(),
            (std::map<std::string, std::string>{{"security.not", "link to levels.txt"}}));
}

TEST(FileLayerTest, PermissionBitsOfTheOldFileAreKept) {
  // 0660 is the telling mode: under a umask of 022 a newly created file would lose the group's
  // write bit and end as 0640, so the old bits have to be set explicitly.
  for (const fs::perms mode : {fs::perms(0640), fs::perms(0604), fs::perms(0660)}) {
    TempDirectory directory;
    directory.write("KELPO.CFG", settingsBytes("Old"));
    fs::permissions(directory.path() / "KELPO.CFG", mode);
    saveSettings(Settings{}, OneRun(directory.path()));
    EXPECT_EQ(fs::status(directory.path() / "KELPO.CFG").permissions(), mode);
    EXPECT_EQ(directory.read("KELPO.CFG"), settingsBytes("Tamsel"));
  }
}

TEST(FileLayerTest, OwnerAndGroupOfTheOldFileAreKept) {
  if (::geteuid() != 0) GTEST_SKIP() << "only a privileged process can give a file away";
  TempDirectory directory;
  directory.write("KELPO.CFG", settingsBytes("Old"));
  const fs::path file = directory.path() / "KELPO.CFG";
  // The saving process is root, so a replacement file would belong to root unless it were handed
  // over to the old owner and group.
  ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
  ::chmod(file.c_str(), 0600);
  saveSettings(Settings{}, OneRun(directory.path()));
  struct stat status {};
  ASSERT_EQ(::stat(file.c_str(), &status), 0);
  EXPECT_EQ(status.st_uid, 65534u);
  EXPECT_EQ(status.st_gid, 65534u);
  // The mask drops the file type bits, which st_mode also holds.
  EXPECT_EQ(status.st_mode & 07777, 0600u);
  EXPECT_EQ(directory.read("KELPO.CFG"), settingsBytes("Tamsel"));
}

TEST(FileLayerTest, ANewFileFollowsTheUmask) {
  TempDirectory directory;
  // 0666 less 027 leaves 0640. The umask belongs to the whole process, so it is put back before
  // the check, lest later tests create files with it.
  const mode_t old = ::umask(027);
  saveSettings(Settings{}, OneRun(directory.path()));
  ::umask(old);
  EXPECT_EQ(fs::status(directory.path() / "KELPO.CFG").permissions(), fs::perms(0640));
}

TEST(FileLayerTest, EntriesThatAreNoFileFailWithoutChange) {
  TempDirectory directory;
  fs::create_directory(directory.path() / "KELPO.CFG");
  fs::create_symlink("SECURITY.NOT", directory.path() / "SECURITY.NOT");
  const auto before = directory.snapshot();
  GameDirectory game(directory.path());
  Settings settings;
  LockoutList list;
  // The list needs a name in it: an empty one would ask for the file to be deleted, not written.
  list.slots[0] = "NEW";
  EXPECT_EQ(failureOf([&] { loadSettings(settings, game); }), kPathFileAccessError);
  EXPECT_EQ(failureOf([&] { saveSettings(settings, game); }), kPathFileAccessError);
  EXPECT_EQ(failureOf([&] { loadLockoutList(list, game); }), kPathNotFound);
  EXPECT_EQ(failureOf([&] { saveLockoutList(list, game); }), kPathNotFound);
  EXPECT_EQ(directory.snapshot(), before);
}

TEST(FileLayerTest, AMissingGameDirectoryIsAPathNotFound) {
  TempDirectory directory;
  // Built outside failureOf, so making the object for a missing directory must not fail; the
  // failure is due at the load or save. It is kPathNotFound, although a plain ENOENT maps to
  // kFileNotFound.
  GameDirectory gone(directory.path() / "gone");
  Settings settings;
  EXPECT_EQ(failureOf([&] { loadSettings(settings, gone); }), kPathNotFound);
  EXPECT_EQ(failureOf([&] { saveSettings(settings, gone); }), kPathNotFound);
}

TEST(FileLayerTest, AReadOnlyFileIsRefusedAndKept) {
  if (::geteuid() == 0) GTEST_SKIP() << "root may write any file";
  TempDirectory directory;
  directory.write("KELPO.CFG", settingsBytes("Old"));
  fs::permissions(directory.path() / "KELPO.CFG", fs::perms(0444));
  GameDirectory game(directory.path());
  Settings settings;
  // Even the load is refused, though the file may be read.
  EXPECT_EQ(failureOf([&] { loadSettings(settings, game); }), kPathFileAccessError);
  // The directory is writable, so a rename over the file would succeed whatever the file's own
  // bits say. The refusal has to come from the old file's permissions before anything is replaced.
  EXPECT_EQ(failureOf([&] { saveSettings(settings, game); }), kPathFileAccessError);
  EXPECT_EQ(directory.read("KELPO.CFG"), settingsBytes("Old"));
}

}  // namespace
}  // namespace kelpo
