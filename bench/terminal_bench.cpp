// Measures the real terminal's output, the program's memory and its speed beside a C
// program with ncurses that draws the same screens, in one run:
//   - bytes per screen of a whole session, against a bound for each (session_table.h),
//     with the menu beside ncurses' bytes for it;
//   - bytes for a full draw of a new installation's main menu after a clear, beside
//     what ncurses sends for the same screen and that screen's minimum;
//   - bytes per character while a line is typed;
//   - peak resident memory of a whole scripted run beside a program that prints "hi";
//   - side by side with the C reference in a pseudo-terminal that answers as xterm does
//     (side_by_side.h): the time to the full menu as the answers come at once, late or
//     never, the processor time per typed key and per full repaint, and the system calls
//     and bytes to the menu, each with its goal.
// Not a test: it prints figures and their goals.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/cp437.h"
#include "pty_run.h"
#include "side_by_side.h"
#ifdef KELPO_SESSION_TABLE
#include "session_table.h"
#endif
#include "screens/configurator.h"
#include "storage/game_directory.h"
#include "terminal/internal/renderer.h"
#include "terminal/internal/terminal_capabilities.h"

namespace {

using namespace kelpo;
namespace fs = std::filesystem;

struct Captured {};

// A screen as the program showed it: its cells and cursor, and the cursor's style.
struct Shown {
  Frame frame;
  CursorStyle style = CursorStyle::kHidden;
};

// Shows nothing. The first key asked for keeps the menu and opens the sysop's name; the
// second keeps that editor and stops the run.
class CaptureTerminal final : public ConsoleDevice, public KeySource {
 public:
  void show(Screen& screen, CursorStyle style) override {
    screen_ = &screen;
    style_ = style;
  }
  KeySource& keys() override { return *this; }
  KeyEvent readKey() override {
    Shown& shown = menuTaken_ ? editor : menu;
    shown.frame.copyFrom(*screen_);
    shown.style = style_;
    if (std::exchange(menuTaken_, true)) throw Captured{};
    return {Key::kCharacter, '1'};
  }
  bool breakRequested() override { return false; }
  void discardTypeAhead() override {}
  bool interactive() const override { return false; }
  void awaitAnyKey() override {}

  Shown menu;
  Shown editor;

