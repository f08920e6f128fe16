// The renderer's choices between whole plans, each counted in the terminal's own bytes
// from the same start; the shorter is kept. A plan that cannot win any more, its bytes so
// far and the least it still has to send reaching the other's, stops there, and a frame
// copies no more of what the terminal shows than the plans it tries can change.
#include <limits>
#include <utility>

#include "terminal/internal/renderer.h"

namespace kelpo {

Renderer::PaintState Renderer::paintState() const { return {view_, furthest_, wentBack_, body_}; }

void Renderer::restore(PaintState state) {
  view_ = std::move(state.view);
  furthest_ = state.furthest;
  wentBack_ = state.wentBack;
  body_ = std::move(state.body);
}

Renderer::Mark Renderer::mark() const {
  return {view_.attribute, view_.ownColours, view_.cursor, furthest_, wentBack_, body_.size()};
}

void Renderer::backTo(const Mark& mark) {
  view_.attribute = mark.attribute;
  view_.ownColours = mark.ownColours;
  view_.cursor = mark.cursor;
  furthest_ = mark.furthest;
  wentBack_ = mark.wentBack;
  body_.resize(mark.bodySize);
}

Renderer::RowKept Renderer::keepRow(int row) const {
  const Cell* first = &view_.shown.at(row, 1);
  return {row, view_.rowState(row), std::vector<Cell>(first, first + view_.geometry.columns)};
}

void Renderer::putBack(const RowKept& kept) {
  std::ranges::copy(kept.cells, &view_.shown.at(kept.row, 1));
  view_.rowState(kept.row) = kept.state;
}

// The bytes of the frame so far and of the move to the frame's cursor after them.
std::size_t Renderer::costSoFar(const Frame& frame, CursorStyle cursor) const {
  if (cursor == CursorStyle::kHidden) return body_.size();
  return body_.size() + plan_.move(view_.cursorRow(frame), view_.cursorColumn(frame), &frame).size;
}

// Paint what differs, or clear the terminal and paint what the clear leaves wrong. The
// clear plan sends at least the clear and a byte for each cell that is not blank, so it
// is tried only when that is less than the differences cost. Everything of the view it
// depends on the clear sets afresh: only the differences' paint is kept for it to lose to.
void Renderer::paintCheapest(const Frame& frame, CursorStyle cursor) {
  if (!plan_.mayClear()) {
    paintRows(frame);
    return;
  }
  const Mark start = mark();
  paintRows(frame);
  const std::size_t differences = costSoFar(frame, cursor);
  const std::size_t clearing = start.bodySize + caps_.clearScreen.size();
  if (clearing >= differences || clearing + static_cast<std::size_t>(plan_.cellsToWrite(
                                                frame, static_cast<int>(differences - clearing))) >=
                                     differences) {
    return;
  }
  plan_.cellsToWriteBelow(frame, toWriteBelow_);
  PaintState painted = paintState();
  backTo(start);
  clearView(frame);
  if (!paintRowsFrom(frame, view_.top, true, differences, &toWriteBelow_) ||
      costSoFar(frame, cursor) >= differences) {
    restore(std::move(painted));
  }
}

// The rest of the row from the first changed cell of its blank tail: the row's end
// (below), or one erase to the screen's end when the rows below are blank too. That
// erase's bytes are known beforehand; the row's end with the rows below painted as they
// would be is kept while it is shorter. Either changes only this row and the ones below,
// which the erase blanks whole.
void Renderer::paintTail(const Frame& frame, int row, int column, bool eraseBelow) {
  if (!eraseBelow || !plan_.mayEraseBelow(frame, row, column)) {
    paintRowEnd(frame, row, column);
    return;
  }
  const Erase toScreenEnd{view_.lastRow(), caps_.clearToScreenEnd};
  const std::size_t erasing = plan_.erasedBytes(frame, toScreenEnd, row, column);
  const Mark start = mark();
  const RowKept kept = keepRow(row);
  paintRowEnd(frame, row, column);
  if (paintRowsFrom(frame, row + 1, false, start.bodySize + erasing) &&
      body_.size() - start.bodySize < erasing) {
    return;
  }
  backTo(start);
  putBack(kept);
  erase(frame, toScreenEnd, row, column);
}

// The rest of the row: its cells written, or one erase to its end, whichever is shorter.
// The erase's bytes are known beforehand; writing costs at least a byte a cell.
void Renderer::paintRowEnd(const Frame& frame, int row, int column) {
  const Erase plan = plan_.rowErase(row, column);
  const std::size_t erasing = plan_.erasedBytes(frame, plan, row, column);
  if (static_cast<std::size_t>(plan_.changedCells(frame, row, column)) >= erasing) {
    erase(frame, plan, row, column);
    return;
  }
  const Mark start = mark();
  const RowKept kept = keepRow(row);
  writeCells(frame, row, column, false, start.bodySize + erasing);
  if (body_.size() - start.bodySize > erasing) {
    backTo(start);
    putBack(kept);
    erase(frame, plan, row, column);
  }
}

}  // namespace kelpo
