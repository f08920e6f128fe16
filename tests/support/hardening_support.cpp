#include "support/hardening_support.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "storage/game_directory.h"

namespace kelpo::testing_support {

RunOutcome runConfiguratorIn(const std::filesystem::path& directory, FileSystem& files,
                             PromptRecorder& terminal) {
  GameDirectory game(directory, files);
  const ProgramRun run = runKelpocfg(game, terminal);
  RunOutcome outcome;
  outcome.status = run.status;
  outcome.end = run.end;
  outcome.pauses = terminal.pauses();
  return outcome;
}

RunOutcome runConfiguratorIn(const std::filesystem::path& directory, FileSystem& files,
                             const std::vector<std::string>& lines) {
  PromptRecorder terminal;
  for (const std::string& line : lines) terminal.typeLine(line);
  terminal.enter();
  return runConfiguratorIn(directory, files, terminal);
}

namespace {

std::vector<std::string> rowsOf(const Screen& screen) {
  std::vector<std::string> rows;
  for (int row = 1; row <= screen.geometry().rows; ++row) rows.push_back(screen.rowText(row));
  return rows;
}

std::string picture(const std::vector<std::string>& rows) {
  std::string text = "\n";
  // For a blank row npos + 1 wraps to 0, so the row becomes an empty line.
  for (const std::string& row : rows) text += row.substr(0, row.find_last_not_of(' ') + 1) + "\n";
  return text;
}

// The resident size now, in kilobytes.
long residentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // stol skips the blanks after the colon and stops at the unit.
    if (line.starts_with("VmRSS:")) return std::stol(line.substr(6));
  }
  return 0;
}

}  // namespace

::testing::AssertionResult showsFailureReport(const std::vector<std::string>& rows,
                                              std::string_view text) {
  const std::string report =
      std::string(text) + " in line No line number in module KELPOCFG at address ";
  // rows.size() means not found; of several matches the last counts, and the pause prompt must be
  // on a later row.
  std::size_t reportRow = rows.size();
  for (std::size_t row = 0; row < rows.size(); ++row) {
    if (rows[row].starts_with(report)) reportRow = row;
  }
  if (reportRow == rows.size()) {
    return ::testing::AssertionFailure() << "no \"" << text << "\" report:" << picture(rows);
  }
  for (std::size_t row = reportRow + 1; row < rows.size(); ++row) {
    if (rows[row].starts_with("Hit any key to return to system")) {
      return ::testing::AssertionSuccess();
    }
  }
  return ::testing::AssertionFailure() << "no pause after the report:" << picture(rows);
}

::testing::AssertionResult showsFailureReport(const Screen& screen, std::string_view text) {
  return showsFailureReport(rowsOf(screen), text);
}

ChildRun runConfiguratorInChild(const std::filesystem::path& directory,
                                const std::vector<std::string>& lines, unsigned limitSeconds) {
  int channel[2];
  if (::pipe(channel) != 0) throw std::runtime_error("pipe failed");
  // Text still buffered at the fork would be copied into the child and could come out twice.
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    ::close(channel[0]);
    ::alarm(limitSeconds);
    // ru_maxrss is a peak, so the starting size is taken off it: 9000 after a start at 6000 gives
    // 3000.
    const long before = residentKb();
    const RunOutcome outcome = runConfiguratorIn(directory, posixFileSystem(), lines);
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    std::string report =
        std::to_string(outcome.status) + "\n" + std::to_string(usage.ru_maxrss - before) + "\n";
    for (const std::string& row : rowsOf(outcome.end)) report += row + "\n";
    // One write may take only part of the report.
    for (std::size_t sent = 0; sent < report.size();) {
      const ssize_t count = ::write(channel[1], report.data() + sent, report.size() - sent);
      if (count <= 0) break;
      sent += static_cast<std::size_t>(count);
    }
    ::_exit(0);
  }
  ::close(channel[1]);
  std::string received;
  char buffer[4096];
  // Reading comes before waitpid because a report larger than the pipe's buffer blocks the child
  // until it is read.
  for (ssize_t count; (count = ::read(channel[0], buffer, sizeof buffer)) > 0;) {
    received.append(buffer, static_cast<std::size_t>(count));
  }
  ::close(channel[0]);
  int wait = 0;
  ::waitpid(child, &wait, 0);

  ChildRun run;
  // After a signal, such as SIGALRM at the time limit, status, growth and rows keep their
  // defaults.
  if (WIFSIGNALED(wait)) {
    run.signal = WTERMSIG(wait);
    return run;
  }
  std::istringstream stream(received);
  std::string line;
  if (std::getline(stream, line)) run.status = std::stoi(line);
  if (std::getline(stream, line)) run.memoryGrowthKb = std::stol(line);
  while (std::getline(stream, line)) run.rows.push_back(line);
  return run;
}

}  // namespace kelpo::testing_support
