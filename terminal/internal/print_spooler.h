// The printer copy of the console output (Ctrl-P): a pipe into the system's print
// spooler, `lpr`, started when the copy is switched on and closed, which prints the
// job, when it is switched off or the program ends. Every wait for the spooler (room in
// its pipe, its end) also watches the session's ending signals: a spooler that does not
// read or does not end holds the run up only until one comes, and is then left to
// finish on its own.
#pragma once

#include <string_view>

#include <sys/types.h>

namespace kelpo {

class TtySession;

class PrintSpooler {
 public:
  explicit PrintSpooler(TtySession& session) : session_(session) {}
  ~PrintSpooler();
  PrintSpooler(const PrintSpooler&) = delete;
  PrintSpooler& operator=(const PrintSpooler&) = delete;

  // Switches the copy on or off. False when it cannot go on: no spooler installed.
  // An ending signal while the spooler is waited for throws EndedBySignal.
  bool toggle();
  bool on() const { return pipe_ >= 0; }
  // A spooler that stopped taking text switches the copy off. An ending signal while
  // the pipe is full throws EndedBySignal.
  void write(std::string_view text);
  // Switches the copy off, if on: the job goes to print once the spooler has ended. An
  // ending signal while it is waited for throws EndedBySignal.
  void stop();

 private:
  void awaitEnd();
  TtySession& session_;
  int pipe_ = -1;
  pid_t child_ = -1;
};

}  // namespace kelpo
