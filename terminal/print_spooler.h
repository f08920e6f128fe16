// The printer copy of the console output (Ctrl-P): a pipe into the system's print
// spooler, `lpr`, started when the copy is switched on and closed, which prints the
// job, when it is switched off or the program ends.
#pragma once

#include <string_view>

#include <sys/types.h>

namespace kelpo {

class PrintSpooler {
 public:
  PrintSpooler() = default;
  ~PrintSpooler();
  PrintSpooler(const PrintSpooler&) = delete;
  PrintSpooler& operator=(const PrintSpooler&) = delete;

  // Switches the copy on or off. False when it cannot go on: no spooler installed.
  bool toggle();
  bool on() const { return pipe_ >= 0; }
  // A spooler that stopped taking text switches the copy off.
  void write(std::string_view text);

 private:
  void stop();
  int pipe_ = -1;
  pid_t child_ = -1;
};

}  // namespace kelpo
