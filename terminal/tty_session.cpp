// Raw mode and signals. Every step that changes the process or the terminal pushes its
// own undo; leaving pops them in reverse, each independent of the others.
#include "terminal/internal/tty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <stdexcept>

#include "console/failure.h"
#include "terminal/internal/raw_modes.h"
#include "terminal/descriptor_write.h"

namespace kelpo {
namespace {

// The process-wide state of the one session: signal handlers, the exit and terminate
// hooks reach only globals. Plain data, written before the handlers go in (or swapped
// in whole, for the leave bytes).
struct ProcessWideState {
  bool claimed = false;  // a session exists: a second is refused
  bool atExitRegistered = false;
  std::terminate_handler previousTerminate = nullptr;
  int fd = -1;        // the terminal whose modes the session sets
  int screenFd = -1;  // where the screen goes: the same terminal, perhaps another descriptor
  bool hasTermios = false;
  termios original{};
  termios raw{};
  int wakeWrite = -1;
  char leave[2][512] = {};
  std::size_t leaveLength[2] = {0, 0};
  std::atomic<int> leaveIndex{0};
  char enter[128] = {};
  std::size_t enterLength = 0;
  volatile sig_atomic_t interrupt = 0;
  volatile sig_atomic_t resize = 0;
  volatile sig_atomic_t resumed = 0;
  volatile sig_atomic_t gone = 0;
  volatile sig_atomic_t restoredForStop = 0;
  volatile sig_atomic_t continues = 0;  // SIGCONTs so far
  volatile sig_atomic_t active = 0;
  // Set with every flag above, so that a look at the flags needs no call when none is.
  volatile sig_atomic_t woken = 0;
  // The ending signals are blocked and read from a descriptor; maskBefore is the mask
  // the process had, which children get back.
  bool endingBlocked = false;
  sigset_t maskBefore{};
};
ProcessWideState processWide;

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP};
constexpr int kFlagSignals[] = {SIGINT, SIGWINCH};
// Every other signal whose default action ends the process (the real-time ones too):
// the run ends as for SIGTERM, the terminal put back on the way out, with the
// signal's status (EndedBySignal).
constexpr int kEndingSignals[] = {SIGHUP,  SIGTERM, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM,  SIGVTALRM,
                                  SIGPROF, SIGXCPU, SIGPWR,  SIGSYS,  SIGIO,   SIGSTKFLT};

// How long an emergency write waits for a terminal that takes nothing (nobody reads a
// pseudo-terminal any more) before it gives up.
constexpr int kEmergencyRoomWaitMs = 100;

// Async-signal-safe.
bool roomWithin(int fd, int timeoutMs) {
  pollfd room{fd, POLLOUT, 0};
  return ::poll(&room, 1, timeoutMs) > 0;
}

void writeRaw(const char* bytes, std::size_t length) {
  const int fd = processWide.screenFd;
  if (fd < 0) return;
  // A terminal that is gone (EIO) or full leaves nothing more to do.
  std::ignore = writeAllToDescriptor(fd, std::string_view(bytes, length),
                                     [fd] { return roomWithin(fd, kEmergencyRoomWaitMs); });
}

// A description of the screen's own (a terminal's, or a pipe's where the output is
// redirected into one), not blocking, so that a write that nobody takes waits in poll()
// beside the signals: the description fd shares with the shell stays blocking. -1 for
// a file, which never keeps a write waiting, and where it cannot be had (a socket).
int ownNonBlockingDescription(int fd) {
  struct stat given {};
  if (fd < 0 || fstat(fd, &given) != 0) return -1;
  const bool terminal = S_ISCHR(given.st_mode) && isatty(fd) == 1;
  if (!terminal && !S_ISFIFO(given.st_mode)) return -1;
  char path[32];
  std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
  const int own = ::open(path, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (own < 0) return -1;
  struct stat opened {};
  const bool same = fstat(own, &opened) == 0 && opened.st_mode == given.st_mode &&
                    (terminal ? opened.st_rdev == given.st_rdev
                              : opened.st_dev == given.st_dev && opened.st_ino == given.st_ino);
  if (!same) {
    ::close(own);
    return -1;
  }
  return own;
}

void wake() {
  processWide.woken = 1;
  if (processWide.wakeWrite < 0) return;
  const char byte = 1;
  [[maybe_unused]] const ssize_t ignored = ::write(processWide.wakeWrite, &byte, 1);
}

// Puts the original modes back even from a background job, where tcsetattr would
// otherwise stop the process with SIGTTOU. Async-signal-safe.
void restoreOriginalModes() {
  if (!processWide.hasTermios) return;
  sigset_t ttou, old;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  sigprocmask(SIG_BLOCK, &ttou, &old);
  tcsetattr(processWide.fd, TCSADRAIN, &processWide.original);
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

// Async-signal-safe: the prepared bytes, then the original modes.
void restoreTerminal() {
  const int index = processWide.leaveIndex.load();
  writeRaw(processWide.leave[index], processWide.leaveLength[index]);
  restoreOriginalModes();
}

void enterRawMode() {
  if (processWide.hasTermios) tcsetattr(processWide.fd, TCSADRAIN, &processWide.raw);
  writeRaw(processWide.enter, processWide.enterLength);
}

void onFlag(int signal);

void onFlag(int signal) {
  const int saved = errno;
  switch (signal) {
    case SIGINT:
      processWide.interrupt = 1;
      break;
    case SIGWINCH:
      processWide.resize = 1;
      break;
    default:
      processWide.gone = signal;
      break;
  }
  wake();
  errno = saved;
}

// The stops: Ctrl-Z, and a read or a mode change from the background.
constexpr int kStopSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU};

void onStop(int signal, siginfo_t* info, void*);

// Async-signal-safe: the handler puts itself back after a stop.
void installStopHandler(int signal) {
  struct sigaction action {};
  action.sa_sigaction = onStop;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
}

// A stop from the keyboard or from kill puts the terminal back first. The kernel's own
// SIGTTIN and SIGTTOU come to a process in the background, whose terminal is another's
// by then: it stops without touching it.
void onStop(int signal, siginfo_t* info, void*) {
  const int saved = errno;
  const bool fromBackground = signal != SIGTSTP && info != nullptr && info->si_code > 0;
  if (!fromBackground && !processWide.restoredForStop) restoreTerminal();
  processWide.restoredForStop = 0;
  std::signal(signal, SIG_DFL);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, signal);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  const sig_atomic_t continuesBefore = processWide.continues;
  raise(signal);
  // Continued: the SIGCONT that did it has already been handled (raw mode back, a
  // repaint asked for); only this handler still has to go back in. Without a SIGCONT
  // the kernel discarded the stop (an orphaned process group): the terminal is taken
  // back here.
  if (!fromBackground && processWide.continues == continuesBefore) {
    enterRawMode();
    processWide.resumed = 1;
    wake();
  }
  installStopHandler(signal);
  errno = saved;
}

void onContinue(int) {
  const int saved = errno;
  enterRawMode();
  processWide.continues = processWide.continues + 1;
  processWide.resumed = 1;
  wake();
  errno = saved;
}

void onFatal(int signal) {
  restoreTerminal();
  raise(signal);  // SA_RESETHAND put the default action back
}

void restoreAtExit() {
  if (processWide.active) restoreTerminal();
}

void restoreOnTerminate() {
  if (processWide.active) restoreTerminal();
  if (processWide.previousTerminate != nullptr) processWide.previousTerminate();
  std::abort();
}

void copyInto(char* target, std::size_t capacity, std::size_t& length, std::string_view bytes) {
  length = std::min(bytes.size(), capacity);
  if (length > 0) std::memcpy(target, bytes.data(), length);  // an empty view may hold no data
}

}  // namespace

