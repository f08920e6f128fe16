// The reference: ncurses drawing the same screen. Reads 25x80 cells (byte, attribute).
//   kelpo_ncurses_menu < CELLS             clears, draws them into a file and prints how
//                                          many bytes the draw after the clear sent
//   kelpo_ncurses_menu --terminal CELLS    draws them on the terminal it runs in, then
//                                          waits for a key, as the main menu does
#include <curses.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace {

constexpr int kRows = 25;
constexpr int kColumns = 80;

bool readCells(FILE* in, std::vector<unsigned char>& cells) {
  cells.resize(kRows * kColumns * 2);
  return std::fread(cells.data(), 1, cells.size(), in) == cells.size();
}

void startColours() {
  start_color();
  const int pcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  for (int pair = 1; pair < 128; ++pair) {
    const int fg = pair & 15, bg = (pair >> 4) & 7;
    init_pair(static_cast<short>(pair), static_cast<short>(pcToAnsi[fg & 7] + (fg & 8)),
              static_cast<short>(pcToAnsi[bg]));
  }
}

void draw(const std::vector<unsigned char>& cells) {
  for (int row = 0; row < kRows; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      if (row == kRows - 1 && column == kColumns - 1)
        continue;  // curses will not write the last cell
      const unsigned char byte = cells[(row * kColumns + column) * 2];
      const unsigned char attribute = cells[(row * kColumns + column) * 2 + 1];
      mvaddch(row, column,
              byte | COLOR_PAIR(attribute & 0x7F) | ((attribute & 0x80) ? A_BLINK : 0));
    }
  }
}

int onTerminal(const char* cellsPath) {
  std::vector<unsigned char> cells;
  FILE* in = std::fopen(cellsPath, "rb");
  if (in == nullptr || !readCells(in, cells)) return 1;
  std::fclose(in);
  initscr();
  raw();
  noecho();
  keypad(stdscr, TRUE);
  startColours();
  draw(cells);
  refresh();
  getch();
  endwin();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string_view(argv[1]) == "--terminal") return onTerminal(argv[2]);
  std::vector<unsigned char> cells;
  if (!readCells(stdin, cells)) return 1;
  // curses writes to the file's descriptor itself: measure the file, not the stream.
  FILE* out = std::tmpfile();
  auto written = [out] {
    std::fflush(out);
    struct stat status {};
    fstat(fileno(out), &status);
    return static_cast<size_t>(status.st_size);
  };
  FILE* in = std::fopen("/dev/null", "r");
  SCREEN* screen = newterm("xterm-256color", out, in);
  set_term(screen);
  resizeterm(kRows, kColumns);
  startColours();
  clear();
  refresh();
  const size_t before = written();
  draw(cells);
  refresh();
  const size_t after = written();
  endwin();
  std::fclose(out);
  std::printf("%zu\n", after - before);
}
