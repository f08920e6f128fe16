#include "support/pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <thread>
#include <utility>

#include "console/cp437.h"

namespace kelpo::testing_support {
namespace {

using Clock = std::chrono::steady_clock;

// Runs in the forked child and does not return: 126 means the setup failed, 127 that the program
// could not be executed. execv does not search PATH, so argv[0] must be a path.
[[noreturn]] void execProgram(const PtyOptions& options) {
  std::vector<char*> argv;
  for (const auto& arg : options.argv) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  // putenv keeps the pointer itself instead of a copy; options stays alive until execv replaces
  // the process.
  for (const auto& setting : options.environment) putenv(const_cast<char*>(setting.c_str()));
  // Done before the file is opened and the program executed, so relative paths for both start from
  // this directory.
  if (chdir(options.directory.c_str()) != 0) _exit(126);
  if (!options.outputFile.empty()) {
    const int out = open(options.outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0 || dup2(out, STDOUT_FILENO) < 0) _exit(126);
    close(out);
  }
  for (const int fd : options.readOnlyTerminal) {
    // /dev/tty is the controlling terminal, here the pseudo-terminal that forkpty set up.
    const int terminal = open("/dev/tty", O_RDONLY);
    if (terminal < 0 || dup2(terminal, fd) < 0) _exit(126);
    close(terminal);
  }
  // Every signal as a login shell leaves it, whatever the test runner ignores or blocks.
  for (int number = 1; number < NSIG; ++number) std::signal(number, SIG_DFL);
  // Must follow the loop above, which would undo it. Ignored signals stay ignored across execv,
  // and so does the signal mask, hence the empty one below.
  for (const int number : options.ignoredSignals) std::signal(number, SIG_IGN);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  execv(argv[0], argv.data());
  _exit(127);
}

// What a terminal that does not parse DCS makes of one: ESC P and the string terminator
// are escapes it drops, what is between them it prints.
std::string withStatusStringsAsText(std::string bytes) {
  for (auto start = bytes.find("\x1bP"); start != std::string::npos;
       start = bytes.find("\x1bP", start)) {
    bytes.erase(start, 2);
    const auto end = bytes.find("\x1b\\", start);
    if (end != std::string::npos) bytes.erase(end, 2);
  }
  return bytes;
}

}  // namespace

PtySession::PtySession(const PtyOptions& options)
    : vt_(options.rows, options.columns),
      answersStatusStrings_(options.answersStatusStrings),
      printsStatusStrings_(options.printsStatusStrings),
      latin1_(options.latin1),
      answersHeldUntil_(options.answersHeldUntil) {
  vt_.tellCursorColour(options.tellsCursorColour);
  winsize size{};
  size.ws_row = static_cast<unsigned short>(options.rows);
  size.ws_col = static_cast<unsigned short>(options.columns);
  int pidPipe[2] = {-1, -1};
  if (options.jobControl && pipe(pidPipe) != 0) throw std::runtime_error("pipe");
  child_ = forkpty(&master_, nullptr, nullptr, &size);
  if (child_ < 0) throw std::runtime_error("forkpty");
  if (child_ == 0) {
    unsetenv("LC_ALL");
    unsetenv("LC_CTYPE");
    unsetenv("ESCDELAY");
    if (!options.jobControl) execProgram(options);
    // A shell's way with a job: its own process group, in the foreground, so that a
    // stop really stops it; then wait for it to end and pass its status on.
    signal(SIGTTOU, SIG_IGN);
    // The shell's own modes, taken before the job can change them: a job that set raw
    // mode before the shell looked would have raw mode "restored" at its stop.
    termios saved{};
    tcgetattr(STDIN_FILENO, &saved);
    const pid_t job = fork();
    if (job == 0) {
      setpgid(0, 0);
      tcsetpgrp(STDIN_FILENO, getpid());
      signal(SIGTTOU, SIG_DFL);
      execProgram(options);
    }
    setpgid(job, job);
    tcsetpgrp(STDIN_FILENO, job);
    [[maybe_unused]] const ssize_t n = write(pidPipe[1], &job, sizeof job);
    int status = 0;
    for (;;) {
      if (waitpid(job, &status, WUNTRACED) < 0) _exit(125);
      if (WIFSTOPPED(status)) {
        // As a shell does: its own modes back while the job is stopped.
        if (options.shellRestoresModes) tcsetattr(STDIN_FILENO, TCSADRAIN, &saved);
        continue;
      }
      break;
    }
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
  }
  program_ = child_;
  if (options.jobControl) {
    close(pidPipe[1]);
    if (read(pidPipe[0], &program_, sizeof program_) != sizeof program_) program_ = -1;
    close(pidPipe[0]);
  }
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PtySession::~PtySession() {
  // Once the status is known the child has been reaped, and its pid may belong to another process.
  if (status_ < 0 && child_ > 0) {
    kill(program_, SIGKILL);
    kill(child_, SIGKILL);
    waitpid(child_, nullptr, 0);
  }
  if (master_ >= 0) close(master_);
}

void PtySession::readOnce(int timeoutMs) {
  pollfd fd{master_, POLLIN, 0};
  if (poll(&fd, 1, timeoutMs) <= 0) return;
  char buffer[8192];
  const ssize_t n = read(master_, buffer, sizeof buffer);
  if (n <= 0) return;
  output_.append(buffer, static_cast<std::size_t>(n));
  std::string shown(buffer, static_cast<std::size_t>(n));
  if (printsStatusStrings_) shown = withStatusStringsAsText(shown);
  if (latin1_) {
    std::string characters;
    for (const char c : shown) appendUtf8(characters, static_cast<unsigned char>(c));
    vt_.write(characters);
  } else {
    vt_.write(shown);
  }
  std::string replies = vt_.takeReplies();
  if (!answersStatusStrings_) {
    // A terminal that does not know DECRQSS: libvterm's DCS answer goes unsent.
    for (auto start = replies.find("\x1bP"); start != std::string::npos;
         start = replies.find("\x1bP")) {
      const auto end = replies.find("\x1b\\", start);
      replies.erase(start, end == std::string::npos ? std::string::npos : end + 2 - start);
    }
  }
  if (!answersHeldUntil_.empty()) {
    heldAnswers_ += replies;
    if (output_.find(answersHeldUntil_) == std::string::npos) return;
    answersHeldUntil_.clear();
    replies = std::exchange(heldAnswers_, {});
  }
  if (!replies.empty()) send(replies);
}

bool PtySession::waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds wait) {
  const auto until = Clock::now() + wait;
  // The condition is tested before the deadline, so it is tried at least once even with a wait of
  // zero.
  while (!condition()) {
    if (Clock::now() >= until) return false;
    readOnce(20);
  }
  return true;
}

bool PtySession::waitForText(int row, const std::string& text) {
  return waitUntil([&] { return vt_.rowText(row).find(text) != std::string::npos; });
}

// Quiet means five reads in a row of up to 20 ms each with nothing new, about 100 ms; a single
// byte starts the count again.
void PtySession::settle() {
  std::size_t seen = output_.size();
  for (int quiet = 0; quiet < 5;) {
    readOnce(20);
    quiet = output_.size() == seen ? quiet + 1 : 0;
    seen = output_.size();
  }
}

void PtySession::send(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(master_, bytes.data(), bytes.size());
    // The program may be stuck writing while its input is full, so reading its output here keeps
    // both sides from waiting on each other.
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
      readOnce(5);
      continue;
    }
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Each answer waits for its question. True means that the last answer was sent, not that the
// program has ended.
bool PtySession::quitFromTheMenu() {
  send("0\r");
  if (!waitForText(18, "Is all the above information correct? ")) return false;
  send("Y\r");
  if (!waitForText(1, "Would you Like to edit the SECURITY.NOT file? ")) return false;
  send("N\r");
  return true;
}

bool PtySession::pressKeysUntilExit() {
  // Only while the program reads keys raw: once it has put the line mode back on its way
  // out, the terminal would echo each further key over the screen until the exit.
  return waitUntil([&] {
    if (terminalInRawMode()) send("k");
    return hasExited();
  });
}

void PtySession::resize(int rows, int columns) {
  // The model changes size first, so that what the program redraws on the signal is read at the
  // new size.
  vt_.resize(rows, columns);
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  ioctl(master_, TIOCSWINSZ, &size);  // the kernel sends SIGWINCH to the foreground
}

bool PtySession::hasExited() {
  if (status_ >= 0) return true;
  int status = 0;
  if (waitpid(child_, &status, WNOHANG) != child_) return false;
  // The last output can still be in the terminal after the process has ended, so it is read before
  // the exit is reported.
  settle();
  status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return true;
}

int PtySession::waitForExit(bool readOutput) {
  if (status_ >= 0) return status_;
  const auto until = Clock::now() + std::chrono::seconds(10);
  int status = 0;
  while (waitpid(child_, &status, WNOHANG) == 0) {
    if (Clock::now() >= until) {
      // After ten seconds the child is killed, and the result is then 128 + 9 = 137.
      kill(child_, SIGKILL);
      waitpid(child_, &status, 0);
      break;
    }
    if (readOutput) {
      readOnce(20);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  settle();
  status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return status_;
}

std::size_t PtySession::unreadOutput() const {
  int waiting = 0;
  return ioctl(master_, FIONREAD, &waiting) == 0 ? static_cast<std::size_t>(waiting) : 0;
}

std::string PtySession::programState() const {
  std::ifstream stat("/proc/" + std::to_string(program_) + "/stat");
  std::string pid, name, state;
  stat >> pid >> name >> state;
  return state;
}

std::uint64_t PtySession::programBytesRead() const {
  std::ifstream io("/proc/" + std::to_string(program_) + "/io");
  for (std::string field; io >> field;) {
    std::uint64_t count = 0;
    io >> count;
    if (field == "rchar:") return count;
  }
  return 0;
}

bool PtySession::sendAndWaitTaken(std::string_view bytes) {
  const std::uint64_t before = programBytesRead();
  send(bytes);
  return waitUntil(
      [&] { return programBytesRead() >= before + bytes.size() && programState() == "S"; });
}

bool PtySession::stopped() const { return programState() == "T"; }

void PtySession::continueProgram() { kill(program_, SIGCONT); }

bool PtySession::terminalInRawMode() const {
  return (terminalModes().c_lflag & (ICANON | ECHO)) == 0;
}

termios PtySession::terminalModes() const {
  // On a pseudo-terminal the master reads the modes of the program's side; modes that
  // cannot be read count as the terminal's own line mode.
  termios modes{};
  if (tcgetattr(master_, &modes) != 0) modes.c_lflag = ICANON | ECHO;
  return modes;
}

void PtySession::paste(std::string_view text) { send(vt_.pasted(text)); }

bool decModeAfter(std::string_view output, int mode, bool before) {
  const std::string number = std::to_string(mode);
  bool set = before;
  // A restore without an earlier save returns to the state before the output. With before true,
  // saving, resetting and restoring mode 25 ends set.
  bool saved = before;
  for (auto at = output.find("\x1b[?"); at != std::string_view::npos;
       at = output.find("\x1b[?", at + 1)) {
    std::size_t end = at + 3;
    while (end < output.size() &&
           ((output[end] >= '0' && output[end] <= '9') || output[end] == ';'))
      ++end;
    // A sequence cut off at the end of the output has no final letter yet and changes nothing.
    if (end == output.size()) break;
    const char final = output[end];
    bool named = false;
    std::string_view parameters = output.substr(at + 3, end - at - 3);
    while (!parameters.empty()) {
      const auto separator = parameters.find(';');
      // One sequence may name several modes, as in 1049;25. Whole parameters are compared, so 25
      // does not match 1025.
      named = named || parameters.substr(0, separator) == number;
      parameters = separator == std::string_view::npos ? "" : parameters.substr(separator + 1);
    }
    if (!named) continue;
    if (final == 'h') set = true;
    if (final == 'l') set = false;
    if (final == 's') saved = set;
    if (final == 'r') set = saved;
  }
  return set;
}

}  // namespace kelpo::testing_support
