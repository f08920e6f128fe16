// From the start of a program in a quick pseudo-terminal to the full main menu on it:
// the time (median of interleaved runs) and the system calls made.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace kelpo::bench {

struct StartCost {
  double milliseconds = 0;     // median, from the start to the menu on the terminal
  double cpuMilliseconds = 0;  // median, user and system time of the whole run
  int systemCalls = -1;        // -1: strace is not installed
  int reads = 0;
  int polls = 0;
  int writes = 0;
};

struct StartComparison {
  StartCost ours;
  StartCost ncurses;
};

// ours and ncurses are commands; each shows the menu, whose last text is "0-8", then
// waits for a key. Runs of the two alternate, runs times each.
StartComparison compareStartToMenu(const std::vector<std::string>& ours,
                                   const std::vector<std::string>& ncurses,
                                   const std::filesystem::path& directory, int runs);

}  // namespace kelpo::bench