TtySession::TtySession(int fd, int screenFd, bool readsKeys, const termios* modes)
    : fd_(fd), screenFd_(screenFd) {
  if (std::exchange(processWide.claimed, true)) {
    throw std::logic_error("a terminal session already holds this process's signals");
  }
  // What a session before this one recorded is not this one's.
  processWide.gone = 0;
  processWide.interrupt = 0;
  processWide.resize = 0;
  processWide.resumed = 0;
  try {
    // First, so that the mask goes back last: an ending signal that comes while the
    // session is undone finds the terminal already put back.
    watchEndingSignals();
    enterRawModes(modes, readsKeys);
    openScreen();
    openWakePipe();
    catchSignals();
    restoreOnEveryExit();
  } catch (...) {
    undoAll();
    throw;
  }
}

void TtySession::enterRawModes(const termios* modes, bool readsKeys) {
  processWide.fd = fd_;
  processWide.screenFd = screenFd_;
  if (modes != nullptr) processWide.original = *modes;
  if (fd_ < 0 || (modes == nullptr && tcgetattr(fd_, &processWide.original) != 0)) return;
  processWide.hasTermios = true;
  processWide.raw = rawModes(processWide.original, readsKeys);
  tcsetattr(fd_, TCSADRAIN, &processWide.raw);
  undo_.push_back(restoreOriginalModes);
}

