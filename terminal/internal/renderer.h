// Brings a real terminal from the frame it shows to the next one with as few bytes as
// it can. Each frame is painted by the cheaper of two plans, each made in full and
// counted in the terminal's own strings: the cells that differ (a row's blank tail
// written or erased, whichever is shorter), or a clear and then the cells the clear
// leaves wrong. Colours change only where a cell shows them (a blank shows only its
// background); the cursor goes by cup or by CR, LF, BS and cells written again, whichever
// is shorter; a scroll where the screen scrolled. The screen, in the text mode it was
// built with, sits at the terminal's top left; a smaller terminal shows the rows and
// columns around the cursor, a larger one is kept blank beyond it in its own colours. Rows the
// program has not touched since the start keep what the shell left there, and move up with the
// screen's. Builds strings only; writing them is the caller's job.
#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "console/character_set.h"
#include "console/screen.h"
#include "console/console_device.h"
#include "terminal/internal/terminal_capabilities.h"

namespace kelpo {

// One picture of the screen: its cells, row by row, and the cursor. Rows and columns
// count from 1, as on the screen.
struct Frame {
  explicit Frame(ScreenGeometry size = kUsualGeometry)
      : geometry(size), cells(static_cast<std::size_t>(size.rows * size.columns)) {}

  ScreenGeometry geometry;
  std::vector<Cell> cells;
  CursorPosition cursor;

  Cell& at(int row, int column) { return cells[index(row, column)]; }
  const Cell& at(int row, int column) const { return cells[index(row, column)]; }
  // The screen's cells and cursor as they are now; the screen has the frame's geometry.
  void copyFrom(const Screen& screen);

 private:
  std::size_t index(int row, int column) const {
    return static_cast<std::size_t>((row - 1) * geometry.columns + (column - 1));
  }
};

class Renderer {
 public:
  // Frames of the given geometry on a terminal of rows x columns.
  Renderer(const TerminalCapabilities& capabilities, CharacterSet glyphs, ScreenGeometry geometry,
           int rows, int columns);

  // The terminal's size changed: everything is painted afresh at the next frame.
  void resize(int rows, int columns);
  // The terminal may show anything (after a suspend, or foreign output).
  void forget();

  // The bytes that show the frame, then the cursor in its style. Empty when nothing
  // changed. The moves are the screen's since the last frame: the terminal's rows,
  // the shell's among them, move up with the screen's.
  std::string render(const Frame& frame, CursorStyle cursor, RowMoves moves = {});
  // The same for the run's last frame, with leave() to follow at once: the cursor stays
  // as it is, since leave() shows it, unless the paint would flicker.
  std::string renderLast(const Frame& frame, RowMoves moves = {});

  std::string bells(int count) const;
  // The screen row on the terminal's first row: 1 unless the terminal has fewer rows
  // than the screen and the cursor went below them.
  int topRow() const { return top_; }
  // The screen column on the terminal's first column: 1 unless the terminal has fewer
  // columns than the screen and the cursor went right of them.
  int leftColumn() const { return left_; }
  // The input modes on (keypad, bracketed paste, Alt, cursor colour): what the terminal
  // needs before keys are read.
  std::string enter() const;
  // Back to the terminal's own state: attributes, cursor shape, colour and visibility,
  // the input modes, and the cursor at column 1 below what the frame shows; of these only
  // what the terminal's known state does not already make true. Forgets that state.
  std::string leave(const Frame& frame);
  // The same, for the emergency path, without a frame: the cursor below the screen.
  std::string leaveBlind() const;

 private:
  enum class RowState { kForeign, kUnknown, kKnown };
  // Where a row of the frame being painted ends in a run of blanks of one background
  // (one past the last column: it does not), and that background.
  struct BlankTail {
    int start = 0;
    int background = 0;
  };
  // How the cursor gets to a cell, and the bytes that take it there.
  struct Move {
    enum class Kind { kStay, kShort, kAddress };  // kShort: CR, LF, BS and rewritten cells
    Kind kind = Kind::kStay;
    std::string bytes;
    int rewrittenFrom = 0;  // the cells from this column to the target are written again
  };
  // An erase from a cell to the end of its row, or of the screen when lastRow is below it.
  struct Erase {
    int lastRow = 0;
    std::string bytes;
  };

  // What painting changes, kept to try another plan from the same start.
  struct PaintState {
    Frame shown;
    std::vector<RowState> rowState;
    std::optional<std::uint8_t> attribute;
    bool ownColours;
    std::optional<CursorPosition> cursor;
    std::optional<CursorPosition> furthest;
    bool wentBack;
    std::string body;
  };

