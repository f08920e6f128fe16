// Raw mode and signals. Every step that changes the process or the terminal pushes its
// own undo; leaving pops them in reverse, each independent of the others.
#include "terminal/tty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iterator>

#include "console/failure.h"
#include "terminal/write_all.h"

namespace kelpo {
namespace {

// What the handlers see. Plain data, written before the handlers go in (or swapped in
// whole, for the leave bytes).
struct HandlerState {
  int fd = -1;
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
  // The terminal signals arriving input (O_ASYNC, SIGIO), so that the keys need a look
  // only when inputArrived is set.
  volatile sig_atomic_t asyncInput = 0;
  volatile sig_atomic_t inputArrived = 1;
  // The ending signals are blocked and read from a descriptor; maskBefore is the mask
  // the process had, which children get back.
  bool endingBlocked = false;
  sigset_t maskBefore{};
};
HandlerState signalState;

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kFlagSignals[] = {SIGINT, SIGWINCH};
// Every other signal whose default action ends the process (the real-time ones too):
// the run ends as for SIGTERM, the terminal put back on the way out, with 128 + the
// signal as its status.
constexpr int kEndingSignals[] = {SIGHUP,  SIGTERM, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM,  SIGVTALRM,
                                  SIGPROF, SIGXCPU, SIGPWR,  SIGSYS,  SIGIO,   SIGSTKFLT};

void writeRaw(const char* bytes, std::size_t length) {
  // A terminal that is gone (EIO) leaves nothing more to do.
  if (signalState.fd >= 0) writeAll(signalState.fd, std::string_view(bytes, length));
}

void wake() {
  signalState.woken = 1;
  if (signalState.wakeWrite < 0) return;
  const char byte = 1;
  [[maybe_unused]] const ssize_t ignored = ::write(signalState.wakeWrite, &byte, 1);
}

// Puts the original modes back even from a background job, where tcsetattr would
// otherwise stop the process with SIGTTOU. Async-signal-safe.
void restoreOriginalModes() {
  if (!signalState.hasTermios) return;
  sigset_t ttou, old;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  sigprocmask(SIG_BLOCK, &ttou, &old);
  tcsetattr(signalState.fd, TCSADRAIN, &signalState.original);
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

// Async-signal-safe. Input signals go to this process only while it reads keys: left
// on, they would go to whoever reads the terminal next.
void setAsyncInput(bool on) {
  if (!signalState.asyncInput) return;
  const int flags = fcntl(signalState.fd, F_GETFL);
  if (flags >= 0) fcntl(signalState.fd, F_SETFL, on ? flags | O_ASYNC : flags & ~O_ASYNC);
}

// Async-signal-safe: the prepared bytes, then the original modes.
void restoreTerminal() {
  setAsyncInput(false);
  const int index = signalState.leaveIndex.load();
  writeRaw(signalState.leave[index], signalState.leaveLength[index]);
  restoreOriginalModes();
}

void enterRawMode() {
  if (signalState.hasTermios) tcsetattr(signalState.fd, TCSADRAIN, &signalState.raw);
  writeRaw(signalState.enter, signalState.enterLength);
  setAsyncInput(true);
  signalState.inputArrived = 1;  // typed while stopped
}

void onFlag(int signal);

// The terminal's own SIGIO (sent by the kernel, si_code above 0) says input came; one
// sent by a process (kill, sigqueue) ends the run as any ending signal does.
void onInput(int signal, siginfo_t* info, void*) {
  if (info != nullptr && info->si_code > 0) {
    signalState.inputArrived = 1;
  } else {
    onFlag(signal);
  }
}

void onFlag(int signal) {
  const int saved = errno;
  switch (signal) {
    case SIGINT:
      signalState.interrupt = 1;
      break;
    case SIGWINCH:
      signalState.resize = 1;
      break;
    default:
      signalState.gone = signal;
      break;
  }
  wake();
  errno = saved;
}

void onStop(int);

void installStopHandler(struct sigaction* old = nullptr) {
  struct sigaction action {};
  action.sa_handler = onStop;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTSTP, &action, old);
}

void onStop(int) {
  const int saved = errno;
  if (!signalState.restoredForStop) restoreTerminal();
  signalState.restoredForStop = 0;
  signal(SIGTSTP, SIG_DFL);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  const sig_atomic_t continuesBefore = signalState.continues;
  raise(SIGTSTP);
  // Continued: the SIGCONT that did it has already been handled (raw mode back, a
  // repaint asked for); only this handler still has to go back in. Without a SIGCONT
  // the kernel discarded the stop (an orphaned process group): the terminal is taken
  // back here.
  if (signalState.continues == continuesBefore) {
    enterRawMode();
    signalState.resumed = 1;
    wake();
  }
  installStopHandler();
  errno = saved;
}

void onContinue(int) {
  const int saved = errno;
  enterRawMode();
  signalState.continues = signalState.continues + 1;
  signalState.resumed = 1;
  wake();
  errno = saved;
}

void onFatal(int signal) {
  restoreTerminal();
  raise(signal);  // SA_RESETHAND put the default action back
}

void restoreAtExit() {
  if (signalState.active) restoreTerminal();
}

std::terminate_handler previousTerminate = nullptr;

void restoreOnTerminate() {
  if (signalState.active) restoreTerminal();
  if (previousTerminate != nullptr) previousTerminate();
  std::abort();
}

void copyInto(char* target, std::size_t capacity, std::size_t& length, std::string_view bytes) {
  length = std::min(bytes.size(), capacity);
  std::memcpy(target, bytes.data(), length);
}

}  // namespace

TtySession::TtySession(int fd, bool readsKeys, const termios* modes) : fd_(fd) {
  // First, so that the mask goes back last: an ending signal that comes while the
  // session is undone finds the terminal already put back.
  watchEndingSignals(readsKeys && fd >= 0);
  signalState.fd = fd;
  if (modes != nullptr) signalState.original = *modes;
  if (fd >= 0 && (modes != nullptr || tcgetattr(fd, &signalState.original) == 0)) {
    signalState.hasTermios = true;
    signalState.raw = signalState.original;
    termios& raw = signalState.raw;
    // Keys arrive byte by byte as typed, unechoed: the line editor echoes them.
    raw.c_lflag &= ~(ICANON | ECHO | ECHONL | IEXTEN);
    // Enter arrives as CR, as typed; CR and NL are not translated either way.
    raw.c_iflag &= ~(INLCR | IGNCR | ICRNL | ISTRIP | PARMRK | IGNBRK);
    // A line break (the Linux console's Break key) raises SIGINT: Ctrl+Break.
    raw.c_iflag |= BRKINT;
    // Output goes as sent: the renderer writes CR LF itself.
    raw.c_oflag &= ~OPOST;
    raw.c_cflag &= ~(CSIZE | PARENB);
    raw.c_cflag |= CS8;
    if (readsKeys) {
      // Ctrl-C, Ctrl-Z, Ctrl-S and Ctrl-Q reach the program as bytes; it gives them
      // their meaning (break, suspend, pause and resume output).
      raw.c_lflag &= ~ISIG;
      raw.c_iflag &= ~(IXON | IXOFF);
    }
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(fd, TCSADRAIN, &signalState.raw);
    undo_.push_back(restoreOriginalModes);
  }

  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) == 0) {
    signalState.wakeWrite = pipeFds[1];
    const int readEnd = pipeFds[0];
    undo_.push_back([readEnd] {
      ::close(signalState.wakeWrite);
      signalState.wakeWrite = -1;
      ::close(readEnd);
    });
    wakeRead_ = readEnd;
  }

  // Writing to a closed pipe or past the file-size limit must fail as a write, to be
  // reported, not kill the process.
  for (const int ignored : {SIGPIPE, SIGXFSZ}) catchSignal(ignored, SIG_IGN);
  for (const int signal : kFlagSignals) catchSignal(signal, onFlag);
  if (endingFd_ < 0) catchEndingSignals();
  for (const int signal : kFatalSignals) catchSignal(signal, onFatal, SA_RESETHAND);
  {
    struct sigaction old {};
    installStopHandler(&old);
    undo_.push_back([old] { sigaction(SIGTSTP, &old, nullptr); });
  }
  catchSignal(SIGCONT, onContinue);

  if (readsKeys && fd >= 0) watchInput(fd);

  static bool atExitRegistered = false;
  if (!atExitRegistered) {
    std::atexit(restoreAtExit);
    atExitRegistered = true;
  }
  previousTerminate = std::set_terminate(restoreOnTerminate);
  undo_.push_back([] { std::set_terminate(previousTerminate); });
  signalState.active = 1;
  undo_.push_back([] { signalState.active = 0; });
}