void TtySession::openScreen() {
  const int own = ownNonBlockingDescription(screenFd_);
  if (own >= 0) {
    writeFd_ = own;
    undo_.push_back([this] {
      processWide.screenFd = screenFd_;
      ::close(writeFd_);
      writeFd_ = screenFd_;
    });
  }
  processWide.screenFd = writeFd_;
}

// The handlers write a byte to it, so that a wait wakes for a signal that came just
// before it began.
void TtySession::openWakePipe() {
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) return;
  processWide.wakeWrite = pipeFds[1];
  const int readEnd = pipeFds[0];
  undo_.push_back([readEnd] {
    ::close(processWide.wakeWrite);
    processWide.wakeWrite = -1;
    ::close(readEnd);
  });
  wakeRead_ = readEnd;
}

void TtySession::catchSignals() {
  // Writing to a closed pipe or past the file-size limit must fail as a write, to be
  // reported, not kill the process.
  for (const int ignored : {SIGPIPE, SIGXFSZ}) catchSignal(ignored, SIG_IGN);
  for (const int signal : kFlagSignals) catchSignal(signal, onFlag);
  if (endingFd_ < 0) catchEndingSignals();
  for (const int signal : kFatalSignals) catchSignal(signal, onFatal, SA_RESETHAND);
  for (const int signal : kStopSignals) catchSignal(signal, onStop);
  catchSignal(SIGCONT, onContinue);
}

// exit() called unawares and an uncaught exception still put the terminal back.
void TtySession::restoreOnEveryExit() {
  if (!std::exchange(processWide.atExitRegistered, true)) std::atexit(restoreAtExit);
  processWide.previousTerminate = std::set_terminate(restoreOnTerminate);
  undo_.push_back([] { std::set_terminate(processWide.previousTerminate); });
  processWide.active = 1;
  undo_.push_back([] { processWide.active = 0; });
}

void TtySession::undoAll() {
  while (!undo_.empty()) {
    undo_.back()();
    undo_.pop_back();
  }
  processWide.fd = -1;
  processWide.screenFd = -1;
  processWide.hasTermios = false;
  processWide.claimed = false;
}

namespace {

// Every signal whose default action would end the process, less those caught.
sigset_t endingSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : kEndingSignals) sigaddset(&set, signal);
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) sigaddset(&set, signal);
  return set;
}

}  // namespace

void TtySession::watchEndingSignals() {
  sigset_t ending = endingSignals();
  sigset_t before;
  if (sigprocmask(SIG_BLOCK, &ending, &before) != 0) return;
  // One blocked by whoever started the run stays pending, unread, as it did before.
  for (int signal = 1; signal < NSIG; ++signal) {
    if (sigismember(&before, signal) == 1) sigdelset(&ending, signal);
  }
  const int endingFd = signalfd(-1, &ending, SFD_NONBLOCK | SFD_CLOEXEC);
  if (endingFd < 0) {
    sigprocmask(SIG_SETMASK, &before, nullptr);
    return;
  }
  endingFd_ = endingFd;
  processWide.maskBefore = before;
  processWide.endingBlocked = true;
  undo_.push_back([this, before] {
    // What is still pending would end the process as the mask goes back: the run is
    // over, as it would be had the signal come a moment earlier.
    signalfd_siginfo pending[8];
    while (::read(endingFd_, pending, sizeof pending) > 0) {
    }
    ::close(endingFd_);
    endingFd_ = -1;
    processWide.endingBlocked = false;
    sigprocmask(SIG_SETMASK, &before, nullptr);
  });
}

void TtySession::catchSignal(int signal, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  catchSignal(signal, action);
}

void TtySession::catchSignal(int signal, void (*handler)(int, siginfo_t*, void*), int flags) {
  struct sigaction action {};
  action.sa_sigaction = handler;
  action.sa_flags = SA_SIGINFO | flags;
  catchSignal(signal, action);
}

void TtySession::catchSignal(int signal, struct sigaction action) {
  struct sigaction old {};
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, &old);
  undo_.push_back([signal, old] { sigaction(signal, &old, nullptr); });
}

// Where no signal descriptor can be had: a handler for each ending signal.
void TtySession::catchEndingSignals() {
  const sigset_t ending = endingSignals();
  for (int signal = 1; signal < NSIG; ++signal) {
    if (sigismember(&ending, signal) != 1) continue;
    struct sigaction old {};
    sigaction(signal, nullptr, &old);
    if (old.sa_handler == SIG_IGN) continue;  // ignored by whoever started the run (nohup)
    catchSignal(signal, onFlag);
  }
}

