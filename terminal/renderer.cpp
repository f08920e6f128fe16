// The frame-to-frame painter. Every escape string it writes comes from the
// capabilities (moveTo, scrollRows, attributes, the erases and the clear, cursor
// visibility and shape, bell, keypad mode); of its own it writes only CR, LF and BS for
// short moves, which every terminal here takes, and the glyphs. Rows and columns count
// from 1, as on the screen, throughout.
#include "terminal/internal/renderer.h"

#include <algorithm>
#include <utility>

namespace kelpo {
namespace {

// A full frame's bytes rarely pass this: a render does not grow its buffer.
constexpr std::size_t kFrameBytesReserve = 16 * 1024;
// The cursor flickers when it is seen jumping about the screen: a paint that goes back
// over itself, or ends away from the cursor's place. Such a paint hides the cursor only
// when it is longer than this: what a 33.6 kbps line, the fastest of the slow links,
// carries in one 60 Hz refresh of the display (16 ms). A shorter one arrives within one
// refresh even there, and hiding would cost more (civis and cnorm) than most such
// paints. A paint that only goes forward shows the cursor running ahead of the text, as
// any printed output does.
constexpr std::size_t kFlickerBytes = 64;

// The whole screen blank in grey on black: cleared in the screen's usual colours.
bool isClearedInUsualColours(const Frame& frame) {
  for (int row = 1; row <= frame.geometry.rows; ++row) {
    if (!isStartRow(frame, row)) return false;
  }
  return true;
}

// Reading order: rows down, then columns across.
bool isBefore(CursorPosition a, CursorPosition b) {
  return a.row < b.row || (a.row == b.row && a.column < b.column);
}

}  // namespace

Renderer::Renderer(const TerminalCapabilities& capabilities, CharacterSet glyphs,
                   ScreenGeometry geometry, int rows, int columns)
    : caps_(capabilities), glyphs_(std::move(glyphs)), view_(geometry, rows, columns) {
  body_.reserve(kFrameBytesReserve);
}

void Renderer::resize(int rows, int columns) {
  view_.setSize(rows, columns);
  forget();
}

void Renderer::forget() {
  std::ranges::fill(view_.rowStates, RowState::kUnknown);
  clearBelowPending_ = true;
  view_.attribute.reset();
  view_.ownColours = false;
  view_.cursor.reset();
  cursorVisible_.reset();
  shape_.reset();
}

std::string Renderer::render(const Frame& frame, CursorStyle cursor, RowMoves moves) {
  paint(frame, cursor, moves);
  return withCursor(frame, cursor);
}

// The paint hides the cursor as it would for a frame that shows it, the cursor's next
// place being the one leave() takes it to.
std::string Renderer::renderLast(const Frame& frame, RowMoves moves) {
  paint(frame, CursorStyle::kHidden, moves);
  std::string out = hideWhileFlickering(wentBack_ || !leaveMove(frame).empty());
  out += body_;
  return out;
}

void Renderer::paint(const Frame& frame, CursorStyle cursor, RowMoves moves) {
  body_.clear();
  furthest_.reset();
  wentBack_ = false;
  takeMoves(moves);
  followCursor(frame, moves.cleared);
  if (handOver(frame, moves.cleared)) return;
  const bool painted = claimRows(frame);
  view_.findBlankTails(frame);
  paintCheapest(frame, cursor);
  if (painted) clearBelowScreen();
}

// Clears in the background most blanks of the frame have.
void Renderer::clearView(const Frame& frame) {
  const Cell blank = plan_.clearBlank(frame);
  setAttribute(blank.attribute);
  body_ += caps_.clearScreen;
  view_.cursor = CursorPosition{view_.top, view_.left};
  furthest_ = view_.cursor;  // nothing painted is left to go back over
  for (int row = view_.top; row <= view_.lastRow(); ++row) {
    for (int column = 1; column <= view_.geometry.columns; ++column)
      view_.shown.at(row, column) = shownAs(blank, frame.at(row, column));
    view_.rowState(row) = RowState::kKnown;
  }
}

// A clear blanks every row, the shell's too. The scrolling area moved up: the terminal's rows
// move with them, so that what the shell left there moves up as it does on the PC.
void Renderer::takeMoves(RowMoves moves) {
  if (moves.cleared) {
    for (auto& state : view_.rowStates) {
      if (state == RowState::kForeign) state = RowState::kUnknown;
    }
    return;
  }
  const int last = std::min(view_.geometry.scrollingRows(), view_.lastRow());
  if (moves.scrolls > 0 && last >= view_.top) scrollRows(view_.top, last, moves.scrolls);
}

// Where the terminal has fewer columns than the screen, it shows the cursor's column:
// the view moves by half its width as the cursor leaves it, so that typing along a row
// repaints it only now and then, and back to the left edge at a clear. Terminals move
// no text sideways: what comes into view is painted afresh.
void Renderer::followCursorColumn(const Frame& frame, bool cleared) {
  int left = cleared ? 1 : view_.left;
  if (view_.columns >= view_.geometry.columns) {
    left = 1;
  } else {
    const int column = std::clamp(frame.cursor.column, 1, view_.geometry.columns);
    const int lastLeft = view_.geometry.columns - view_.columns + 1;
    if (column < left) left = std::max(1, column - view_.columns / 2);
    if (column > left + view_.columns - 1) left = std::min(lastLeft, column - view_.columns / 2);
  }
  if (left == view_.left) return;
  view_.left = left;
  view_.cursor.reset();
  std::ranges::fill(view_.rowStates, RowState::kUnknown);
}

// Where the terminal has fewer rows than the screen, it shows the cursor's row: the
// view moves down by whole rows as the cursor goes below it, and back up to the top at
// a clear.
void Renderer::followCursor(const Frame& frame, bool cleared) {
  followCursorColumn(frame, cleared);
  int top = cleared ? 1 : view_.top;
  if (view_.rows >= view_.geometry.rows) {
    top = 1;
  } else {
    const int row = std::clamp(frame.cursor.row, 1, view_.geometry.rows);
    if (row < top) top = row;
    if (row > top + view_.rows - 1) top = row - view_.rows + 1;
  }
  if (top == view_.top) return;
  const int down = top - view_.top;
  const int oldLast = view_.lastRow();
  view_.top = top;
  if (down > 0 && down < view_.rows) {
    // The rows still in view move up on the terminal too; only the new ones are painted.
    resetAttributes();
    body_ += caps_.moveTo(view_.rows, 1);
    body_.append(static_cast<std::size_t>(down), '\n');
    view_.cursor.reset();
    furthest_ = CursorPosition{view_.lastRow(), view_.left};
    for (int row = oldLast + 1; row <= view_.lastRow(); ++row)
      view_.rowState(row) = RowState::kUnknown;
  } else {
    std::ranges::fill(view_.rowStates, RowState::kUnknown);
  }
}

// The last clear of a run, in the screen's usual colours, leaves the terminal in its
// own: attributes off, then erased, so that the shell's screen after it is its own
// (the Unix way of putting back the screen's colours). The rows count as the shell's
// again.
bool Renderer::handOver(const Frame& frame, bool cleared) {
  if (!cleared || !isClearedInUsualColours(frame)) return false;
  resetAttributes();
  // From the first row on the terminal to its end: a clear, or a move and ed.
  if (plan_.move(view_.top, view_.left, nullptr).size + caps_.clearToScreenEnd.size() <
      caps_.clearScreen.size()) {
    moveTo(view_.top, view_.left);
    body_ += caps_.clearToScreenEnd;
  } else {
    body_ += caps_.clearScreen;
    view_.cursor = CursorPosition{view_.top, view_.left};
  }
  std::ranges::fill(view_.rowStates, RowState::kForeign);
  clearBelowPending_ = false;
  return true;
}

// Rows the shell left are kept until the frame draws on them. True when any row is
// the program's.
bool Renderer::claimRows(const Frame& frame) {
  bool any = false;
  for (int row = view_.top; row <= view_.lastRow(); ++row) {
    if (view_.rowState(row) == RowState::kForeign && !isStartRow(frame, row))
      view_.rowState(row) = RowState::kUnknown;
    any = any || view_.rowState(row) != RowState::kForeign;
  }
  return any;
}

void Renderer::paintRows(const Frame& frame) { paintRowsFrom(frame, view_.top, true); }

// The rows from one on; eraseBelow: an erase may take the rest of the screen. False when
// it stopped before a row since the bytes so far, with the floor of what the rows from
// there must still send (none given: nothing), reached the limit.
bool Renderer::paintRowsFrom(const Frame& frame, int first, bool eraseBelow, std::size_t limit,
                             const std::vector<int>* floors) {
  for (int row = first; row <= view_.lastRow(); ++row) {
    const std::size_t floor =
        floors != nullptr ? static_cast<std::size_t>((*floors)[static_cast<std::size_t>(row - 1)])
                          : 0;
    if (body_.size() + floor >= limit) return false;
    if (view_.rowState(row) == RowState::kForeign) continue;
    const bool fresh = view_.rowState(row) == RowState::kUnknown;
    paintRow(frame, row, eraseBelow);
    if (fresh) clearBeyondScreen(row);
  }
  return true;
}

// A terminal taller than the screen: once, the rows below it are blanked.
void Renderer::clearBelowScreen() {
  if (clearBelowPending_ && view_.rows > view_.geometry.rows) {
    moveTo(view_.geometry.rows + 1, view_.left);
    resetAttributes();
    body_ += caps_.clearToScreenEnd;
  }
  clearBelowPending_ = false;
}

// The body, then the cursor where the frame has it and in its style.
std::string Renderer::withCursor(const Frame& frame, CursorStyle cursor) {
  std::string out;
  if (cursor == CursorStyle::kHidden) {
    if (cursorVisible_ != false) out += caps_.hideCursor;
    cursorVisible_ = false;
    out += body_;
    return out;
  }
  // The cursor stays up while the paint goes forward through the screen, as printed text
  // does (typing too). One that goes back over itself, or leaves the cursor to jump back
  // to its place after it, hides the cursor while it is written.
  const CursorPosition target{view_.cursorRow(frame), view_.cursorColumn(frame)};
  out += hideWhileFlickering(wentBack_ || plan_.move(target.row, target.column, &frame).kind ==
                                              Move::Kind::kAddress);
  out += body_;
  body_.clear();
  moveTo(target.row, target.column, &frame);
  out += body_;
  if (cursorVisible_ != true) {
    out += caps_.showCursor;
    cursorVisible_ = true;
    if (caps_.linuxConsole) shape_.reset();  // its cnorm sets the shape back
  }
  // A shape is taken as shown only once sent: shapes that become known later (from the
  // terminal's answer to the style question) are then shown at the next frame.
  const std::string& shape = cursor == CursorStyle::kBlock ? caps_.halfBlockCursor
                                                           : caps_.underlineCursor;
  if (shape_ != cursor && !shape.empty()) {
    out += shape;
    shape_ = cursor;
    shapeChanged_ = true;
  }
  return out;
}

// The hide before a paint that would show the cursor jumping about: none for a short one.
std::string Renderer::hideWhileFlickering(bool jumpsAbout) {
  if (!jumpsAbout || body_.size() <= kFlickerBytes || cursorVisible_ == false) return {};
  cursorVisible_ = false;
  return caps_.hideCursor;
}

void Renderer::paintRow(const Frame& frame, int row, bool eraseBelow) {
  if (const int tailAt = writeCells(frame, row, 1, true)) paintTail(frame, row, tailAt, eraseBelow);
}

// Writes the row's changed cells from a column on. With stopAtTail it stops at the
// first changed cell of the row's blank tail that an erase could do, and gives its
// column; 0 when the row is done, or when the bytes went past the limit (the row is then
// left part written).
int Renderer::writeCells(const Frame& frame, int row, int from, bool stopAtTail,
                         std::size_t limit) {
  const bool known = view_.rowState(row) == RowState::kKnown;
  const int first = std::max(from, view_.left);
  if (known && sameCells(view_.shown, frame, row, first, view_.lastColumn())) return 0;
  bool complete = true;
  for (int column = first; column <= view_.lastColumn(); ++column) {
    const Cell& want = frame.at(row, column);
    if (known && looksSame(view_.shown.at(row, column), want)) continue;
    if (plan_.isUnwritable(row, column)) {
      complete = false;
      continue;
    }
    if (stopAtTail && column >= view_.tail(row).start && plan_.mayErase(frame, row, column))
      return column;
    putCell(frame, row, column, want);
    if (body_.size() > limit) return 0;
  }
  view_.rowState(row) = complete ? RowState::kKnown : RowState::kUnknown;
  return 0;
}

void Renderer::erase(const Frame& frame, const Erase& plan, int row, int column) {
  const std::uint8_t attribute = plan_.writtenAttribute(frame.at(row, column));
  moveTo(row, column, &frame);
  setAttribute(attribute);
  body_ += plan.bytes;
  for (int r = row; r <= plan.lastRow; ++r) {
    for (int c = r == row ? column : 1; c <= view_.geometry.columns; ++c)
      view_.shown.at(r, c) = shownAs({' ', attribute}, frame.at(r, c));
    view_.rowState(r) = RowState::kKnown;
  }
}

// Rows first..last of the screen (all in view) moved up count times: the terminal's
// rows move likewise, within a scrolling region unless they are all it has. The rows
// that come in at the bottom are blank in the terminal's colours; while none of the
// rows is the program's yet they stay the shell's.
void Renderer::scrollRows(int first, int last, int count) {
  const int height = last - first + 1;
  const bool wholeTerminal = view_.terminalRow(first) == 1 && view_.terminalRow(last) == view_.rows;
  bool program = false;
  for (int row = first; row <= last; ++row)
    program = program || view_.rowState(row) != RowState::kForeign;
  if (!wholeTerminal && caps_.scrollRegion.empty()) {
    for (int row = first; row <= last; ++row)
      view_.rowState(row) = program ? RowState::kUnknown : RowState::kForeign;
    return;
  }
  count = std::min(count, height);
  resetAttributes();
  if (!wholeTerminal)
    body_ +=
        caps_.scrollRows(view_.terminalRow(first), view_.terminalRow(last));  // homes the cursor
  body_ += caps_.moveTo(view_.terminalRow(last), 1);
  body_.append(static_cast<std::size_t>(count), '\n');
  if (!wholeTerminal) body_ += caps_.scrollRows(1, view_.rows);
  view_.cursor.reset();
  furthest_ = CursorPosition{last, 1};
  for (int row = first; row + count <= last; ++row) {
    copyRow(row + count, row);
    view_.rowState(row) = view_.rowState(row + count);
  }
  for (int row = last - count + 1; row <= last; ++row)
    view_.rowState(row) = program ? RowState::kUnknown : RowState::kForeign;
}

void Renderer::copyRow(int from, int to) {
  std::copy_n(&view_.shown.at(from, 1), view_.geometry.columns, &view_.shown.at(to, 1));
}

void Renderer::moveTo(int row, int column, const Frame* frame) {
  const Move move = plan_.move(row, column, frame);
  if (move.kind == Move::Kind::kStay) return;
  for (int c = move.rewrittenFrom; move.rewrittenFrom > 0 && c < column; ++c) {
    Cell& shown = view_.shown.at(row, c);
    if (frame != nullptr) {
      shown = shownAs({frame->at(row, c).byte, *view_.attribute}, frame->at(row, c));
    } else {
      shown.attribute = *view_.attribute;
    }
  }
  body_ += move.kind == Move::Kind::kAddress ? plan_.address(row, column) : move.bytes;
  view_.cursor = CursorPosition{row, column};
  reach(*view_.cursor);
}

void Renderer::setAttribute(std::uint8_t attribute) {
  if (view_.attribute == attribute) return;
  body_ += caps_.attributes(plan_.attributeChange(attribute));
  view_.attribute = attribute;
  view_.ownColours = false;
}

// sgr0: the terminal's own colours, which are none of the screen's.
void Renderer::resetAttributes() {
  if (!view_.ownColours) body_ += caps_.resetAttributes;
  view_.attribute.reset();
  view_.ownColours = true;
}

// The paint is at a place of the screen: past all it reached before, or back over it.
void Renderer::reach(CursorPosition at) {
  if (furthest_ && isBefore(at, *furthest_)) {
    wentBack_ = true;
  } else {
    furthest_ = at;
  }
}

void Renderer::putCell(const Frame& frame, int row, int column, const Cell& cell) {
  moveTo(row, column, &frame);
  setAttribute(plan_.writtenAttribute(cell));
  glyphs_.appendGlyph(body_, cell.byte);
  view_.shown.at(row, column) = shownAs({cell.byte, *view_.attribute}, cell);
  view_.cursor = CursorPosition{row, column + 1};
  reach(*view_.cursor);
  // A wrap may be pending: cup next time.
  if (view_.terminalColumn(column) + 1 > view_.columns) view_.cursor.reset();
}

void Renderer::clearBeyondScreen(int row) {
  if (view_.columns <= view_.geometry.columns) return;
  moveTo(row, view_.geometry.columns + 1);
  resetAttributes();
  body_ += caps_.clearToLineEnd;
}

std::string Renderer::bells(int count) const {
  std::string out;
  for (int i = 0; i < count; ++i) out += caps_.ringBell;
  return out;
}

std::string Renderer::enter() const { return caps_.modesOn(); }

// Sends only what the terminal's known state does not already make true.
std::string Renderer::leave(const Frame& frame) {
  std::string out;
  if (!view_.ownColours) out += caps_.resetAttributes;
  if (std::exchange(shapeChanged_, false)) out += caps_.resetCursorStyle;
  if (cursorVisible_ != true) out += caps_.showCursor;
  out += caps_.modesOff();
  out += leaveMove(frame);
  forget();
  return out;
}

// To column 1 below what the frame shows (or the cursor, if lower); empty when the cursor
// is there already.
std::string Renderer::leaveMove(const Frame& frame) const {
  int lowest = view_.top - 1;
  for (int row = view_.top; row <= view_.lastRow(); ++row) {
    if (view_.rowState(row) != RowState::kForeign && isDrawnRow(frame, row)) lowest = row;
  }
  const int target =
      view_.terminalRow(std::max(lowest + 1, std::min(frame.cursor.row, view_.lastRow() + 1)));
  if (target > view_.visibleRows) return caps_.moveTo(view_.visibleRows, 1) + "\r\n";
  if (view_.cursor == CursorPosition{view_.top + std::max(target, 1) - 1, view_.left}) return {};
  return caps_.moveTo(std::max(target, 1), 1);
}

std::string Renderer::leaveBlind() const {
  return caps_.resetAttributes + caps_.resetCursorStyle + caps_.showCursor + caps_.modesOff() +
         caps_.moveTo(view_.visibleRows, 1) + "\r\n";
}

}  // namespace kelpo
