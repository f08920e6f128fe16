/*
 * Fits the visible part of the frame to the terminal's size and finds where a row's blank end
 * starts; findBlankTails has to name the frame before blankTailOf reads it.
 */
#include "terminal/internal/terminal_view.h"

namespace kelpo {

TerminalView::TerminalView(ScreenGeometry screen, int terminalRows, int terminalColumns)
    : geometry(screen),
      shown(screen),
      rowStates(static_cast<std::size_t>(screen.rows), RowState::kForeign),
      tails(static_cast<std::size_t>(screen.rows)) {
  setSize(terminalRows, terminalColumns);
}

void TerminalView::setSize(int terminalRows, int terminalColumns) {
  top = 1;
  left = 1;
  rows = std::max(1, terminalRows);
  columns = std::max(1, terminalColumns);
  visibleRows = std::min(rows, geometry.rows);
  visibleColumns = std::min(columns, geometry.columns);
}

void TerminalView::findBlankTails(const Frame& frame) {
  // Only the address is kept, so the frame must outlive the blankTailOf calls.
  tailsOf = &frame;
  std::ranges::fill(tails, BlankTail{});
}

BlankTail TerminalView::blankTailOf(int row) const {
  const Frame& frame = *tailsOf;
  // With 80 columns, text ending at column 10 gives 11; a last cell that isn't blank gives 81, an
  // empty tail.
  int start = geometry.columns + 1;
  const int background = backgroundOf(frame.at(row, geometry.columns).attribute);
  while (start > 1 && isBlank(frame.at(row, start - 1)) &&
         backgroundOf(frame.at(row, start - 1).attribute) == background) {
    --start;
  }
  return {start, background};
}

}  // namespace kelpo
