// One picture of the screen as the renderer paints it, and how its cells look on a PC.
#pragma once

#include <cstddef>
#include <vector>

#include "console/screen.h"

namespace kelpo {

// The screen's cells, row by row, and the cursor. Rows and columns count from 1, as on
// the screen.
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

// NUL, the blank and 0xFF all look blank on a PC.
bool isBlank(const Cell& cell);
// Two cells look the same: equal, or blanks on the same background (the foreground and
// blink of a blank show nowhere).
bool looksSame(const Cell& a, const Cell& b);
// A row still as the screen starts: blank, grey on black.
bool isStartRow(const Frame& frame, int row);
// A row showing anything but blanks on black.
bool isDrawnRow(const Frame& frame, int row);

}  // namespace kelpo
