// The erases: a row's blank tail, the screen's blank foot and the whole terminal, each
// only where the terminal erases in the colours the frame wants.
#include <algorithm>
#include <array>

#include "terminal/internal/paint_planner.h"

namespace kelpo {

Erase PaintPlanner::rowErase(int row, int column) const {
  return {row, view_.columns <= view_.geometry.columns
                   ? caps_.clearToLineEnd
                   : caps_.eraseCharacters(view_.geometry.columns - column + 1)};
}

std::size_t PaintPlanner::erasedBytes(const Frame& frame, const Erase& plan, int row,
                                      int column) const {
  const std::uint8_t attribute = writtenAttribute(frame.at(row, column));
  const std::size_t colour =
      view_.attribute == attribute ? 0 : caps_.attributes(attributeChange(attribute)).size();
  return move(row, column, &frame).size + colour + plan.bytes.size();
}

// Blanks of this background from the column to the row's end.
bool PaintPlanner::isBlankRun(int row, int from, int background) const {
  return from >= view_.tail(row).start && view_.tail(row).background == background;
}

int PaintPlanner::changedCells(const Frame& frame, int row, int from) const {
  const int first = std::max(from, view_.left);
  const bool known = view_.rowState(row) == RowState::kKnown;
  if (known && sameCells(view_.shown, frame, row, first, view_.lastColumn())) return 0;
  int changed = 0;
  for (int c = first; c <= view_.lastColumn(); ++c) {
    if (isUnwritable(row, c)) continue;
    if (view_.rowState(row) != RowState::kKnown ||
        !looksSame(view_.shown.at(row, c), frame.at(row, c)))
      ++changed;
  }
  return changed;
}

bool PaintPlanner::isUnwritable(int row, int column) const {
  return !caps_.newlineGlitch && caps_.autoMargins && view_.terminalRow(row) == view_.rows &&
         view_.terminalColumn(column) == view_.columns;
}

// The cells an erase to the screen's end would change below the row, when every row
// below is blanks of this background and none still holds what the shell left there.
std::optional<int> PaintPlanner::changedBelow(const Frame& frame, int row, int background) const {
  int changed = 0;
  for (int r = row + 1; r <= view_.lastRow(); ++r) {
    if (view_.rowState(r) == RowState::kForeign || !isBlankRun(r, 1, background))
      return std::nullopt;
    changed += changedCells(frame, r, 1);
  }
  return changed;
}

// Where the terminal erases in colour, and never beyond the screen, which stays in the
// terminal's own colours: on a wider terminal only the screen's cells of the row are
// erased (ech).
bool PaintPlanner::mayErase(const Frame& frame, int row, int column) const {
  const bool rowEndsWithScreen = view_.columns <= view_.geometry.columns;
  if (!caps_.backgroundColourErase || (!rowEndsWithScreen && caps_.eraseCharacter.empty()))
    return false;
  const Cell& first = frame.at(row, column);
  return isBlank(first) && isBlankRun(row, column, backgroundOf(first.attribute));
}

// Only when the terminal ends with the screen, every row below is blanks of the same
// background and none still holds what the shell left there.
bool PaintPlanner::mayEraseBelow(const Frame& frame, int row, int column) const {
  if (row >= view_.lastRow() || view_.columns > view_.geometry.columns ||
      view_.rows > view_.geometry.rows)
    return false;
  const std::optional<int> below =
      changedBelow(frame, row, backgroundOf(frame.at(row, column).attribute));
  return below && *below > 0;
}

// A clear erases the whole terminal in the current background: only where that is the
// screen's own and nothing of the shell's is in view.
bool PaintPlanner::mayClear() const {
  if (!caps_.backgroundColourErase || caps_.clearScreen.empty() ||
      view_.rows > view_.geometry.rows || view_.columns > view_.geometry.columns) {
    return false;
  }
  for (int row = view_.top; row <= view_.lastRow(); ++row) {
    if (view_.rowState(row) == RowState::kForeign) return false;
  }
  return true;
}

Cell PaintPlanner::clearBlank(const Frame& frame) const {
  std::array<int, 8> blanks{};
  for (int row = view_.top; row <= view_.lastRow(); ++row) {
    for (int column = view_.left; column <= view_.lastColumn(); ++column) {
      const Cell& cell = frame.at(row, column);
      if (isBlank(cell)) ++blanks[static_cast<std::size_t>(backgroundOf(cell.attribute))];
    }
  }
  const auto background =
      static_cast<std::uint8_t>(std::max_element(blanks.begin(), blanks.end()) - blanks.begin());
  return {' ', writtenAttribute({' ', attributeOf(foregroundOf(kStartAttribute), background)})};
}

int PaintPlanner::cellsToWrite(const Frame& frame, int enough) const {
  int cells = 0;
  for (int row = view_.top; row <= view_.lastRow() && cells < enough; ++row) {
    for (int column = view_.left; column <= view_.lastColumn(); ++column)
      cells += !isBlank(frame.at(row, column)) && !isUnwritable(row, column);
  }
  return cells;
}

void PaintPlanner::cellsToWriteBelow(const Frame& frame, std::vector<int>& counts) const {
  counts.assign(static_cast<std::size_t>(view_.geometry.rows) + 1, 0);
  for (int row = view_.lastRow(); row >= view_.top; --row) {
    int cells = 0;
    for (int column = view_.left; column <= view_.lastColumn(); ++column)
      cells += !isBlank(frame.at(row, column)) && !isUnwritable(row, column);
    counts[static_cast<std::size_t>(row - 1)] = counts[static_cast<std::size_t>(row)] + cells;
  }
}

}  // namespace kelpo
