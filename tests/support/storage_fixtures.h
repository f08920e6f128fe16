// A temporary game directory and a file system whose calls can be made to fail.
#pragma once

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "console/failure.h"
#include "storage/file_system_seam.h"
#include "storage/game_directory.h"
#include "support/file_attributes_support.h"

namespace kelpo::testing_support {

// A game directory for one run of its own, where a call takes the run's directory:
//   saveSettings(settings, OneRun(game.path()));
class OneRun {
 public:
  // The arguments go straight to GameDirectory's constructor, so a OneRun is built from whatever
  // that takes, such as a path.
  template <typename... Arguments>
  explicit OneRun(Arguments&&... arguments) : directory_(std::forward<Arguments>(arguments)...) {}
  // The conversion yields a non-const reference, which a temporary GameDirectory could not bind
  // to. A OneRun written in a call's argument list lives until the end of that full expression, so
  // the reference must not be kept longer.
  operator GameDirectory&() { return directory_; }

 private:
  GameDirectory directory_;
};

// The body run in a child process with a mount namespace of its own, so that no mount it
// makes (a bind mount of a node's directory) outlives it.
enum class InMountNamespace { kPassed, kFailed, kCannotBeMade };
// The result comes back as the child's exit status: 0 passed, 1 failed, 77 no namespace. Whatever
// the body changes in memory stays in the child, so it has to report through its return value.
inline InMountNamespace inOwnMountNamespace(const std::function<bool()>& body) {
  const pid_t child = fork();
  if (child == 0) {
    // A new namespace starts as a copy whose mounts may still be shared with the parent's, so the
    // whole tree is made private before the body runs. Otherwise its mounts could propagate back.
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      // _exit skips the exit handlers and the flushing of stdio buffers copied from the parent,
      // which would otherwise happen in both processes.
      _exit(77);
    }
    // Stays false when body() throws, so an exception counts as a failure. Let out, it would
    // unwind into the caller's code inside the child, a second copy of the test process.
    bool passed = false;
    try {
      passed = body();
    } catch (...) {
    }
    _exit(passed ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  // 77 is looked for first, since the test below would take it for an ordinary failure. A child
  // killed by a signal has no exit code and gives kFailed.
  if (WIFEXITED(status) && WEXITSTATUS(status) == 77) return InMountNamespace::kCannotBeMade;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? InMountNamespace::kPassed
                                                      : InMountNamespace::kFailed;
}

// The failure number of the run, 0 when it ends normally.
inline int failureOf(const std::function<void()>& run) {
  // Only a RuntimeFailure is turned into a number; other exceptions pass through to the caller.
  try {
    run();
  } catch (const RuntimeFailure& failure) {
    return failure.number();
  }
  return 0;
}

// How snapshot() shows a file.
inline std::string fileEntry(unsigned mode, std::string_view bytes) {
  // Mode 0644 with the bytes "hi" gives "mode 644: hi": octal without a leading zero, the bytes
  // unescaped.
  std::ostringstream entry;
  entry << "mode " << std::oct << mode << ": " << bytes;
  return entry.str();
}

// The permission bits a newly created file gets.
inline unsigned newFileMode() {
  // The mask can be read only by setting it, so it is put back at once. It belongs to the whole
  // process, so no other thread should create files meanwhile. A mask of 022 gives 0666 & ~022 =
  // 0644.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// Owns a freshly made directory from construction to destruction and removes it with its contents.
// The names its methods take and return are relative to that directory.
class TempDirectory {
 public:
  TempDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kelpo-XXXXXX").string();
    // mkdtemp writes the chosen name over the six X's, so it needs a writable buffer, and path_
    // can be set only afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  // A copy would name the same directory, and whichever was destroyed first would remove it under
  // the other.
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;
  ~TempDirectory() {
    // The error_code overload keeps a failed removal from throwing out of the destructor, which
    // would end the program. Links are removed, not followed.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }

  const std::filesystem::path& path() const { return path_; }

  // An existing file loses its old bytes but keeps its permission bits. The stream closes on
  // return, so the new bytes can be read back at once.
  void write(const std::string& name, std::string_view bytes) const {
    std::ofstream file(path_ / name, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

  // A missing file reads as an empty string; exists() tells the two apart.
  std::string read(const std::string& name) const {
    std::ifstream file(path_ / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  }

  bool exists(const std::string& name) const {
    // symlink_status looks at the link itself, so a link whose target is gone still exists.
    return std::filesystem::exists(std::filesystem::symlink_status(path_ / name));
  }

  // Every entry below the directory with what it holds: a file's permission bits and
  // bytes, a link's target, or "directory".
  std::map<std::string, std::string> snapshot() const {
    std::map<std::string, std::string> entries;
    // Subdirectories are entered, links to directories are not. A nested file appears as
    // "sub/file", and the map sorts the names, so two snapshots compare equal whatever order the
    // directory lists them in.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path_)) {
      const std::string name = entry.path().lexically_relative(path_).string();
      const auto status = entry.symlink_status();
      if (std::filesystem::is_symlink(status)) {
        entries[name] = "link to " + std::filesystem::read_symlink(entry.path()).string();
      } else if (std::filesystem::is_directory(status)) {
        entries[name] = "directory";
      } else {
        // What is neither link nor directory is read to its end, so the tree must hold no pipe or
        // endless device; entries() names those without reading them.
        entries[name] = fileEntry(static_cast<unsigned>(status.permissions()), read(name));
        for (const auto& [attribute, value] : attributesOf(entry.path())) {
          entries[name] += "; " + attribute + "=" + value;
        }
      }
    }
    return entries;
  }

  // Each entry of the directory itself with what it holds: a file's bytes, a link's
  // target, or what kind of entry it is. Only plain files are read, since a pipe or a
  // device would block or never end.
  std::map<std::string, std::string> entries() const {
    std::map<std::string, std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) {
      const std::string name = entry.path().filename().string();
      const auto status = entry.symlink_status();
      // The status is the link's own, so a link to a directory or pipe is shown as a link.
      if (std::filesystem::is_symlink(status)) {
        found[name] = "link to " + std::filesystem::read_symlink(entry.path()).string();
      } else if (std::filesystem::is_directory(status)) {
        found[name] = "directory";
      } else if (std::filesystem::is_fifo(status)) {
        found[name] = "pipe";
      } else if (std::filesystem::is_character_file(status)) {
        found[name] = "device";
      } else {
        found[name] = read(name);
      }
    }
    return found;
  }

  // Every entry, hidden ones included.
  std::set<std::string> names() const {
    std::set<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) {
      found.insert(entry.path().filename().string());
    }
    return found;
  }

 private:
  std::filesystem::path path_;
};

// The values index the table in fileCallName(), so a new call goes at the same position in both.
enum class FileCall {
  kOpen,
  kRead,
  kWrite,
  kFsync,
  kFstat,
  kFchmod,
  kClose,
  kLstat,
  kReadlink,
  kRename,
  kUnlink,
  kList,
  kFchown,
  kLseek,
  kFtruncate,
  kFlock,
  kListXattr,
  kGetXattr,
  kSetXattr,
  kRemoveXattr,
  kFileLock,
  kGetFlags,
  kSetFlags,
};

inline const char* fileCallName(FileCall call) {
  constexpr const char* kNames[] = {"open",   "read",      "write",    "fsync",    "fstat",
                                    "fchmod", "close",     "lstat",    "readlink", "rename",
                                    "unlink", "list",      "fchown",   "lseek",    "ftruncate",
                                    "flock",  "listxattr", "getxattr", "setxattr", "removexattr",
                                    "fcntl lock", "getflags", "setflags"};
  return kNames[static_cast<int>(call)];
}

// The real file system, except that the n-th call of one kind fails with a chosen
// errno. Reads and writes can also be cut short to test the loops around them.
class FaultyFileSystem : public PosixFileSystem {
 public:
  // Arms a single fault, replacing the one before. Calls are counted from the object's
  // construction, not from here: after two writes, failOn(FileCall::kWrite, 3, ENOSPC) fails the
  // very next one, and later writes go through again.
  void failOn(FileCall call, int nth, int error) {
    call_ = call;
    nth_ = nth;
    error_ = error;
  }
  // Caps each read and write. With 3, a caller looping over 10 bytes writes 3, 3, 3 and 1, and
  // each piece counts as a call, so a fault on the second write leaves 3 bytes written.
  void limitTransfers(std::size_t bytes) { transferLimit_ = bytes; }

  bool fired() const { return fired_; }
  bool renamed() const { return renamed_; }  // a rename went through
  // Every call made, in order.
  const std::vector<FileCall>& log() const { return log_; }

  // As in most overrides here, the fault takes the place of the real call: a failed open creates
  // nothing, and errno is already set when -1 is returned.
  int open(const std::string& path, int flags, mode_t mode) override {
    return fault(FileCall::kOpen) ? -1 : PosixFileSystem::open(path, flags, mode);
  }
  ssize_t read(int fd, void* buffer, size_t size) override {
    if (fault(FileCall::kRead)) return -1;
    return PosixFileSystem::read(fd, buffer, std::min(size, transferLimit_));
  }
  ssize_t write(int fd, const void* buffer, size_t size) override {
    if (fault(FileCall::kWrite)) return -1;
    return PosixFileSystem::write(fd, buffer, std::min(size, transferLimit_));
  }
  int fsync(int fd) override { return fault(FileCall::kFsync) ? -1 : PosixFileSystem::fsync(fd); }
  int fstat(int fd, struct stat& status) override {
    return fault(FileCall::kFstat) ? -1 : PosixFileSystem::fstat(fd, status);
  }
  int fchmod(int fd, mode_t mode) override {
    return fault(FileCall::kFchmod) ? -1 : PosixFileSystem::fchmod(fd, mode);
  }
  int fchown(int fd, uid_t owner, gid_t group) override {
    return fault(FileCall::kFchown) ? -1 : PosixFileSystem::fchown(fd, owner, group);
  }
  off_t lseek(int fd, off_t offset, int whence) override {
    return fault(FileCall::kLseek) ? -1 : PosixFileSystem::lseek(fd, offset, whence);
  }
  int ftruncate(int fd, off_t length) override {
    return fault(FileCall::kFtruncate) ? -1 : PosixFileSystem::ftruncate(fd, length);
  }
  int flock(int fd, int operation) override {
    return fault(FileCall::kFlock) ? -1 : PosixFileSystem::flock(fd, operation);
  }
  // Counted apart from flock(). The word struct is needed because the member function flock hides
  // the type's name.
  int fileLock(int fd, int command, struct flock& lock) override {
    return fault(FileCall::kFileLock) ? -1 : PosixFileSystem::fileLock(fd, command, lock);
  }
  // Like a real failing close, the descriptor is gone all the same.
  int close(int fd) override {
    // The fault is tested after the real close, so its errno is the one the caller sees.
    const int result = PosixFileSystem::close(fd);
    return fault(FileCall::kClose) ? -1 : result;
  }
  int lstat(const std::string& path, struct stat& status) override {
    return fault(FileCall::kLstat) ? -1 : PosixFileSystem::lstat(path, status);
  }
  ssize_t readlink(const std::string& path, std::string& target) override {
    return fault(FileCall::kReadlink) ? -1 : PosixFileSystem::readlink(path, target);
  }
  int rename(const std::string& from, const std::string& to) override {
    if (fault(FileCall::kRename)) return -1;
    const int result = PosixFileSystem::rename(from, to);
    // Stays true once any rename has succeeded, even if a later one fails.
    renamed_ = renamed_ || result == 0;
    return result;
  }
  // Shares kRename and its count with rename(): after one rename(), this is the second call.
  int renameNoReplace(const std::string& from, const std::string& to) override {
    if (fault(FileCall::kRename)) return -1;
    const int result = PosixFileSystem::renameNoReplace(from, to);
    renamed_ = renamed_ || result == 0;
    return result;
  }
  int unlink(const std::string& path) override {
    return fault(FileCall::kUnlink) ? -1 : PosixFileSystem::unlink(path);
  }
  int listDirectory(const std::string& path, std::vector<std::string>& names) override {
    return fault(FileCall::kList) ? -1 : PosixFileSystem::listDirectory(path, names);
  }
  ssize_t flistxattr(int fd, std::string& names) override {
    return fault(FileCall::kListXattr) ? -1 : PosixFileSystem::flistxattr(fd, names);
  }
  ssize_t fgetxattr(int fd, const std::string& name, std::string& value) override {
    return fault(FileCall::kGetXattr) ? -1 : PosixFileSystem::fgetxattr(fd, name, value);
  }
  // Counted together with fgetxattr() as kGetXattr.
  ssize_t lgetxattr(const std::string& path, const std::string& name, std::string& value) override {
    return fault(FileCall::kGetXattr) ? -1 : PosixFileSystem::lgetxattr(path, name, value);
  }
  int fsetxattr(int fd, const std::string& name, std::string_view value) override {
    return fault(FileCall::kSetXattr) ? -1 : PosixFileSystem::fsetxattr(fd, name, value);
  }
  int fremovexattr(int fd, const std::string& name) override {
    return fault(FileCall::kRemoveXattr) ? -1 : PosixFileSystem::fremovexattr(fd, name);
  }
  int getFileFlags(int fd, int& flags) override {
    return fault(FileCall::kGetFlags) ? -1 : PosixFileSystem::getFileFlags(fd, flags);
  }
  int setFileFlags(int fd, int flags) override {
    return fault(FileCall::kSetFlags) ? -1 : PosixFileSystem::setFileFlags(fd, flags);
  }

 private:
  // Logs and counts the call, then says whether it is the one to fail. Each override asks exactly
  // once, or the count would drift.
  bool fault(FileCall call) {
    log_.push_back(call);
    // The increment comes first in the condition so that calls of other kinds are counted too,
    // ready for a later failOn().
    if (++counts_[call] != nth_ || call != call_) return false;
    fired_ = true;
    errno = error_;
    return true;
  }

  FileCall call_ = FileCall::kOpen;
  // Counts start at 1, so 0 matches no call and nothing fails until failOn().
  int nth_ = 0;
  int error_ = 0;
  // The largest size_t, so std::min leaves sizes alone until a limit is set.
  std::size_t transferLimit_ = static_cast<std::size_t>(-1);
  std::map<FileCall, int> counts_;
  std::vector<FileCall> log_;
  bool fired_ = false;
  bool renamed_ = false;
};

}  // namespace kelpo::testing_support
