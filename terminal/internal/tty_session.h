// The process's hold on its terminal: raw mode entered with an undo stack, the signal
// handlers, and the emergency way back. Handlers only record what came (and wake the
// loop through a pipe); the loop acts on it. The signals that only end the run are
// blocked and read from a signal descriptor that every wait watches. Fatal signals and
// a stop restore the terminal from
// bytes prepared in advance, with async-signal-safe calls only. Signal handlers are
// process-wide, so there is one session per process: a second while the first lasts
// throws std::logic_error. With no terminal (fd -1) it still watches the signals.
#pragma once

#include <signal.h>
#include <termios.h>

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kelpo {

class TtySession {
 public:
  // readsKeys: keys are read from fd, so Ctrl-C, Ctrl-Z, Ctrl-S and Ctrl-Q arrive as
  // bytes; otherwise the terminal keeps its own signal keys and flow control. modes:
  // fd's modes when the caller has already asked (null: asked here).
  // screenFd: where the screen is written, the same terminal as fd but perhaps another
  // descriptor of it (keys from a terminal opened only for reading).
  TtySession(int fd, int screenFd, bool readsKeys, const termios* modes = nullptr);
  ~TtySession();
  TtySession(const TtySession&) = delete;
  TtySession& operator=(const TtySession&) = delete;

  // Sent after every resume (keypad mode); the first time is the caller's.
  void setEnterBytes(std::string_view bytes);
  // Sent on the emergency paths: a fatal signal, a stop from outside, exit() unawares.
  void setLeaveBytes(std::string_view bytes);
  // Called after a size change or a resume, from dispatchSignals().
  void setRepaint(std::function<void()> repaint) { repaint_ = std::move(repaint); }

  // Acts on the signals that came: SIGHUP, SIGTERM and every other signal that would
  // end the process throw EndedBySignal (those read while waiting, see waitReadable), a
  // size change or a resume repaints. SIGINT is kept for takeInterrupt().
  void dispatchSignals();
  bool takeInterrupt();
  // A SIGINT dispatched and not yet taken.
  bool interruptPending() const { return interrupt_; }

  // Waits up to timeoutMs (-1: until something comes) for fd to be readable or a
  // signal to come, and acts on the signals before and after (see dispatchSignals).
  // True when fd has bytes, its end or an error to read.
  bool waitReadable(int fd, int timeoutMs);

  // Ctrl-Z: the caller has already put the screen right; the terminal gets its own
  // modes back, the process stops, and on continuing raw mode returns (and a repaint
  // is due).
  void suspend();
  // Everything written to the screen. A terminal that takes nothing more is waited for
  // as long as no ending signal comes (one that does throws EndedBySignal); one that
  // went away (EIO) throws EndedBySignal(SIGHUP).
  void write(std::string_view bytes);
  // The same, to whatever the screen's descriptor is (a file, a pipe): 0 when all is
  // written, else the errno of the write that failed.
  int writeToScreen(std::string_view bytes);

  // Waits until fd is ready for events (or has an error or its end), acting on the
  // ending signals only: one that comes throws EndedBySignal. Other signals wait for
  // dispatchSignals, so that no repaint starts in the middle of a write.
  void awaitOrEnd(int fd, short events);

  // The signal mask a child is to start with: the one the process had before a
  // session blocked the ending signals.
  static void childSignalMask(sigset_t& mask);

 private:
  // The steps of entering, each pushing its own undo.
  void enterRawModes(const termios* modes, bool readsKeys);
  void openScreen();
  void openWakePipe();
  void throwIfEnding() const;
  void catchSignals();
  void restoreOnEveryExit();
  // Pops the undo stack: leaving, or a step of entering that failed.
  void undoAll();
  // The ending signals blocked and read from endingFd_, which waitReadable watches;
  // without it (no signal descriptor) they are caught.
  void watchEndingSignals();
  void catchEndingSignals();
  // Sets the signal's handler for the session; the undo puts the old one back.
  void catchSignal(int signal, void (*handler)(int), int flags = 0);
  void catchSignal(int signal, void (*handler)(int, siginfo_t*, void*), int flags = 0);
  void catchSignal(int signal, struct sigaction action);
  void takeEndingSignals();
  void drainWake();

  int fd_;
  int screenFd_;
  int writeFd_ = screenFd_;  // the screen's own non-blocking description, or screenFd_
  int wakeRead_ = -1;
  int endingFd_ = -1;
  std::vector<std::function<void()>> undo_;
  std::function<void()> repaint_;
  bool interrupt_ = false;
};

}  // namespace kelpo