  void setSize(int rows, int columns);
  // The steps of render(), in order.
  void paint(const Frame& frame, CursorStyle cursor, RowMoves moves);
  void takeMoves(RowMoves moves);
  void followCursor(const Frame& frame, bool cleared);
  void followCursorColumn(const Frame& frame, bool cleared);
  bool handOver(const Frame& frame, bool cleared);
  bool claimRows(const Frame& frame);
  void findBlankTails(const Frame& frame);
  void paintCheapest(const Frame& frame, CursorStyle cursor);
  PaintState paintState() const;
  void restore(PaintState state);
  std::size_t costSoFar(const Frame& frame, CursorStyle cursor) const;
  bool mayClear() const;
  void clearView(const Frame& frame);
  void paintRows(const Frame& frame);
  void clearBelowScreen();
  std::string withCursor(const Frame& frame, CursorStyle cursor);
  std::string hideWhileFlickering(bool jumpsAbout);
  std::string leaveMove(const Frame& frame) const;

  void paintRowsFrom(const Frame& frame, int first, bool eraseBelow);
  void paintRow(const Frame& frame, int row, bool eraseBelow);
  int writeCells(const Frame& frame, int row, int from, bool stopAtTail);
  void paintTail(const Frame& frame, int row, int column, bool eraseBelow);
  void paintRowEnd(const Frame& frame, int row, int column);
  std::size_t erasedBytes(const Frame& frame, const Erase& plan, int row, int column) const;
  bool isUnwritable(int row, int column) const;
  bool mayErase(const Frame& frame, int row, int column) const;
  bool mayEraseBelow(const Frame& frame, int row, int column) const;
  Erase rowErase(int row, int column) const;
  std::optional<int> changedBelow(const Frame& frame, int row, int background) const;
  int changedCells(const Frame& frame, int row, int from) const;
  bool isBlankRun(int row, int from, int background) const;
  void erase(const Frame& frame, const Erase& plan, int row, int column);
  Move planMove(int row, int column, const Frame* frame) const;
  std::optional<Move> planAlong(int row, int from, int to, const Frame* frame) const;
  std::optional<std::string> planRewrite(int row, int from, int to, const Frame* frame) const;
  void moveTo(int row, int column, const Frame* frame = nullptr);
  AttributeChange planAttribute(std::uint8_t attribute) const;
  void setAttribute(std::uint8_t attribute);
  void resetAttributes();
  std::uint8_t writtenAttribute(const Cell& cell) const;
  void reach(CursorPosition at);
  void putCell(const Frame& frame, int row, int column, const Cell& cell);
  void clearBeyondScreen(int row);

  void scrollRows(int first, int last, int count);
  void copyRow(int from, int to);

  // The rows of the screen the terminal shows: all that fit, from top_ down.
  int lastRow() const { return top_ + visibleRows_ - 1; }
  int terminalRow(int row) const { return row - top_ + 1; }
  // The columns likewise, from left_ on.
  int lastColumn() const { return left_ + visibleColumns_ - 1; }
  int terminalColumn(int column) const { return column - left_ + 1; }
  // Where the frame's cursor is shown: within the rows and columns in view.
  int cursorRow(const Frame& frame) const { return std::clamp(frame.cursor.row, top_, lastRow()); }
  int cursorColumn(const Frame& frame) const {
    return std::clamp(frame.cursor.column, left_, lastColumn());
  }
  RowState& rowState(int row) { return rowState_[row - 1]; }
  RowState rowState(int row) const { return rowState_[row - 1]; }
  const BlankTail& tail(int row) const { return tails_[row - 1]; }

  const TerminalCapabilities& caps_;
  CharacterSet glyphs_;
  ScreenGeometry geometry_;
  int rows_ = 24;
  int columns_ = 80;
  int visibleRows_ = 24;
  int visibleColumns_ = 80;
  int top_ = 1;   // the screen row on the terminal's first row (below 1 only when it is smaller)
  int left_ = 1;  // the screen column on the terminal's first column, likewise

  // What the terminal shows and is set to, as far as known; nothing where it is not.
  Frame shown_;
  std::vector<RowState> rowState_;
  std::vector<BlankTail> tails_;
  bool clearBelowPending_ = true;
  std::optional<std::uint8_t> attribute_;
  bool ownColours_ = false;  // sgr0 was the last attribute change: the terminal's own colours
  std::optional<CursorPosition> cursor_;  // nothing also while a wrap may be pending
  std::optional<bool> cursorVisible_;
  std::optional<CursorStyle> shape_;
  bool shapeChanged_ = false;  // a shape was sent since the terminal last had its own
  // The frame's paint so far: the furthest place it reached (in reading order), and
  // whether it went back before it since.
  std::optional<CursorPosition> furthest_;
  bool wentBack_ = false;
  std::string body_;
};

}  // namespace kelpo
