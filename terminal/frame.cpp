#include "terminal/internal/frame.h"

#include <stdexcept>

namespace kelpo {

void Frame::copyFrom(const Screen& screen) {
  if (screen.geometry() != geometry) throw std::invalid_argument("a screen of another size");
  for (int row = 1; row <= geometry.rows; ++row) {
    for (int column = 1; column <= geometry.columns; ++column)
      at(row, column) = screen.cell(row, column);
  }
  cursor = screen.cursor();
}

bool isBlank(const Cell& cell) {
  return cell.byte == ' ' || cell.byte == 0x00 || cell.byte == 0xFF;
}

bool looksSame(const Cell& a, const Cell& b) {
  return a == b ||
         (isBlank(a) && isBlank(b) && backgroundOf(a.attribute) == backgroundOf(b.attribute));
}

bool isStartRow(const Frame& frame, int row) {
  for (int column = 1; column <= frame.geometry.columns; ++column) {
    const Cell& cell = frame.at(row, column);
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
