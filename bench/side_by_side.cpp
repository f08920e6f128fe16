#include "side_by_side.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <string_view>

#include "pty_run.h"

namespace kelpo::bench {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

constexpr std::string_view kMenuEnd = "0-8";
constexpr const char* kStrace = "/usr/bin/strace";
constexpr int kStartRuns = 31;
constexpr int kKeys = 1000;
constexpr int kRepaints = 100;
constexpr int kCpuRuns = 5;
const std::optional<milliseconds> kDelays[] = {milliseconds{0}, milliseconds{1}, milliseconds{20},
                                               std::nullopt};

// NaN, printed as such, when any run failed.
double median(std::vector<double> values) {
  if (std::ranges::any_of(values, [](double value) { return std::isnan(value); }))
    return std::numeric_limits<double>::quiet_NaN();
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

double microsecondsOf(const rusage& usage) {
  const auto of = [](const timeval& time) {
    return static_cast<double>(time.tv_sec) * 1e6 + static_cast<double>(time.tv_usec);
  };
  return of(usage.ru_utime) + of(usage.ru_stime);
}

// kelpocfg makes its files at the end of a run: each run starts from none.
void freshDirectory(const fs::path& directory) {
  fs::remove_all(directory);
  fs::create_directories(directory);
}

struct Start {
  double milliseconds = std::numeric_limits<double>::quiet_NaN();
  std::size_t bytes = 0;
  std::vector<std::string> questions;
};

Start startToMenu(const std::vector<std::string>& command, const fs::path& directory,
                  std::optional<milliseconds> delay) {
  freshDirectory(directory);
  PtyRun run(command, directory, delay);
  if (!run.readUntil(kMenuEnd)) return {};
  return {static_cast<double>(run.elapsed().count()) / 1000.0, run.bytesSeen(),
          run.questionsAsked()};
}

// Work measured in a run: what comes first (not counted), then each unit of it.
struct Work {
  std::function<bool(PtyRun&)> first;
  std::function<bool(PtyRun&, int)> each;
};

// The processor time of a whole run that shows the menu, then does the work's first part
// and `units` of it.
double runMicroseconds(const std::vector<std::string>& command, const fs::path& directory,
                       const Work& work, int units) {
  freshDirectory(directory);
  PtyRun run(command, directory);
  if (!run.readUntil(kMenuEnd)) return -1;
  run.settle();
  if (!work.first(run)) return -1;
  run.settle();
  for (int i = 0; i < units; ++i) {
    if (!work.each(run, i)) return -1;
  }
  run.settle();
  return microsecondsOf(run.hangUp());
}

// Per unit of work: the run with it less the same run without; NaN when a run did not go
// as planned.
double microsecondsPer(const std::vector<std::string>& command, const fs::path& directory,
                       const Work& work, int units) {
  const double with = runMicroseconds(command, directory, work, units);
  const double without = runMicroseconds(command, directory, work, 0);
  if (with < 0 || without < 0) return std::numeric_limits<double>::quiet_NaN();
  return (with - without) / units;
}

// Into the editor, then a character and its Backspace by turns, each waiting for its echo.
const Work kTyping{[](PtyRun& run) { return run.type("1"); },
                   [](PtyRun& run, int i) { return run.type(i % 2 == 0 ? "a" : "\x7f"); }};

// A size change (to the same size) repaints everything, menu and all.
const Work kRepainting{[](PtyRun&) { return true; },
                       [](PtyRun& run, int i) {
                         run.signal(SIGWINCH);
                         return run.readUntil(kMenuEnd, i + 2);
                       }};

// The calls up to and including the write that finished the menu.
double systemCalls(const std::vector<std::string>& command, const fs::path& directory) {
  if (access(kStrace, X_OK) != 0) return -1;
  const fs::path log =
      fs::temp_directory_path() / ("kelpo-bench-strace-" + std::to_string(getpid()));
  std::vector<std::string> traced{kStrace, "-f", "-qq", "-s", "100000", "-o", log.string()};
  traced.insert(traced.end(), command.begin(), command.end());
  freshDirectory(directory);
  {
    PtyRun run(traced, directory);
    run.readUntil(kMenuEnd);
    run.hangUp();
  }
  std::ifstream in(log);
  int calls = 0;
  for (std::string line; std::getline(in, line);) {
    // Signals and exits are not calls; a call split around a wait counts once.
    if (line.find("--- ") != std::string::npos || line.find("+++ ") != std::string::npos ||
        line.find("resumed>") != std::string::npos) {
      continue;
    }
    ++calls;
    const std::size_t name = line.find_first_not_of("0123456789 ");
    if (line.compare(name, 6, "write(") == 0 && line.find(kMenuEnd) != std::string::npos) break;
  }
  fs::remove(log);
  return calls;
}

}  // namespace

SideBySide compare(const Contenders& contenders) {
  SideBySide result;
  result.startRuns = kStartRuns;
  result.keys = kKeys;
  result.repaints = kRepaints;
  result.cpuRuns = kCpuRuns;
  const fs::path& directory = contenders.directory;

  std::vector<std::vector<double>> ours(std::size(kDelays)), theirs(std::size(kDelays));
  std::vector<double> ourBytes, theirBytes;
  for (int run = 0; run < kStartRuns; ++run) {
    for (std::size_t d = 0; d < std::size(kDelays); ++d) {
      const Start our = startToMenu(contenders.ours, directory, kDelays[d]);
      const Start their = startToMenu(contenders.reference, directory, kDelays[d]);
      ours[d].push_back(our.milliseconds);
      theirs[d].push_back(their.milliseconds);
      if (d == 0) {
        ourBytes.push_back(static_cast<double>(our.bytes));
        theirBytes.push_back(static_cast<double>(their.bytes));
        result.questions = our.questions;
      }
    }
  }
  for (std::size_t d = 0; d < std::size(kDelays); ++d)
    result.start.push_back({kDelays[d], {median(ours[d]), median(theirs[d])}});
  result.bytesToMenu = {median(ourBytes), median(theirBytes)};

  std::vector<double> ourKey, theirKey, ourRepaint, theirRepaint;
  for (int run = 0; run < kCpuRuns; ++run) {
    ourKey.push_back(microsecondsPer(contenders.ours, directory, kTyping, kKeys));
    theirKey.push_back(microsecondsPer(contenders.reference, directory, kTyping, kKeys));
    ourRepaint.push_back(microsecondsPer(contenders.ours, directory, kRepainting, kRepaints));
    theirRepaint.push_back(
        microsecondsPer(contenders.reference, directory, kRepainting, kRepaints));
  }
  result.microsecondsPerKey = {median(ourKey), median(theirKey)};
  result.microsecondsPerRepaint = {median(ourRepaint), median(theirRepaint)};
  result.systemCalls = {systemCalls(contenders.ours, directory),
                        systemCalls(contenders.reference, directory)};
  freshDirectory(directory);
  return result;
}

}  // namespace kelpo::bench
