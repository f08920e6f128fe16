// The reference: ncurses drawing the same screen. Reads 25x80 cells (byte, attribute)
// from standard input, clears, then draws them, and prints how many bytes the draw
// after the clear sent to the terminal.
#include <curses.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

int main() {
  std::vector<unsigned char> cells(25 * 80 * 2);
  if (std::fread(cells.data(), 1, cells.size(), stdin) != cells.size()) return 1;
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
  resizeterm(25, 80);
  start_color();
  const int pcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  for (int pair = 1; pair < 128; ++pair) {
    const int fg = pair & 15, bg = (pair >> 4) & 7;
    init_pair(static_cast<short>(pair), static_cast<short>(pcToAnsi[fg & 7] + (fg & 8)), static_cast<short>(pcToAnsi[bg]));
  }
  clear();
  refresh();
  const size_t before = written();
  for (int row = 0; row < 25; ++row) {
    for (int column = 0; column < 80; ++column) {
      if (row == 24 && column == 79) continue;  // curses will not write the last cell
      const unsigned char byte = cells[(row * 80 + column) * 2];
      const unsigned char attribute = cells[(row * 80 + column) * 2 + 1];
      mvaddch(row, column, byte | COLOR_PAIR(attribute & 0x7F) | ((attribute & 0x80) ? A_BLINK : 0));
    }
  }
  refresh();
  const size_t after = written();
  endwin();
  std::fclose(out);
  std::printf("%zu\n", after - before);
}
