#include "storage/file_locks.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/time.h>

#include <algorithm>
#include <cerrno>
#include <tuple>

#include "console/failure.h"
#include "storage/file_system_seam.h"

namespace kelpo {
namespace {

struct flock wholeFile(short type) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  return lock;  // l_start 0, l_len 0: to the end, however long the file grows
}

volatile sig_atomic_t stopSignal = 0;

extern "C" void noteWaitSignal(int signal) {
  if (signal != SIGALRM) stopSignal = signal;
}

// For as long as a wait lasts: SIGINT and SIGTERM noted, and a tick every tenth of a
// second, each interrupting the blocked fcntl (no SA_RESTART), so the wait looks at the
// clock and the signals even when one came just before the call began.
class WaitInterrupts {
 public:
  WaitInterrupts() {
    stopSignal = 0;
    struct sigaction action {};
    action.sa_handler = noteWaitSignal;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
      sigaction(kSignals[i], &action, &old_[i]);
    }
    const struct itimerval tick {{0, kTickMicroseconds}, {0, kTickMicroseconds}};
    setitimer(ITIMER_REAL, &tick, &oldTimer_);
  }
  WaitInterrupts(const WaitInterrupts&) = delete;
  WaitInterrupts& operator=(const WaitInterrupts&) = delete;
  ~WaitInterrupts() {
    setitimer(ITIMER_REAL, &oldTimer_, nullptr);
    for (std::size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &old_[i], nullptr);
  }

 private:
  static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGALRM};
  static constexpr long kTickMicroseconds = 100'000;
  struct sigaction old_[std::size(kSignals)] {};
  struct itimerval oldTimer_ {};
};

int lockOnce(FileSystem& files, int fd, int command) {
  struct flock lock = wholeFile(F_WRLCK);
  if (files.fileLock(fd, command, lock) == 0) return 0;
  // F_OFD_SETLK says EAGAIN or EACCES for a lock in the way.
  return errno == EACCES ? EAGAIN : errno;
}

int waitForLock(FileSystem& files, int fd, const LockWait& wait) {
  using Clock = std::chrono::steady_clock;
  const auto deadline =
      wait.limit ? Clock::now() + *wait.limit : Clock::time_point::max();
  int error;
  {
    const WaitInterrupts interrupts;
    do {
      error = lockOnce(files, fd, F_OFD_SETLKW);
    } while (error == EINTR && stopSignal == 0 && Clock::now() < deadline);
  }
  if (stopSignal != 0) throw EndedBySignal(stopSignal);
  if (error != EINTR) return error;
  return lockOnce(files, fd, F_OFD_SETLK);  // the time ran out: a last look
}

}  // namespace

int takeWriteLock(FileSystem& files, int fd, const LockWait& wait) {
  if (wait.waits) return waitForLock(files, fd, wait);
  int error;
  do {
    error = lockOnce(files, fd, F_OFD_SETLK);
  } while (error == EINTR);
  return error;
}

bool readLockOnly(FileSystem& files, int fd) {
  // The lock a read lock would meet: a write lock, or none when only read locks are held.
  struct flock lock = wholeFile(F_RDLCK);
  if (files.fileLock(fd, F_OFD_GETLK, lock) != 0) return false;
  return lock.l_type == F_UNLCK;
}

bool cannotLockHere(int error) {
  return error == ENOLCK || error == ENOTSUP || error == EOPNOTSUPP || error == EINVAL;
}

bool sameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool FileLocks::holds(const struct stat& file) const {
  return std::ranges::any_of(held_, [&](const Held& held) { return sameFile(held.file, file); });
}

FileLocks::~FileLocks() {
  for (const Held& held : held_) std::ignore = files_->close(held.fd);
}

void FileLocks::keep(int fd, const struct stat& file) { held_.push_back({file, fd}); }

void FileLocks::release(const struct stat& file) {
  held_.remove_if([&](const Held& held) {
    if (!sameFile(held.file, file)) return false;
    std::ignore = files_->close(held.fd);
    return true;
  });
}

}  // namespace kelpo