namespace {

// Every signal whose default action would end the process, less those caught. SIGIO
// is caught where the terminal signals input with it.
sigset_t endingSignals(bool inputSignalled) {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : kEndingSignals) {
    if (signal != SIGIO || !inputSignalled) sigaddset(&set, signal);
  }
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) sigaddset(&set, signal);
  return set;
}

}  // namespace

void TtySession::watchEndingSignals(bool inputSignalled) {
  sigset_t ending = endingSignals(inputSignalled);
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
  signalState.maskBefore = before;
  signalState.endingBlocked = true;
  undo_.push_back([this, before] {
    // What is still pending would end the process as the mask goes back: the run is
    // over, as it would be had the signal come a moment earlier.
    signalfd_siginfo pending[8];
    while (::read(endingFd_, pending, sizeof pending) > 0) {
    }
    ::close(endingFd_);
    endingFd_ = -1;
    signalState.endingBlocked = false;
    sigprocmask(SIG_SETMASK, &before, nullptr);
  });
}

// Where no signal descriptor can be had: a handler for each.
void TtySession::catchSignal(int signal, void (*handler)(int), int flags) {
  struct sigaction action {};
  struct sigaction old {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, &old);
  undo_.push_back([signal, old] { sigaction(signal, &old, nullptr); });
}

void TtySession::catchEndingSignals() {
  std::vector<int> ending(std::begin(kEndingSignals), std::end(kEndingSignals));
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) ending.push_back(signal);
  for (const int signal : ending) {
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
      signalState.gone = signal;
    }
    if (static_cast<std::size_t>(n) < sizeof came) break;
  }
}

