#include "terminal/internal/print_spooler.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <utility>

#include "console/failure.h"
#include "terminal/internal/tty_session.h"
#include "terminal/descriptor_write.h"

extern char** environ;

namespace kelpo {
namespace {

constexpr const char* kSpooler = "lpr";

// The program in the first absolute directory of PATH that has it; empty when none
// does. An empty or relative entry names the current directory or one below it: the
// game's directory, where another account's `lpr` would run as whoever runs this.
std::string onPath(const char* program) {
  const char* path = std::getenv("PATH");
  const std::string directories = path != nullptr ? path : "/usr/bin:/bin";
  std::size_t from = 0;
  while (from <= directories.size()) {
    std::size_t to = directories.find(':', from);
    if (to == std::string::npos) to = directories.size();
    std::string candidate = directories.substr(from, to - from);
    from = to + 1;
    if (!candidate.starts_with('/')) continue;
    candidate.push_back('/');
    candidate.append(program);
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

}  // namespace

PrintSpooler::~PrintSpooler() {
  try {
    stop();
  } catch (const EndedBySignal&) {
    // The run ends at the signal all the same; the spooler finishes on its own.
  }
}

bool PrintSpooler::toggle() {
  if (on()) {
    stop();
    return true;
  }
  const std::string spooler = onPath(kSpooler);
  if (spooler.empty()) return false;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  // Our end waits for room beside the signals (TtySession::awaitOrEnd), not in write().
  fcntl(fds[1], F_SETFL, fcntl(fds[1], F_GETFL) | O_NONBLOCK);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
  // The spooler's own messages would land on the screen.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  // This process ignores SIGPIPE and SIGXFSZ to see them as failed writes; an ignored
  // signal stays ignored across exec, and the spooler is to get the usual ones.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGXFSZ);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  // The session (TtySession) blocks the signals that end the run (it reads them from a
  // descriptor); a blocked signal stays blocked across exec.
  sigset_t mask;
  TtySession::childSignalMask(mask);
  posix_spawnattr_setsigmask(&attributes, &mask);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  char* argv[] = {const_cast<char*>(kSpooler), nullptr};
  const int failed = posix_spawn(&child_, spooler.c_str(), &actions, &attributes, argv, environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[0]);
  if (failed != 0) {
    ::close(fds[1]);
    child_ = -1;
    return false;
  }
  pipe_ = fds[1];
  return true;
}

void PrintSpooler::write(std::string_view text) {
  if (!on()) return;
  const int fd = pipe_;
  const int error = writeAllToDescriptor(fd, text, [this, fd] {
    session_.awaitOrEnd(fd, POLLOUT);
    return true;
  });
  if (error != 0) stop();
}

void PrintSpooler::stop() {
  if (pipe_ >= 0) ::close(pipe_);
  pipe_ = -1;
  if (child_ > 0) awaitEnd();
  child_ = -1;
}

// The job is printed once the spooler has read it all and ended. Where the end cannot
// be watched (no pidfd), waitpid waits as before.
void PrintSpooler::awaitEnd() {
  const pid_t child = std::exchange(child_, -1);
  const int end = static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
  if (end >= 0) {
    try {
      session_.awaitOrEnd(end, POLLIN);
    } catch (const EndedBySignal&) {
      ::close(end);
      throw;
    }
    ::close(end);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace kelpo
