// A program run in a pseudo-terminal of 80x25 (TERM=xterm-256color, LANG=C.UTF-8)
// that answers the cursor position question at once, as a quick terminal does.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kelpo::bench {

class PtyRun {
 public:
  // Starts command (its first word the program) in directory.
  PtyRun(const std::vector<std::string>& command, const std::filesystem::path& directory);
  ~PtyRun();
  PtyRun(const PtyRun&) = delete;
  PtyRun& operator=(const PtyRun&) = delete;

  // Reads the output until text has appeared (true) or the output ends (false). The
  // position question is answered as soon as it comes, with keys typed after the
  // answer.
  bool readUntil(std::string_view text, std::string_view keys = "");
  // The time from the start to the read that completed readUntil.
  std::chrono::microseconds elapsed() const {
    return std::chrono::duration_cast<std::chrono::microseconds>(seenAt_ - started_);
  }
  // Hangs up the terminal (or, with keys typed, lets the program end), and waits for
  // the program: its resource use.
  rusage hangUp();
  rusage finish();  // reads to the end of the output first

 private:
  rusage wait();

  pid_t child_ = -1;
  int master_ = -1;
  std::string seen_;
  bool answered_ = false;
  std::chrono::steady_clock::time_point started_;
  std::chrono::steady_clock::time_point seenAt_;
};

}  // namespace kelpo::bench
