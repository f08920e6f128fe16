// kelpocfg beside the C reference, in the same pseudo-terminal, interleaved run by run so
// that a busy machine weighs on both alike: the time from the start to the full menu as
// the terminal answers at once, late or never; the processor time per typed key and per
// full repaint; the system calls and the bytes up to the full menu.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kelpo::bench {

// Each program shows the menu, whose last text is "0-8", then takes keys: "1" opens an
// editor where characters are typed and Backspace (DEL) takes them back; SIGWINCH
// repaints the whole screen.
struct Contenders {
  std::vector<std::string> ours;
  std::vector<std::string> reference;
  std::filesystem::path directory;  // where both run (emptied before each kelpocfg run)
};

struct Pair {
  double ours = 0;
  double reference = 0;
};

struct StartTimes {
  std::optional<std::chrono::milliseconds> delay;  // nothing: the terminal never answers
  Pair milliseconds;                               // medians
};

struct SideBySide {
  std::vector<StartTimes> start;
  Pair microsecondsPerKey;      // medians of the runs' processor time per key
  Pair microsecondsPerRepaint;  // likewise per repaint
  Pair systemCalls;             // -1: strace is not installed
  Pair bytesToMenu;
  std::vector<std::string> questions;  // what kelpocfg asked its terminal
  int startRuns = 0;
  int keys = 0;
  int repaints = 0;
  int cpuRuns = 0;
};

SideBySide compare(const Contenders& contenders);

}  // namespace kelpo::bench
