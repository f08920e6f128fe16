// What the terminal shows and is set to, as far as the renderer knows: the cells, which
// rows are the program's, the attribute and the cursor, and which part of the screen is in
// view. The plans read it; painting changes it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "console/screen.h"
#include "terminal/internal/frame.h"

namespace kelpo {

// kForeign: the shell's, kept as it left it; kUnknown: the program's, content not known;
// kKnown: the program's, showing `shown`.
enum class RowState { kForeign, kUnknown, kKnown };

// Where a row of the frame being painted ends in a run of blanks of one background (one
// past the last column: it does not), and that background.
struct BlankTail {
  int start = 0;
  int background = 0;
};

struct TerminalView {
  // Frames of the given geometry on a terminal of rows x columns; no row is the program's.
  TerminalView(ScreenGeometry screen, int terminalRows, int terminalColumns);
  // The terminal's size; the view back at the screen's top left.
  void setSize(int terminalRows, int terminalColumns);
  // The frame about to be painted: its rows' blank tails are found as they are asked for.
  void findBlankTails(const Frame& frame);

  // The rows of the screen the terminal shows: all that fit, from top down.
  int lastRow() const { return top + visibleRows - 1; }
  int terminalRow(int row) const { return row - top + 1; }
  // The columns likewise, from left on.
  int lastColumn() const { return left + visibleColumns - 1; }
  int terminalColumn(int column) const { return column - left + 1; }
  // Where the frame's cursor is shown: within the rows and columns in view.
  int cursorRow(const Frame& frame) const { return std::clamp(frame.cursor.row, top, lastRow()); }
  int cursorColumn(const Frame& frame) const {
    return std::clamp(frame.cursor.column, left, lastColumn());
  }
  RowState& rowState(int row) { return rowStates[static_cast<std::size_t>(row - 1)]; }
  RowState rowState(int row) const { return rowStates[static_cast<std::size_t>(row - 1)]; }
  BlankTail blankTailOf(int row) const;
  const BlankTail& tail(int row) const {
    BlankTail& found = tails[static_cast<std::size_t>(row - 1)];
    if (found.start == 0) found = blankTailOf(row);
    return found;
  }

  ScreenGeometry geometry;
  int rows = 24;
  int columns = 80;
  int visibleRows = 24;
  int visibleColumns = 80;
  int top = 1;   // the screen row on the terminal's first row (below 1 only when it is smaller)
  int left = 1;  // the screen column on the terminal's first column, likewise

  Frame shown;
  std::vector<RowState> rowStates;
  // The painted frame's, each found once (a start of 0: not yet), and that frame.
  mutable std::vector<BlankTail> tails;
  const Frame* tailsOf = nullptr;
  std::optional<std::uint8_t> attribute;
  bool ownColours = false;  // sgr0 was the last attribute change: the terminal's own colours
  std::optional<CursorPosition> cursor;  // nothing also while a wrap may be pending
};

}  // namespace kelpo
