// A program run in a pseudo-terminal of 80x25 (TERM=xterm-256color, LANG=C.UTF-8) whose
// terminal answers every question the program asks, as xterm does, after a delay of its
// own, or never.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "terminal_answers.h"

namespace kelpo::bench {

using Clock = std::chrono::steady_clock;

class PtyRun {
 public:
  // Starts command (its first word the program) in directory. answerDelay: how long the
  // terminal takes to answer each question; nothing: it never answers.
  PtyRun(const std::vector<std::string>& command, const std::filesystem::path& directory,
         std::optional<std::chrono::microseconds> answerDelay = std::chrono::microseconds{0});
  ~PtyRun();
  PtyRun(const PtyRun&) = delete;
  PtyRun& operator=(const PtyRun&) = delete;

  // Reads the output until text has appeared `times` times in all (true), or the output
  // ends or nothing comes for a few seconds (false).
  bool readUntil(std::string_view text, int times = 1);
  // Types the keys and reads until the program writes something back (true), or the
  // output ends or nothing comes for a few seconds (false).
  bool type(std::string_view keys);
  // Reads until nothing more comes for the quiet time.
  void settle(std::chrono::milliseconds quiet = std::chrono::milliseconds{50});
  void signal(int number) const;

  // The time from the start to the read that completed readUntil, and the bytes read by then.
  std::chrono::microseconds elapsed() const {
    return std::chrono::duration_cast<std::chrono::microseconds>(seenAt_ - started_);
  }
  std::size_t bytesSeen() const { return bytesAtSeen_; }
  const std::vector<std::string>& questionsAsked() const { return answers_.asked(); }

  // Hangs up the terminal and waits for the program: its resource use.
  rusage hangUp();
  rusage finish();  // reads to the end of the output first

 private:
  // One read, or the answers that came due; false when the output ended or nothing came
  // before the deadline.
  bool step(Clock::time_point deadline);
  void answer(Clock::time_point now);
  rusage wait();

  pid_t child_ = -1;
  int master_ = -1;
  std::string seen_;
  std::optional<std::chrono::microseconds> answerDelay_;
  TerminalAnswers answers_;
  std::vector<std::pair<Clock::time_point, std::string>> due_;  // answers not yet sent
  Clock::time_point started_;
  Clock::time_point seenAt_;
  std::size_t bytesAtSeen_ = 0;
};

}  // namespace kelpo::bench
