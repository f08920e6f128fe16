/* The reference: a C program that draws with ncurses what kelpocfg draws, cell for cell,
 * in the same colours and with the cursor where kelpocfg has it. A CELLS file holds one
 * screen (bench/terminal_bench.cpp writes it): a line "rows columns cursor-row
 * cursor-column cursor-shown", then for each cell a code point (4 bytes, little-endian)
 * and a PC attribute byte.
 *
 *   kelpo_ncurses_menu < CELLS        clears, draws the screen into a file and prints how
 *                                     many bytes the draw after the clear sent
 *   kelpo_ncurses_menu MENU EDITOR    on the terminal it runs in: the menu, then keys as
 *                                     kelpocfg takes them there: 1 shows the editor, where a
 *                                     typed character goes in at the cursor and Backspace
 *                                     takes one back; a window size change repaints it all
 */
#define _GNU_SOURCE 1 /* ppoll */
#define _XOPEN_SOURCE_EXTENDED 1
#include <curses.h>
#include <errno.h>
#include <locale.h>
#include <poll.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

enum { kMaxCells = 60 * 160 };

struct Screen {
  int rows, columns, cursorRow, cursorColumn, cursorShown;
  uint32_t glyph[kMaxCells];
  unsigned char attribute[kMaxCells];
};

static struct Screen menu, editor;

static int readScreen(FILE *in, struct Screen *screen) {
  if (fscanf(in, "%d %d %d %d %d", &screen->rows, &screen->columns, &screen->cursorRow,
             &screen->cursorColumn, &screen->cursorShown) != 5 ||
      fgetc(in) != '\n')
    return 0;
  if (screen->rows * screen->columns > kMaxCells) return 0;
  for (int i = 0; i < screen->rows * screen->columns; ++i) {
    unsigned char record[5];
    if (fread(record, 1, sizeof record, in) != sizeof record) return 0;
    screen->glyph[i] = (uint32_t)record[0] | (uint32_t)record[1] << 8 | (uint32_t)record[2] << 16 |
                       (uint32_t)record[3] << 24;
    screen->attribute[i] = record[4];
  }
  return 1;
}

static int readScreenFile(const char *path, struct Screen *screen) {
  FILE *in = fopen(path, "rb");
  if (in == NULL) return 0;
  const int read = readScreen(in, screen);
  fclose(in);
  return read;
}

/* A colour pair for each foreground and background the screens use, made as needed. */
static short pairs[16 * 8];
static short pairsMade;

static short pairOf(unsigned char attribute) {
  static const short pcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  const int foreground = attribute & 15, background = (attribute >> 4) & 7;
  short *pair = &pairs[foreground * 8 + background];
  if (*pair == 0) {
    *pair = ++pairsMade;
    init_pair(*pair, (short)(pcToAnsi[foreground & 7] + (foreground & 8)), pcToAnsi[background]);
  }
  return *pair;
}

static int isBlank(uint32_t glyph) { return glyph == ' ' || glyph == 0xA0; }

static void drawCell(int row, int column, uint32_t glyph, unsigned char attribute) {
  wchar_t text[2] = {(wchar_t)(isBlank(glyph) ? ' ' : glyph), 0};
  cchar_t cell;
  setcchar(&cell, text, (attribute & 0x80) ? A_BLINK : A_NORMAL, pairOf(attribute), NULL);
  mvadd_wch(row, column, &cell);
}

/* The background most of the screen's blanks have: the screen is cleared in it. */
static unsigned char commonestBlank(const struct Screen *screen) {
  int count[8] = {0};
  for (int i = 0; i < screen->rows * screen->columns; ++i)
    if (isBlank(screen->glyph[i])) ++count[(screen->attribute[i] >> 4) & 7];
  int best = 0;
  for (int background = 1; background < 8; ++background)
    if (count[background] > count[best]) best = background;
  return (unsigned char)(best << 4 | 7);
}

static void placeCursor(const struct Screen *screen) {
  curs_set(screen->cursorShown ? 1 : 0);
  move(screen->cursorRow - 1, screen->cursorColumn - 1);
}

/* A blank shows only its background, but curses keeps a colour pair for it and changes
 * colours for it as for any cell. Between two glyphs of a row a blank takes the
 * foreground of the glyph after it, so that a run of words in one colour is one run for
 * curses; elsewhere it takes the clear's, so that curses sees the cleared screen there. */
static unsigned char drawnAttribute(const struct Screen *screen, int row, int column,
                                    unsigned char clear) {
  const int at = row * screen->columns + column;
  const unsigned char attribute = screen->attribute[at];
  if (!isBlank(screen->glyph[at])) return attribute;
  int before = column - 1, after = column + 1;
  while (before >= 0 && isBlank(screen->glyph[row * screen->columns + before])) --before;
  while (after < screen->columns && isBlank(screen->glyph[row * screen->columns + after])) ++after;
  const unsigned char background = attribute & 0x70;
  if (before < 0 || after == screen->columns) return (unsigned char)(background | (clear & 0x0F));
  return (unsigned char)(background | (screen->attribute[row * screen->columns + after] & 0x0F));
}