void TtySession::childSignalMask(sigset_t& mask) {
  if (signalState.endingBlocked) {
    mask = signalState.maskBefore;
  } else {
    sigprocmask(SIG_SETMASK, nullptr, &mask);
  }
}

void TtySession::watchInput(int fd) {
  struct sigaction action {
  }, old{};
  action.sa_sigaction = onInput;
  action.sa_flags = SA_RESTART | SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  sigaction(SIGIO, &action, &old);
  undo_.push_back([old] { sigaction(SIGIO, &old, nullptr); });
  const int owner = fcntl(fd, F_GETOWN);
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETOWN, getpid()) != 0) return;
  if (fcntl(fd, F_SETFL, flags | O_ASYNC) != 0) {
    fcntl(fd, F_SETOWN, owner);
    return;
  }
  signalState.asyncInput = 1;
  signalState.inputArrived = 1;  // typed before
  // Before the handler goes: the signal's default action ends the process.
  undo_.push_back([fd, owner] {
    setAsyncInput(false);
    signalState.asyncInput = 0;
    fcntl(fd, F_SETOWN, owner);
  });
}

bool TtySession::takeInputArrived() {
  if (!signalState.asyncInput) return true;
  if (!signalState.inputArrived) return false;
  signalState.inputArrived = 0;
  return true;
}

void TtySession::markInputWaiting() { signalState.inputArrived = 1; }

TtySession::~TtySession() {
  while (!undo_.empty()) {
    undo_.back()();
    undo_.pop_back();
  }
  signalState.fd = -1;
  signalState.hasTermios = false;
}

void TtySession::setEnterBytes(std::string_view bytes) {
  signalState.enterLength = 0;
  copyInto(signalState.enter, sizeof signalState.enter, signalState.enterLength, bytes);
}

void TtySession::setLeaveBytes(std::string_view bytes) {
  const int next = 1 - signalState.leaveIndex.load();
  copyInto(signalState.leave[next], sizeof signalState.leave[next], signalState.leaveLength[next],
           bytes);
  signalState.leaveIndex.store(next);
}

void TtySession::dispatchSignals() {
  if (signalState.woken) {
    signalState.woken = 0;
    drainWake();
  }
  if (signalState.gone != 0) {
    const int signal = signalState.gone;
    throw EndedBySignal(signal);
  }
  if (signalState.interrupt) {
    signalState.interrupt = 0;
    interrupt_ = true;
  }
  if (signalState.resize || signalState.resumed) {
    signalState.resize = 0;
    signalState.resumed = 0;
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

namespace {

// The parent of a process, from /proc; 0 when it cannot be read.
pid_t parentOf(pid_t pid) {
  char path[32];
  std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
  std::FILE* file = std::fopen(path, "re");
  if (file == nullptr) return 0;
  char line[512];
  const bool read = std::fgets(line, sizeof line, file) != nullptr;
  std::fclose(file);
  if (!read) return 0;
  // "pid (name) state ppid ...": the name may hold blanks and parentheses itself.
  const char* afterName = std::strrchr(line, ')');
  int parent = 0;
  char state = 0;
  if (afterName == nullptr || std::sscanf(afterName + 1, " %c %d", &state, &parent) != 2) return 0;
  return parent;
}

}  // namespace

bool TtySession::canBeResumed() {
  // The group is orphaned unless one of its members has a parent in another group of
  // the same session; the members looked at are this process and its ancestors in the
  // group, which covers a pipeline and a script started from a shell.
  constexpr int kMostAncestors = 64;
  const pid_t group = getpgrp();
  const pid_t session = getsid(0);
  pid_t parent = getppid();
  for (int step = 0; step < kMostAncestors && parent > 0; ++step) {
    if (getpgid(parent) != group) return getsid(parent) == session;
    parent = parentOf(parent);
  }
  return false;
}

void TtySession::suspend() {
  setAsyncInput(false);
  if (signalState.hasTermios) tcsetattr(fd_, TCSADRAIN, &signalState.original);
  signalState.restoredForStop = 1;
  raise(SIGTSTP);  // the handler stops the process and takes the terminal back after
}

void TtySession::write(std::string_view bytes) const {
  if (writeAll(fd_, bytes) != 0) throw EndedBySignal(SIGHUP);
}

bool TtySession::waitReadable(int fd, int timeoutMs) {
  dispatchSignals();
  // A descriptor below 0 is passed over.
  pollfd fds[3] = {{fd, POLLIN, 0}, {wakeRead_, POLLIN, 0}, {endingFd_, POLLIN, 0}};
  const int ready = ::poll(fds, 3, timeoutMs);
  const bool interrupted = ready < 0 && errno == EINTR;
  if (ready > 0 && fds[1].revents != 0) signalState.woken = 1;
  if (ready > 0 && fds[2].revents != 0) takeEndingSignals();
  dispatchSignals();
  // A poll that cannot wait says nothing: the read that follows tells what is there.
  if (ready < 0) return !interrupted;
  return ready > 0 && fds[0].revents != 0;
}

}  // namespace kelpo