void TtySession::takeEndingSignals() {
  signalfd_siginfo came[8];
  ssize_t n;
  while ((n = ::read(endingFd_, came, sizeof came)) > 0) {
    for (std::size_t i = 0; i < static_cast<std::size_t>(n) / sizeof came[0]; ++i) {
      const int signal = static_cast<int>(came[i].ssi_signo);
      struct sigaction now {};
      // Ignored by whoever started the run (nohup): it stays without effect.
      if (sigaction(signal, nullptr, &now) == 0 && now.sa_handler == SIG_IGN) continue;
      processWide.gone = signal;
    }
    if (static_cast<std::size_t>(n) < sizeof came) break;
  }
}

void TtySession::childSignalMask(sigset_t& mask) {
  if (processWide.endingBlocked) {
    mask = processWide.maskBefore;
  } else {
    sigprocmask(SIG_SETMASK, nullptr, &mask);
  }
}

TtySession::~TtySession() { undoAll(); }

void TtySession::setEnterBytes(std::string_view bytes) {
  processWide.enterLength = 0;
  copyInto(processWide.enter, sizeof processWide.enter, processWide.enterLength, bytes);
}

void TtySession::setLeaveBytes(std::string_view bytes) {
  const int next = 1 - processWide.leaveIndex.load();
  copyInto(processWide.leave[next], sizeof processWide.leave[next], processWide.leaveLength[next],
           bytes);
  processWide.leaveIndex.store(next);
}

void TtySession::dispatchSignals() {
  if (processWide.woken) {
    processWide.woken = 0;
    drainWake();
  }
  if (processWide.gone != 0) {
    const int signal = processWide.gone;
    throw EndedBySignal(signal);
  }
  if (processWide.interrupt) {
    processWide.interrupt = 0;
    interrupt_ = true;
  }
  if (processWide.resize || processWide.resumed) {
    processWide.resize = 0;
    processWide.resumed = 0;
    if (repaint_) repaint_();
  }
}

bool TtySession::takeInterrupt() {
  dispatchSignals();
  return std::exchange(interrupt_, false);
}

void TtySession::drainWake() {
  char buffer[64];
  while (wakeRead_ >= 0 && ::read(wakeRead_, buffer, sizeof buffer) > 0) {
  }
}

void TtySession::suspend() {
  if (processWide.hasTermios) tcsetattr(fd_, TCSADRAIN, &processWide.original);
  processWide.restoredForStop = 1;
  raise(SIGTSTP);  // the handler stops the process and takes the terminal back after
}

int TtySession::writeToScreen(std::string_view bytes) {
  const int fd = writeFd_;
  return writeAllToDescriptor(fd, bytes, [this, fd] {
    // The run is ending (the way out is written): what can still go, goes.
    if (processWide.gone != 0) return roomWithin(fd, kEmergencyRoomWaitMs);
    awaitOrEnd(fd, POLLOUT);
    return true;
  });
}

void TtySession::write(std::string_view bytes) {
  if (writeToScreen(bytes) != 0) throw EndedBySignal(SIGHUP);
}

void TtySession::throwIfEnding() const {
  if (processWide.gone != 0) throw EndedBySignal(processWide.gone);
}

void TtySession::awaitOrEnd(int fd, short events) {
  for (;;) {
    throwIfEnding();
    pollfd fds[3] = {{fd, events, 0}, {wakeRead_, POLLIN, 0}, {endingFd_, POLLIN, 0}};
    const int ready = ::poll(fds, 3, -1);
    if (ready < 0 && errno != EINTR) return;  // cannot wait: the caller's next call tells
    if (ready <= 0) continue;
    if (fds[1].revents != 0) {
      // Another signal came: kept for dispatchSignals, which finds its flag.
      drainWake();
      processWide.woken = 1;
    }
    if (fds[2].revents != 0) takeEndingSignals();
    throwIfEnding();
    if (fds[0].revents != 0) return;
  }
}

bool TtySession::waitReadable(int fd, int timeoutMs) {
  dispatchSignals();
  // A descriptor below 0 is passed over.
  pollfd fds[3] = {{fd, POLLIN, 0}, {wakeRead_, POLLIN, 0}, {endingFd_, POLLIN, 0}};
  const int ready = ::poll(fds, 3, timeoutMs);
  const bool interrupted = ready < 0 && errno == EINTR;
  if (ready > 0 && fds[1].revents != 0) processWide.woken = 1;
  if (ready > 0 && fds[2].revents != 0) takeEndingSignals();
  dispatchSignals();
  // A poll that cannot wait says nothing: the read that follows tells what is there.
  if (ready < 0) return !interrupted;
  return ready > 0 && fds[0].revents != 0;
}

}  // namespace kelpo