/* The whole screen: cleared in its commonest background, then every cell that does not
 * look cleared. */
static void drawScreen(const struct Screen *screen) {
  const unsigned char clear = commonestBlank(screen);
  wbkgdset(stdscr, ' ' | COLOR_PAIR(pairOf(clear)));
  erase();
  for (int row = 0; row < screen->rows; ++row) {
    for (int column = 0; column < screen->columns; ++column) {
      const uint32_t glyph = screen->glyph[row * screen->columns + column];
      const unsigned char attribute = drawnAttribute(screen, row, column, clear);
      if (isBlank(glyph) && attribute == clear) continue;
      if (row == screen->rows - 1 && column == screen->columns - 1) continue; /* would scroll */
      drawCell(row, column, glyph, attribute);
    }
  }
  placeCursor(screen);
}

/* The cells where the next screen differs from the one shown. */
static void drawChanges(const struct Screen *from, const struct Screen *to) {
  const unsigned char clear = commonestBlank(from);
  for (int row = 0; row < to->rows; ++row) {
    for (int column = 0; column < to->columns; ++column) {
      const int i = row * to->columns + column;
      if (from->glyph[i] == to->glyph[i] && from->attribute[i] == to->attribute[i]) continue;
      if (i == to->rows * to->columns - 1) continue;
      drawCell(row, column, to->glyph[i], drawnAttribute(to, row, column, clear));
    }
  }
  placeCursor(to);
}

static volatile sig_atomic_t resized;

static void onResize(int signal) {
  (void)signal;
  resized = 1;
}

static int onTerminal(const char *menuPath, const char *editorPath) {
  if (!readScreenFile(menuPath, &menu) || !readScreenFile(editorPath, &editor)) return 1;
  setlocale(LC_ALL, "");
  initscr();
  raw();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  nodelay(stdscr, TRUE);
  start_color();
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_handler = onResize;
  action.sa_flags = SA_RESTART; /* a write cut short would lose output */
  sigaction(SIGWINCH, &action, NULL);
  /* The size change is taken only while waiting for keys, so that none is missed. */
  sigset_t waiting, working;
  sigemptyset(&working);
  sigaddset(&working, SIGWINCH);
  sigprocmask(SIG_BLOCK, &working, &waiting);
  sigdelset(&waiting, SIGWINCH);
  drawScreen(&menu);
  refresh();

  int editing = 0;
  int row = editor.cursorRow - 1, column = editor.cursorColumn - 1;
  const unsigned char typed = editor.attribute[row * editor.columns + column];
  for (;;) {
    struct pollfd input = {STDIN_FILENO, POLLIN, 0};
    if (ppoll(&input, 1, NULL, &waiting) < 0 && errno != EINTR) break;
    if (resized) {
      resized = 0;
      struct winsize size;
      if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 &&
          (size.ws_row != LINES || size.ws_col != COLS))
        resizeterm(size.ws_row, size.ws_col);
      clearok(curscr, TRUE);
      refresh();
    }
    if (input.revents & (POLLHUP | POLLERR)) break;
    for (int key; (key = getch()) != ERR;) {
      if (!editing) {
        if (key != '1') continue;
        editing = 1;
        drawChanges(&menu, &editor);
      } else if (key == KEY_BACKSPACE || key == 0x7F || key == '\b') {
        if (column == editor.cursorColumn - 1) continue;
        drawCell(row, --column, ' ', typed);
        move(row, column);
      } else if (key >= 0x20 && key < 0x7F && column < editor.columns - 1) {
        drawCell(row, column++, (uint32_t)key, typed);
        move(row, column);
      }
      refresh();
    }
  }
  endwin();
  return 0;
}

int main(int argc, char **argv) {
  if (argc == 3) return onTerminal(argv[1], argv[2]);
  if (!readScreen(stdin, &menu)) return 1;
  setlocale(LC_ALL, "C.UTF-8");
  /* curses writes to the file's descriptor itself: measure the file, not the stream. */
  FILE *out = tmpfile();
  FILE *in = fopen("/dev/null", "r");
  SCREEN *screen = newterm("xterm-256color", out, in);
  set_term(screen);
  resizeterm(menu.rows, menu.columns);
  start_color();
  clear();
  refresh();
  fflush(out);
  struct stat before, after;
  fstat(fileno(out), &before);
  drawScreen(&menu);
  refresh();
  fflush(out);
  fstat(fileno(out), &after);
  endwin();
  fclose(out);
  printf("%lld\n", (long long)(after.st_size - before.st_size));
  return 0;
}
