// The two ways a run ends early: a run-time failure (a numbered condition with a
// fixed text) and an interruption. Both are thrown once and caught once, in main(),
// where the report is written and the terminal put back.
#pragma once

#include <cstdint>
#include <exception>
#include <source_location>
#include <string>
#include <string_view>

#include "console/exit_status.h"

namespace kelpo {

// The failure numbers this program can meet. Numbers without an entry in the text
// table report "Unprintable error".
enum FailureNumber : int {
  kIllegalFunctionCall = 5,
  kOverflow = 6,
  kOutOfMemory = 7,
  kTypeMismatch = 13,
  kOutOfStringSpace = 14,
  kDeviceFault = 25,
  // The failures of files and devices. The file layer turns an errno into one of them
  // (a file system can refuse in ways a DOS disk could not: Bad file name or number,
  // File not found, Bad file name and Path not found only it meets); redirected input
  // and output meet Input past end of file and Disk full.
  kBadFileNameOrNumber = 52,
  kFileNotFound = 53,
  kDeviceIoError = 57,
  kDiskFull = 61,
  kInputPastEndOfFile = 62,
  kBadFileName = 64,
  kTooManyFiles = 67,
  kDeviceUnavailable = 68,
  kPermissionDenied = 70,
  kPathFileAccessError = 75,
  kPathNotFound = 76,
};

// The message text of a failure number; "Unprintable error" for a number without one.
std::string_view failureText(int number);

// A place in the program, shown in a failure report as "SSSS:OOOO" (upper-case hex):
// the segment names the source file, the offset its line.
struct CodeLocation {
  std::uint16_t segment = 0;
  std::uint16_t offset = 0;
};
std::string formatCodeLocation(CodeLocation location);

class RuntimeFailure : public std::exception {
 public:
  explicit RuntimeFailure(int number, std::source_location where = std::source_location::current());
  int number() const { return number_; }
  std::string_view text() const { return failureText(number_); }
  CodeLocation location() const { return location_; }
  const char* what() const noexcept override;

  // The file the failure belongs to ("KELPO.CFG", "standard output"), named where the
  // report goes to a person besides the screen; empty when it belongs to none.
  const std::string& file() const { return file_; }
  void setFile(std::string_view file) { file_ = file; }

  // What the system said of a failed file call ("Permission denied"), where one did.
  const std::string& systemReason() const { return systemReason_; }
  void setSystemReason(std::string_view reason) { systemReason_ = reason; }
  // The text, then the system's reason in parentheses: what a message beside the screen
  // says, where the screen's report has only the text.
  std::string toldText() const;

 private:
  int number_;
  CodeLocation location_;
  std::string file_;
  std::string systemReason_;
};

// Runs body; a run-time failure out of it that names no file yet is given this one.
template <typename Body>
void failuresNameFile(std::string_view file, Body&& body) {
  try {
    body();
  } catch (RuntimeFailure& failure) {
    if (failure.file().empty()) failure.setFile(file);
    throw;
  }
}

// Ctrl+Break (Ctrl-C, SIGINT): ends the run without saving, after "*Break*".
class Break : public std::exception {
 public:
  const char* what() const noexcept override { return "*Break*"; }
};

// The run ends at a signal that ends it: a hang-up (SIGHUP, also for a terminal that
// went away: a read of 0 bytes or EIO), SIGTERM or another ending signal. It ends like
// a break but without a report or pause, with the shell's status for a signal.
class EndedBySignal : public std::exception {
 public:
  explicit EndedBySignal(int signal) : signal_(signal) {}
  int signal() const { return signal_; }
  int exitStatus() const { return exitStatusOfSignal(signal_); }
  const char* what() const noexcept override { return "ended by a signal"; }

 private:
  int signal_;
};

}  // namespace kelpo
