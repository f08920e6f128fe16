// Measures the real terminal's output and the program's memory, side by side in one run:
//   - bytes per screen of a whole session, against a bound for each (session_table.h),
//     with the menu beside ncurses' bytes for it;
//   - bytes for a full draw of a new installation's main menu after a clear, beside
//     what ncurses sends for the same screen and that screen's minimum;
//   - bytes per character while a line is typed;
//   - peak resident memory of a whole scripted run beside a program that prints "hi";
//   - the time from the start to the full main menu in a pseudo-terminal, and the
//     system calls made till then, beside ncurses drawing the same menu there.
// Not a test: it prints figures and their goals.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "console/console.h"
#include "pty_run.h"
#include "start_to_menu.h"
#ifdef KELPO_SESSION_TABLE
#include "session_table.h"
#endif
#include "terminal/internal/renderer.h"
#include "terminal/internal/terminal_capabilities.h"
#include "screens/configurator.h"
#include "storage/game_directory.h"

namespace {

using namespace kelpo;
namespace fs = std::filesystem;

struct Captured {};

// Shows nothing; at the first key asked for it keeps the screen and stops the run.
class CaptureTerminal final : public ConsoleDevice, public KeySource {
 public:
  void show(Screen& screen, CursorStyle) override { screen_ = &screen; }
  KeySource& keys() override { return *this; }
  KeyEvent readKey() override {
    frame.copyFrom(*screen_);
    throw Captured{};
  }
  bool breakRequested() override { return false; }
  void discardTypeAhead() override {}
  bool interactive() const override { return false; }
  void awaitAnyKey() override {}
  Frame frame;

