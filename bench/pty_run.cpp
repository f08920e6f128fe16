/*
 * Starts a command on a new pseudo-terminal and plays the terminal's part through the master
 * descriptor. Output gathers in seen_ across calls of readUntil, which also sends the position
 * answer, once; hangUp closes the master and collects the child's resource use. The destructor
 * does this for a child not yet waited for.
 */
#include "pty_run.h"

#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kelpo::bench {
namespace {

constexpr std::string_view kPositionQuestion = "\x1b[6n";
// Row 1, column 1; then the device attributes, which the program asks for after it.
constexpr std::string_view kPositionAnswer = "\x1b[1;1R\x1b[?1;2c";

}  // namespace

PtyRun::PtyRun(const std::vector<std::string>& command, const std::filesystem::path& directory) {
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  started_ = std::chrono::steady_clock::now();
  child_ = forkpty(&master_, nullptr, nullptr, &size);
  if (child_ == 0) {
    // _exit, as exit would flush stdio buffers copied from the parent a second time.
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

bool PtyRun::readUntil(std::string_view text, std::string_view keys) {
  char buffer[4096];
  // An empty text never ends the loop: it runs until read gives 0 or an error.
  while (text.empty() || seen_.find(text) == std::string::npos) {
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n <= 0) return false;
    seen_.append(buffer, static_cast<std::size_t>(n));
    if (!answered_ && seen_.find(kPositionQuestion) != std::string::npos) {
      const std::string reply = std::string(kPositionAnswer) + std::string(keys);
      if (write(master_, reply.data(), reply.size()) < 0) return false;
      answered_ = true;
    }
  }
  seenAt_ = std::chrono::steady_clock::now();
  return true;
}

rusage PtyRun::hangUp() {
  // Closed before the wait: the hang-up sends SIGHUP, which by default ends a program still
  // waiting for a key.
  if (master_ >= 0) close(master_);
  master_ = -1;
  return wait();
}

rusage PtyRun::finish() {
  readUntil("");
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
