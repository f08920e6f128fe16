// The renderer's choices between whole plans: each is painted from the same start and
// counted in the terminal's own bytes, and the shorter is kept.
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

// The bytes of the frame so far and of the move to the frame's cursor after them.
std::size_t Renderer::costSoFar(const Frame& frame, CursorStyle cursor) const {
  if (cursor == CursorStyle::kHidden) return body_.size();
  return body_.size() +
         plan_.move(view_.cursorRow(frame), view_.cursorColumn(frame), &frame).bytes.size();
}

// Two plans, each made in full and counted: paint what differs, or clear the terminal
// and paint what the clear leaves wrong. The shorter is kept.
void Renderer::paintCheapest(const Frame& frame, CursorStyle cursor) {
  if (!plan_.mayClear()) {
    paintRows(frame);
    return;
  }
  PaintState start = paintState();
  paintRows(frame);
  const std::size_t differences = costSoFar(frame, cursor);
  PaintState painted = paintState();
  restore(std::move(start));
  clearView(frame);
  paintRows(frame);
  if (costSoFar(frame, cursor) >= differences) restore(std::move(painted));
}

// The rest of the row from the first changed cell of its blank tail: the row's end
// (below), or one erase to the screen's end when the rows below are blank too. That one
// is weighed, made and counted in full, against the row's end together with the rows
// below painted as they would be; the fewer bytes are kept.
void Renderer::paintTail(const Frame& frame, int row, int column, bool eraseBelow) {
  if (!eraseBelow || !plan_.mayEraseBelow(frame, row, column)) {
    paintRowEnd(frame, row, column);
    return;
  }
  const PaintState start = paintState();
  paintRowEnd(frame, row, column);
  paintRowsFrom(frame, row + 1, false);
  PaintState rowByRow = paintState();
  restore(start);
  erase(frame, {view_.lastRow(), caps_.clearToScreenEnd}, row, column);
  if (body_.size() > rowByRow.body.size()) restore(std::move(rowByRow));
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
  PaintState start = paintState();
  writeCells(frame, row, column, false);
  if (body_.size() - start.body.size() > erasing) {
    restore(std::move(start));
    erase(frame, plan, row, column);
  }
}

}  // namespace kelpo