 private:
  Screen* screen_ = nullptr;
};

Frame menuOfNewInstallation(const fs::path& directory) {
  CaptureTerminal terminal;
  Console console(terminal, {1, 1});
  try {
    GameDirectory game(directory);
    runConfigurator(console, game);
  } catch (const Captured&) {
  }
  return terminal.frame;
}

// The frame as the reference reads it: (byte, attribute) for each cell.
void writeCells(const fs::path& path, const Frame& frame) {
  FILE* out = std::fopen(path.c_str(), "wb");
  for (const Cell& cell : frame.cells) {
    std::fputc(cell.byte, out);
    std::fputc(cell.attribute, out);
  }
  std::fclose(out);
}

int ncursesBytes(const std::string& reference, const fs::path& cells) {
  const std::string command = "'" + reference + "' < '" + cells.string() + "'";
  FILE* pipe = popen(command.c_str(), "r");
  int bytes = -1;
  if (pipe == nullptr || std::fscanf(pipe, "%d", &bytes) != 1) bytes = -1;
  if (pipe != nullptr) pclose(pipe);
  return bytes;
}

// Visible characters, one colour change per run of one colour, one cursor move per row.
int minimumBytes(const TerminalCapabilities& caps, const Frame& frame) {
  constexpr int kPcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  int bytes = 0;
  int colour = -1;
  for (int row = 1; row <= frame.geometry.rows; ++row) {
    int first = -1;
    for (int column = 1; column <= frame.geometry.columns; ++column) {
      const Cell& cell = frame.at(row, column);
      if (cell.byte == ' ') continue;
      if (first < 0) {
        first = column;
        bytes += static_cast<int>(caps.moveTo(row, column).size());
      }
      ++bytes;
      const int fg = cell.attribute & 15;
      if (fg != colour) {
        colour = fg;
        const int ansi = kPcToAnsi[fg & 7] + (fg & 8);
        bytes += static_cast<int>(
            std::string("\x1b[" + std::to_string(ansi < 8 ? 30 + ansi : 82 + ansi) + "m").size());
      }
    }
  }
  return bytes;
}

double bytesPerTypedCharacter(const TerminalCapabilities& caps) {
  Renderer renderer(caps, CharacterSet::utf8(), kUsualGeometry, 25, 80);
  renderer.forget();
  Frame frame;
  std::ranges::fill(frame.cells, Cell{' ', 0x0A});
  const std::string prompt = " Sysop's name? ";
  for (std::size_t i = 0; i < prompt.size(); ++i)
    frame.at(18, 1 + static_cast<int>(i)) = {static_cast<std::uint8_t>(prompt[i]), 0x0A};
  frame.cursor = {18, static_cast<int>(prompt.size()) + 1};
  renderer.render(frame, CursorStyle::kUnderline);
  const std::string typed = "Tamsel of the Quorvane board, sysop since 1991";
  std::size_t bytes = 0;
  for (std::size_t i = 0; i < typed.size(); ++i) {
    frame.at(18, 1 + static_cast<int>(prompt.size() + i)) = {static_cast<std::uint8_t>(typed[i]),
                                                             0x0A};
    frame.cursor.column += 1;
    bytes += renderer.render(frame, CursorStyle::kUnderline).size();
  }
  return static_cast<double>(bytes) / static_cast<double>(typed.size());
}

// Runs the program in a pseudo-terminal, answering the position question and typing
// the keys; returns its peak resident memory in KiB.
long peakMemoryKiB(const std::string& program, const fs::path& directory, const std::string& keys) {
  bench::PtyRun run({program}, directory);
  run.readUntil("", keys);
  return run.hangUp().ru_maxrss;
}

// The session's screens: bytes sent against the bound for each, the menu beside what
// ncurses sends for it.
void printSessionTable(const std::string& program, const fs::path& directory, int ncurses) {
#ifdef KELPO_SESSION_TABLE
  const std::vector<bench::ScreenCost> costs = bench::measureSession(program, directory);
  if (costs.empty()) {
    std::printf("session: the scripted session did not go as planned\n");
    return;
  }
  std::printf("session in an 80x25 xterm-256color pty, bytes per screen\n");
  std::printf("| screen | sent | bound | ratio |\n|---|---|---|---|\n");
  std::size_t sent = 0;
  std::size_t bound = 0;
  for (const bench::ScreenCost& cost : costs) {
    std::printf("| %s | %zu | %zu | %.2f |\n", cost.name.c_str(), cost.sent, cost.bound,
                static_cast<double>(cost.sent) / static_cast<double>(cost.bound));
    sent += cost.sent;
    bound += cost.bound;
  }
  std::printf("| session | %zu | %zu | %.2f |\n", sent, bound,
              static_cast<double>(sent) / static_cast<double>(bound));
  std::printf(
      "goal: each screen but the final clear at most 1.40x its bound, the session at most "
      "1.20x\n");
  std::printf("main menu in the session: %zu bytes; ncurses draws it in %d (%.2fx)\n",
              costs.front().sent, ncurses,
              static_cast<double>(costs.front().sent) / static_cast<double>(ncurses));
#else
  (void)program;
  (void)directory;
  (void)ncurses;
  std::printf("session: not measured (the tests' libvterm support is not built)\n");
#endif
}

// Interleaved, so that a busy machine weighs on both alike.
constexpr int kStartRuns = 51;

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s KELPOCFG NCURSES_MENU HI\n", argv[0]);
    return 2;
  }
  // The runs start in a directory of their own.
  const std::string program = fs::absolute(argv[1]), reference = fs::absolute(argv[2]),
                    hi = fs::absolute(argv[3]);
  const auto caps = loadTerminalCapabilities("xterm-256color", STDERR_FILENO);
  if (!caps) return 1;
  const fs::path directory =
      fs::temp_directory_path() / ("kelpo-bench-" + std::to_string(getpid()));
  fs::create_directories(directory);

  const Frame menu = menuOfNewInstallation(directory);
  Renderer renderer(*caps, CharacterSet::utf8(), kUsualGeometry, 25, 80);
  renderer.forget();
  Frame cleared;
  std::ranges::fill(cleared.cells,
                    Cell{' ', 0x0D});  // the menu's clear, in the colour it is made in
  renderer.render(cleared, CursorStyle::kHidden);
  const std::string draw = renderer.render(menu, CursorStyle::kHidden);
  const std::size_t ours = draw.size();
  if (std::getenv("KELPO_BENCH_DUMP") != nullptr) std::fwrite(draw.data(), 1, draw.size(), stderr);
  const fs::path cells =
      fs::temp_directory_path() / ("kelpo-bench-cells-" + std::to_string(getpid()));
  writeCells(cells, menu);
  const int theirs = ncursesBytes(reference, cells);
  const int minimum = minimumBytes(*caps, menu);
  const double perCharacter = bytesPerTypedCharacter(*caps);

  fs::remove_all(directory);
  fs::create_directories(directory);
  const long programKiB = peakMemoryKiB(program, directory, "3\r5\r0\rY\rN\r");
  const long hiKiB = peakMemoryKiB(hi, directory, "");
  fs::remove_all(directory);
  fs::create_directories(directory);
  const bench::StartComparison start = bench::compareStartToMenu(
      {program}, {reference, "--terminal", cells.string()}, directory, kStartRuns);
  fs::remove_all(directory);
  fs::remove(cells);

  printSessionTable(program, directory, theirs);
  std::printf("terminal: xterm-256color, 80x25\n");
  std::printf(
      "main menu draw after a clear: %zu bytes (ncurses %d, minimum %d; %.2fx the minimum)"
      "   goal: no more than ncurses\n",
      ours, theirs, minimum, static_cast<double>(ours) / minimum);
  std::printf("typing a line: %.2f bytes per character   goal: at most 2\n", perCharacter);
  std::printf(
      "peak memory of a scripted run: %ld KiB (\"hi\": %ld KiB; %.2fx)   goal: at most 1.25x\n",
      programKiB, hiKiB, static_cast<double>(programKiB) / static_cast<double>(hiKiB));
  std::printf(
      "start to the full menu: %.2f ms (ncurses %.2f ms; %.2fx), processor time of the run %.2f ms"
      " (ncurses %.2f ms), medians of %d interleaved runs   goal: no more than ncurses\n",
      start.ours.milliseconds, start.ncurses.milliseconds,
      start.ours.milliseconds / start.ncurses.milliseconds, start.ours.cpuMilliseconds,
      start.ncurses.cpuMilliseconds, kStartRuns);
  if (start.ours.systemCalls < 0) {
    std::printf("system calls to the full menu: not counted (strace is not installed)\n");
  } else {
    std::printf(
        "system calls to the full menu: %d (read %d, poll %d, write %d; ncurses %d: read %d, poll "
        "%d,"
        " write %d)   goal: no more than ncurses\n",
        start.ours.systemCalls, start.ours.reads, start.ours.polls, start.ours.writes,
        start.ncurses.systemCalls, start.ncurses.reads, start.ncurses.polls, start.ncurses.writes);
  }
}
