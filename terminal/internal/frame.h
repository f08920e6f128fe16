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
constexpr bool isBlank(const Cell& cell) {
  return cell.byte == ' ' || cell.byte == 0x00 || cell.byte == 0xFF;
}
// Two cells look the same: equal, or blanks on the same background (the foreground and
// blink of a blank show nowhere).
constexpr bool looksSame(const Cell& a, const Cell& b) {
  return a == b ||
         (isBlank(a) && isBlank(b) && backgroundOf(a.attribute) == backgroundOf(b.attribute));
}
// What the terminal shows once `shown` is written or erased where the frame wants `want`,
// in the frame's own form when the two are the same glyph and look the same: a blank's
// foreground shows nowhere, and rows left alone then compare as bytes.
constexpr Cell shownAs(const Cell& shown, const Cell& want) {
  return shown.byte == want.byte && looksSame(shown, want) ? want : shown;
}
// The cells of a row from one column to another (inclusive) are equal in both frames: the
// quick answer for the rows a frame leaves alone.
bool sameCells(const Frame& a, const Frame& b, int row, int from, int to);
// A row still as the screen starts: blank, grey on black.
bool isStartRow(const Frame& frame, int row);
// A row showing anything but blanks on black.
bool isDrawnRow(const Frame& frame, int row);

}  // namespace kelpo