 private:
  Screen* screen_ = nullptr;
  CursorStyle style_ = CursorStyle::kHidden;
  bool menuTaken_ = false;
};

// The main menu of a new installation, and its editor of the sysop's name.
CaptureTerminal screensOfNewInstallation(const fs::path& directory) {
  CaptureTerminal terminal;
  Console console(terminal, {1, 1});
  try {
    GameDirectory game(directory);
    runConfigurator(console, game);
  } catch (const Captured&) {
  }
  return terminal;
}

// The screen as the reference reads it (bench/ncurses_menu.c): a line with its size and
// cursor, then for each cell its glyph's code point and its attribute.
fs::path writeCells(const fs::path& path, const Shown& shown) {
  const Frame& frame = shown.frame;
  FILE* out = std::fopen(path.c_str(), "wb");
  std::fprintf(out, "%d %d %d %d %d\n", frame.geometry.rows, frame.geometry.columns,
               frame.cursor.row, frame.cursor.column, shown.style != CursorStyle::kHidden);
  for (const Cell& cell : frame.cells) {
    const auto glyph = static_cast<std::uint32_t>(glyphOf(cell.byte));
    for (int shift = 0; shift < 32; shift += 8) std::fputc((glyph >> shift) & 0xFF, out);
    std::fputc(cell.attribute, out);
  }
  std::fclose(out);
  return path;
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

// Runs the program in a pseudo-terminal to its end, typing the keys once it has shown
// `shown` (nothing: at once); returns its peak resident memory in KiB.
long peakMemoryKiB(const std::string& program, const fs::path& directory, std::string_view shown,
                   std::string_view keys) {
  bench::PtyRun run({program}, directory);
  if (!shown.empty()) run.readUntil(shown);
  if (!keys.empty()) run.type(keys);
  return run.finish().ru_maxrss;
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

// The bytes to the menu before the start stopped waiting for its answers (865), with the
// 11 the questions have taken since: a saved cursor and the terminal's version asked
// (ESC 7, CSI > c), then the cursor back and the line erased (ESC 8, CSI K), so that a
// terminal that prints a question keeps nothing of it. The goal is never to send more.
constexpr double kBytesToMenuBefore = 865 + 11;

double ratio(const bench::Pair& pair) { return pair.ours / pair.reference; }

std::string delayName(const std::optional<std::chrono::milliseconds>& delay) {
  if (!delay) return "never";
  if (delay->count() == 0) return "at once";
  return std::to_string(delay->count()) + " ms late";
}

void printSideBySide(const bench::SideBySide& figures) {
  std::printf(
      "\nbeside a C program with ncurses drawing the same menu, in an 80x25 xterm-256color pty "
      "that answers as xterm does\n");
  std::printf("| figure | kelpocfg | ncurses (C) | ratio | goal |\n|---|---|---|---|---|\n");
  for (const bench::StartTimes& start : figures.start) {
    std::printf("| exec to the full menu, answers %s | %.2f ms | %.2f ms | %.2f | at most 1.60 |\n",
                delayName(start.delay).c_str(), start.milliseconds.ours,
                start.milliseconds.reference, ratio(start.milliseconds));
  }
  std::printf(
      "| CPU per typed key (%d keys, each waiting for its echo) | %.1f us | %.1f us | %.2f "
      "| at most 1.00 |\n",
      figures.keys, figures.microsecondsPerKey.ours, figures.microsecondsPerKey.reference,
      ratio(figures.microsecondsPerKey));
  std::printf("| CPU per full repaint (%d) | %.1f us | %.1f us | %.2f | at most 1.00 |\n",
              figures.repaints, figures.microsecondsPerRepaint.ours,
              figures.microsecondsPerRepaint.reference, ratio(figures.microsecondsPerRepaint));
  if (figures.systemCalls.ours < 0) {
    std::printf("| system calls to the menu | not counted (strace is not installed) | | | |\n");
  } else {
    std::printf("| system calls to the menu | %.0f | %.0f | %.2f | at most 150 calls |\n",
                figures.systemCalls.ours, figures.systemCalls.reference,
                ratio(figures.systemCalls));
  }
  std::printf("| bytes to the menu | %.0f | %.0f | %.2f | at most %.0f bytes |\n",
              figures.bytesToMenu.ours, figures.bytesToMenu.reference, ratio(figures.bytesToMenu),
              kBytesToMenuBefore);
  std::printf(
      "medians: the times of %d interleaved runs for each way of answering; the CPU figures, "
      "of %d runs each, the run with the work less the run without it\n",
      figures.startRuns, figures.cpuRuns);
  std::string asked;
  for (const std::string& question : figures.questions)
    asked += (asked.empty() ? "" : ", ") + question;
  std::printf("questions kelpocfg asked its terminal: %s\n",
              asked.empty() ? "none" : asked.c_str());
}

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
  const std::string id = std::to_string(getpid());
  const fs::path directory = fs::temp_directory_path() / ("kelpo-bench-" + id);
  fs::create_directories(directory);

  const CaptureTerminal screens = screensOfNewInstallation(directory);
  const Frame& menu = screens.menu.frame;
  Renderer renderer(*caps, CharacterSet::utf8(), kUsualGeometry, 25, 80);
  renderer.forget();
  Frame cleared;
  std::ranges::fill(cleared.cells,
                    Cell{' ', 0x0D});  // the menu's clear, in the colour it is made in
  renderer.render(cleared, CursorStyle::kHidden);
  const std::string draw = renderer.render(menu, CursorStyle::kHidden);
  const std::size_t ours = draw.size();
  if (std::getenv("KELPO_BENCH_DUMP") != nullptr) std::fwrite(draw.data(), 1, draw.size(), stderr);
  const fs::path menuCells =
      writeCells(fs::temp_directory_path() / ("kelpo-bench-menu-" + id), screens.menu);
  const fs::path editorCells =
      writeCells(fs::temp_directory_path() / ("kelpo-bench-editor-" + id), screens.editor);
  const int theirs = ncursesBytes(reference, menuCells);
  const int minimum = minimumBytes(*caps, menu);
  const double perCharacter = bytesPerTypedCharacter(*caps);

  fs::remove_all(directory);
  fs::create_directories(directory);
  const long programKiB = peakMemoryKiB(program, directory, "0-8", "3\r5\r0\rY\rN\r");
  const long hiKiB = peakMemoryKiB(hi, directory, "", "");
  const bench::SideBySide sideBySide =
      bench::compare({{program}, {reference, menuCells.string(), editorCells.string()}, directory});
  fs::remove_all(directory);
  if (std::getenv("KELPO_BENCH_DUMP") != nullptr) {
    std::fprintf(stderr, "\n== the reference's screens: %s %s\n", menuCells.c_str(),
                 editorCells.c_str());
  } else {
    fs::remove(menuCells);
    fs::remove(editorCells);
  }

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
  printSideBySide(sideBySide);
}
