/*
 * Forks a program onto a pseudo-terminal and plays the terminal from the master side. The reading
 * methods loop over step(), which polls up to a deadline, appends output to seen_, queues replies
 * to the questions found in it and sends those due; they differ only in when they stop. hangUp()
 * closes the master and reaps the child.
 */
#include "pty_run.h"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

namespace kelpo::bench {
namespace {

constexpr std::chrono::seconds kNothingComes{5};

std::size_t occurrences(std::string_view text, std::string_view of) {
  std::size_t count = 0;
  // Advancing by one counts overlapping matches: "aa" occurs twice in "aaa".
  for (std::size_t at = text.find(of); at != std::string_view::npos; at = text.find(of, at + 1))
    ++count;
  return count;
}

}  // namespace

PtyRun::PtyRun(const std::vector<std::string>& command, const std::filesystem::path& directory,
               std::optional<std::chrono::microseconds> answerDelay)
    : answerDelay_(answerDelay) {
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  started_ = Clock::now();
  child_ = forkpty(&master_, nullptr, nullptr, &size);
  if (child_ == 0) {
    // _exit keeps the forked copy from running the parent's exit handlers or flushing its stdio
    // buffers.
    if (chdir(directory.c_str()) != 0) _exit(126);
    setenv("TERM", "xterm-256color", 1);
    setenv("LANG", "C.UTF-8", 1);
    std::vector<char*> argv;
    for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
}

PtyRun::~PtyRun() {
  if (child_ > 0) hangUp();
}

void PtyRun::answer(Clock::time_point now) {
  for (auto it = due_.begin(); it != due_.end();) {
    if (it->first > now) {
      ++it;
      continue;
    }
    if (write(master_, it->second.data(), it->second.size()) < 0) return;
    it = due_.erase(it);
  }
}

bool PtyRun::step(Clock::time_point deadline) {
  Clock::time_point wake = deadline;
  for (const auto& [at, bytes] : due_) wake = std::min(wake, at);
  const auto now = Clock::now();
  // Rounded up, since poll takes whole milliseconds: 300 µs left becomes 1, where 0 would spin
  // until the answer is due.
  const int timeout =
      wake <= now
          ? 0
          : static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(wake - now).count());
  pollfd output{master_, POLLIN, 0};
  const int ready = poll(&output, 1, timeout);
  if (ready > 0) {
    char buffer[4096];
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n <= 0) return false;
    const std::string_view got(buffer, static_cast<std::size_t>(n));
    seen_ += got;
    // Output is fed to answers_ even without a delay; the replies are then dropped.
    for (std::string& bytes : answers_.take(got)) {
      if (answerDelay_) due_.emplace_back(Clock::now() + *answerDelay_, std::move(bytes));
    }
  }
  answer(Clock::now());
  // True can also mean that poll woke only for a due answer, so callers check seen_ themselves.
  return ready > 0 || Clock::now() < deadline;
}

bool PtyRun::readUntil(std::string_view text, int times) {
  const auto deadline = Clock::now() + kNothingComes;
  // Counts from the start of the run, so text read earlier can satisfy this at once.
  while (occurrences(seen_, text) < static_cast<std::size_t>(times)) {
    if (!step(deadline)) return false;
  }
  seenAt_ = Clock::now();
  bytesAtSeen_ = seen_.size();
  return true;
}

bool PtyRun::type(std::string_view keys) {
  if (write(master_, keys.data(), keys.size()) < 0) return false;
  const std::size_t before = seen_.size();
  const auto deadline = Clock::now() + kNothingComes;
  while (seen_.size() == before) {
    if (!step(deadline)) return false;
  }
  return true;
}

void PtyRun::settle(std::chrono::milliseconds quiet) {
  // Each pass lasts the full quiet time even if output comes; growth during it starts another.
  for (std::size_t before = seen_.size();; before = seen_.size()) {
    const auto deadline = Clock::now() + quiet;
    while (Clock::now() < deadline && step(deadline)) {
    }
    if (seen_.size() == before) return;
  }
}

void PtyRun::signal(int number) const { kill(child_, number); }

rusage PtyRun::hangUp() {
  // Closed before waiting, because a program sitting at a prompt may end only on the hangup.
  if (master_ >= 0) close(master_);
  master_ = -1;
  return wait();
}

rusage PtyRun::finish() {
  const auto deadline = Clock::now() + kNothingComes;
  while (step(deadline)) {
  }
  return hangUp();
}

rusage PtyRun::wait() {
  rusage usage{};
  if (child_ > 0) {
    int status = 0;
    wait4(child_, &status, 0, &usage);
  }
  child_ = -1;
  return usage;
}

}  // namespace kelpo::bench
