/*
 * Fills a frame from the screen and answers questions about single rows: equality by raw bytes,
 * blankness cell by cell.
 */
#include "terminal/internal/frame.h"

#include <cstring>
#include <stdexcept>
#include <type_traits>

namespace kelpo {

void Frame::copyFrom(const Screen& screen) {
  // The copy takes its length from this frame, so another size would misplace rows or read past
  // the screen's cells.
  if (screen.geometry() != geometry) throw std::invalid_argument("a screen of another size");
  std::memcpy(cells.data(), screen.cells().data(), cells.size() * sizeof(Cell));
  cursor = screen.cursor();
}

// Cells are compared as bytes: equal bytes are equal cells.
static_assert(std::has_unique_object_representations_v<Cell>);

bool sameCells(const Frame& a, const Frame& b, int row, int from, int to) {
  // An empty range has no differences; a negative length would become a huge size_t in memcmp.
  if (from > to) return true;
  return std::memcmp(&a.at(row, from), &b.at(row, from),
                     static_cast<std::size_t>(to - from + 1) * sizeof(Cell)) == 0;
}

bool isStartRow(const Frame& frame, int row) {
  for (int column = 1; column <= frame.geometry.columns; ++column) {
    const Cell& cell = frame.at(row, column);
    // Stricter than looksSame(): a blank differing only in foreground already fails.
    if (!(isBlank(cell) && cell.attribute == kStartAttribute)) return false;
  }
  return true;
}

bool isDrawnRow(const Frame& frame, int row) {
  for (int column = 1; column <= frame.geometry.columns; ++column) {
    const Cell& cell = frame.at(row, column);
    if (!isBlank(cell) || backgroundOf(cell.attribute) != 0) return true;
  }
  return false;
}

}  // namespace kelpo
