/*
 * Times two commands from their start to the menu's last text, then counts the system calls each
 * makes on the way. Each timed run has a PtyRun of its own, and the medians of the wall and
 * processor times go into the result. The counts come from one further run of each command under
 * strace, whose log is read back line by line.
 */
#include "start_to_menu.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string_view>
#include <utility>

#include "pty_run.h"

namespace kelpo::bench {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kMenuEnd = "0-8";
// A full path, since PtyRun starts its command with execv, which does not search PATH.
constexpr const char* kStrace = "/usr/bin/strace";

double millisecondsOf(const timeval& time) {
  return static_cast<double>(time.tv_sec) * 1000.0 + static_cast<double>(time.tv_usec) / 1000.0;
}

// The time to the menu, and the processor time of the run, which a busy machine
// disturbs less.
std::pair<double, double> startMilliseconds(const std::vector<std::string>& command,
                                            const fs::path& directory) {
  PtyRun run(command, directory);
  const bool shown = run.readUntil(kMenuEnd);
  const double ms = static_cast<double>(run.elapsed().count()) / 1000.0;
  const rusage usage = run.hangUp();
  // Without the menu no read completed readUntil, so elapsed() has no end point and ms means
  // nothing.
  if (!shown) return {-1, -1};
  return {ms, millisecondsOf(usage.ru_utime) + millisecondsOf(usage.ru_stime)};
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  // The upper middle for an even count: of 4 values the third, of 51 the 26th.
  return values.empty() ? 0 : values[values.size() / 2];
}

// Counts the calls up to and including the write that finished the menu.
void countSystemCalls(const std::vector<std::string>& command, const fs::path& directory,
                      StartCost& cost) {
  if (access(kStrace, X_OK) != 0) return;
  const fs::path log =
      fs::temp_directory_path() / ("kelpo-bench-strace-" + std::to_string(getpid()));
  // -f follows children and puts the process id before each call; the large -s keeps written
  // strings long enough for the menu's last text to be found in the log.
  std::vector<std::string> traced{kStrace, "-f", "-qq", "-s", "100000", "-o", log.string()};
  traced.insert(traced.end(), command.begin(), command.end());
  {
    PtyRun run(traced, directory);
    run.readUntil(kMenuEnd);
    // The child here is strace itself, so once this returns the log has its last line.
    run.hangUp();
  }
  std::ifstream in(log);
  cost.systemCalls = cost.reads = cost.polls = cost.writes = 0;
  for (std::string line; std::getline(in, line);) {
    // Signals and exits are not calls; a call split around a wait counts once.
    if (line.find("--- ") != std::string::npos || line.find("+++ ") != std::string::npos ||
        line.find("resumed>") != std::string::npos) {
      continue;
    }
    // Skips the process id: in "1234 write(1, ..." the name starts at 5 and the bracket is at 10,
    // which gives "write".
    const std::size_t name = line.find_first_not_of("0123456789 ");
    const std::string_view call = std::string_view(line).substr(name, line.find('(', name) - name);
    ++cost.systemCalls;
    cost.reads += call == "read";
    cost.polls += call == "poll" || call == "ppoll";
    cost.writes += call == "write";
    if (call == "write" && line.find(kMenuEnd) != std::string::npos) break;
  }
  fs::remove(log);
}

}  // namespace

StartComparison compareStartToMenu(const std::vector<std::string>& ours,
                                   const std::vector<std::string>& ncurses,
                                   const fs::path& directory, int runs) {
  std::vector<double> ourTimes, theirTimes, ourCpu, theirCpu;
  for (int i = 0; i < runs; ++i) {
    const auto [ourMs, ourCpuMs] = startMilliseconds(ours, directory);
    const auto [theirMs, theirCpuMs] = startMilliseconds(ncurses, directory);
    ourTimes.push_back(ourMs);
    ourCpu.push_back(ourCpuMs);
    theirTimes.push_back(theirMs);
    theirCpu.push_back(theirCpuMs);
  }
  StartComparison result;
  result.ours.milliseconds = median(ourTimes);
  result.ncurses.milliseconds = median(theirTimes);
  result.ours.cpuMilliseconds = median(ourCpu);
  result.ncurses.cpuMilliseconds = median(theirCpu);
  // Traced only after the timed runs, as strace slows the program it follows.
  countSystemCalls(ours, directory, result.ours);
  countSystemCalls(ncurses, directory, result.ncurses);
  return result;
}

}  // namespace kelpo::bench
