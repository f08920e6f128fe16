// The frame-to-frame painter. Every escape string it writes comes from the
// capabilities (moveTo, scrollRows, attributes, the erases and the clear, cursor
// visibility and shape, bell, keypad mode); of its own it writes only CR, LF and BS for
// short moves, which every terminal here takes, and the glyphs. Rows and columns count
// from 1, as on the screen, throughout.
#include "terminal/internal/renderer.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <utility>

namespace kelpo {
namespace {

// PC colour bits are blue-green-red from bit 0, ANSI's red-green-blue.
constexpr std::array<int, 8> kPcToAnsi{0, 4, 2, 6, 1, 5, 3, 7};

// A full frame's bytes rarely pass this: a render does not grow its buffer.
constexpr std::size_t kFrameBytesReserve = 16 * 1024;
// Down this many rows or fewer: line feeds may be shorter than cup.
constexpr int kMostLineFeeds = 4;
// Back this many columns or fewer: backspaces are shorter than cup.
constexpr int kMostBackspaces = 3;
// Forward this many columns or fewer over cells already right: rewriting them may be
// shorter than cup.
constexpr int kMostRewrittenCells = 8;
// The cursor flickers when it is seen jumping about the screen: a paint that goes back
// over itself, or ends away from the cursor's place. Such a paint hides the cursor only
// when it is longer than this: what a 33.6 kbps line, the fastest of the slow links,
// carries in one 60 Hz refresh of the display (16 ms). A shorter one arrives within one
// refresh even there, and hiding would cost more (civis and cnorm) than most such
// paints. A paint that only goes forward shows the cursor running ahead of the text, as
// any printed output does.
constexpr std::size_t kFlickerBytes = 64;

// NUL, the blank and 0xFF all look blank on a PC.
bool isBlank(const Cell& cell) {
  return cell.byte == ' ' || cell.byte == 0x00 || cell.byte == 0xFF;
}

// Two cells look the same: equal, or blanks on the same background (the foreground and
// blink of a blank show nowhere).
bool looksSame(const Cell& a, const Cell& b) {
  return a == b ||
         (isBlank(a) && isBlank(b) && backgroundOf(a.attribute) == backgroundOf(b.attribute));
}

// A row still as the screen starts: blank, grey on black.
bool isStartRow(const Frame& frame, int row) {
  for (int column = 1; column <= frame.geometry.columns; ++column) {
    const Cell& cell = frame.at(row, column);
    if (!(isBlank(cell) && cell.attribute == kStartAttribute)) return false;
  }
  return true;
}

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

bool isDrawnRow(const Frame& frame, int row) {
  for (int column = 1; column <= frame.geometry.columns; ++column) {
    const Cell& cell = frame.at(row, column);
    if (!isBlank(cell) || backgroundOf(cell.attribute) != 0) return true;
  }
  return false;
}

}  // namespace

void Frame::copyFrom(const Screen& screen) {
  if (screen.geometry() != geometry) throw std::invalid_argument("a screen of another size");
  for (int row = 1; row <= geometry.rows; ++row) {
    for (int column = 1; column <= geometry.columns; ++column)
      at(row, column) = screen.cell(row, column);
  }
  cursor = screen.cursor();
}

Renderer::Renderer(const TerminalCapabilities& capabilities, CharacterSet glyphs,
                   ScreenGeometry geometry, int rows, int columns)
    : caps_(capabilities),
      glyphs_(std::move(glyphs)),
      geometry_(geometry),
      shown_(geometry),
      rowState_(static_cast<std::size_t>(geometry.rows), RowState::kForeign),
      tails_(static_cast<std::size_t>(geometry.rows)) {
  setSize(rows, columns);
  body_.reserve(kFrameBytesReserve);
}

void Renderer::resize(int rows, int columns) {
  setSize(rows, columns);
  forget();
}

void Renderer::setSize(int rows, int columns) {
  top_ = 1;
  left_ = 1;
  rows_ = std::max(1, rows);
  columns_ = std::max(1, columns);
  visibleRows_ = std::min(rows_, geometry_.rows);
  visibleColumns_ = std::min(columns_, geometry_.columns);
}

void Renderer::forget() {
  std::ranges::fill(rowState_, RowState::kUnknown);
  clearBelowPending_ = true;
  attribute_.reset();
  ownColours_ = false;
  cursor_.reset();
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
  findBlankTails(frame);
  paintCheapest(frame, cursor);
  if (painted) clearBelowScreen();
}

Renderer::PaintState Renderer::paintState() const {
  return {shown_, rowState_, attribute_, ownColours_, cursor_, furthest_, wentBack_, body_};
}

void Renderer::restore(PaintState state) {
  shown_ = std::move(state.shown);
  rowState_ = std::move(state.rowState);
  attribute_ = state.attribute;
  ownColours_ = state.ownColours;
  cursor_ = state.cursor;
  furthest_ = state.furthest;
  wentBack_ = state.wentBack;
  body_ = std::move(state.body);
}

// The bytes of the frame so far and of the move to the frame's cursor after them.
std::size_t Renderer::costSoFar(const Frame& frame, CursorStyle cursor) const {
  if (cursor == CursorStyle::kHidden) return body_.size();
  return body_.size() + planMove(cursorRow(frame), cursorColumn(frame), &frame).bytes.size();
}

// Two plans, each made in full and counted: paint what differs, or clear the terminal
// and paint what the clear leaves wrong. The shorter is kept.
void Renderer::paintCheapest(const Frame& frame, CursorStyle cursor) {
  if (!mayClear()) {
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

// A clear erases the whole terminal in the current background: only where that is the
// screen's own and nothing of the shell's is in view.
bool Renderer::mayClear() const {
  if (!caps_.backgroundColourErase || caps_.clearScreen.empty() || rows_ > geometry_.rows ||
      columns_ > geometry_.columns) {
    return false;
  }
  for (int row = top_; row <= lastRow(); ++row) {
    if (rowState(row) == RowState::kForeign) return false;
  }
  return true;
}

// Clears in the background most blanks of the frame have.
void Renderer::clearView(const Frame& frame) {
  std::array<int, 8> blanks{};
  for (int row = top_; row <= lastRow(); ++row) {
    for (int column = left_; column <= lastColumn(); ++column) {
      const Cell& cell = frame.at(row, column);
      if (isBlank(cell)) ++blanks[static_cast<std::size_t>(backgroundOf(cell.attribute))];
    }
  }
  const auto background =
      static_cast<std::uint8_t>(std::max_element(blanks.begin(), blanks.end()) - blanks.begin());
  const Cell blank{' ',
                   writtenAttribute({' ', attributeOf(foregroundOf(kStartAttribute), background)})};
  setAttribute(blank.attribute);
  body_ += caps_.clearScreen;
  cursor_ = CursorPosition{top_, left_};
  furthest_ = cursor_;  // nothing painted is left to go back over
  for (int row = top_; row <= lastRow(); ++row) {
    std::fill_n(&shown_.at(row, 1), geometry_.columns, blank);
    rowState(row) = RowState::kKnown;
  }
}

// A clear blanks every row, the shell's too. The scrolling area moved up: the terminal's rows
// move with them, so that what the shell left there moves up as it does on the PC.
void Renderer::takeMoves(RowMoves moves) {
  if (moves.cleared) {
    for (auto& state : rowState_) {
      if (state == RowState::kForeign) state = RowState::kUnknown;
    }
    return;
  }
  const int last = std::min(geometry_.scrollingRows(), lastRow());
  if (moves.scrolls > 0 && last >= top_) scrollRows(top_, last, moves.scrolls);
}

// Where the terminal has fewer columns than the screen, it shows the cursor's column:
// the view moves by half its width as the cursor leaves it, so that typing along a row
// repaints it only now and then, and back to the left edge at a clear. Terminals move
// no text sideways: what comes into view is painted afresh.
void Renderer::followCursorColumn(const Frame& frame, bool cleared) {
  int left = cleared ? 1 : left_;
  if (columns_ >= geometry_.columns) {
    left = 1;
  } else {
    const int column = std::clamp(frame.cursor.column, 1, geometry_.columns);
    const int lastLeft = geometry_.columns - columns_ + 1;
    if (column < left) left = std::max(1, column - columns_ / 2);
    if (column > left + columns_ - 1) left = std::min(lastLeft, column - columns_ / 2);
  }
  if (left == left_) return;
  left_ = left;
  cursor_.reset();
  std::ranges::fill(rowState_, RowState::kUnknown);
}

// Where the terminal has fewer rows than the screen, it shows the cursor's row: the
// view moves down by whole rows as the cursor goes below it, and back up to the top at
// a clear.
void Renderer::followCursor(const Frame& frame, bool cleared) {
  followCursorColumn(frame, cleared);
  int top = cleared ? 1 : top_;
  if (rows_ >= geometry_.rows) {
    top = 1;
  } else {
    const int row = std::clamp(frame.cursor.row, 1, geometry_.rows);
    if (row < top) top = row;
    if (row > top + rows_ - 1) top = row - rows_ + 1;
  }
  if (top == top_) return;
  const int down = top - top_;
  const int oldLast = lastRow();
  top_ = top;
  if (down > 0 && down < rows_) {
    // The rows still in view move up on the terminal too; only the new ones are painted.
    resetAttributes();
    body_ += caps_.moveTo(rows_, 1);
    body_.append(static_cast<std::size_t>(down), '\n');
    cursor_.reset();
    furthest_ = CursorPosition{lastRow(), left_};
    for (int row = oldLast + 1; row <= lastRow(); ++row) rowState(row) = RowState::kUnknown;
  } else {
    std::ranges::fill(rowState_, RowState::kUnknown);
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
  if (planMove(top_, left_, nullptr).bytes.size() + caps_.clearToScreenEnd.size() <
      caps_.clearScreen.size()) {
    moveTo(top_, left_);
    body_ += caps_.clearToScreenEnd;
  } else {
    body_ += caps_.clearScreen;
    cursor_ = CursorPosition{top_, left_};
  }
  std::ranges::fill(rowState_, RowState::kForeign);
  clearBelowPending_ = false;
  return true;
}

// Rows the shell left are kept until the frame draws on them. True when any row is
// the program's.
bool Renderer::claimRows(const Frame& frame) {
  bool any = false;
  for (int row = top_; row <= lastRow(); ++row) {
    if (rowState(row) == RowState::kForeign && !isStartRow(frame, row))
      rowState(row) = RowState::kUnknown;
    any = any || rowState(row) != RowState::kForeign;
  }
  return any;
}

void Renderer::findBlankTails(const Frame& frame) {
  for (int row = 1; row <= geometry_.rows; ++row) {
    int start = geometry_.columns + 1;
    const int background = backgroundOf(frame.at(row, geometry_.columns).attribute);
    while (start > 1 && isBlank(frame.at(row, start - 1)) &&
           backgroundOf(frame.at(row, start - 1).attribute) == background) {
      --start;
    }
    tails_[row - 1] = {start, background};
  }
}

void Renderer::paintRows(const Frame& frame) { paintRowsFrom(frame, top_, true); }

// The rows from one on; eraseBelow: an erase may take the rest of the screen.
void Renderer::paintRowsFrom(const Frame& frame, int first, bool eraseBelow) {
  for (int row = first; row <= lastRow(); ++row) {
    if (rowState(row) == RowState::kForeign) continue;
    const bool fresh = rowState(row) == RowState::kUnknown;
    paintRow(frame, row, eraseBelow);
    if (fresh) clearBeyondScreen(row);
  }
}

// A terminal taller than the screen: once, the rows below it are blanked.
void Renderer::clearBelowScreen() {
  if (clearBelowPending_ && rows_ > geometry_.rows) {
    moveTo(geometry_.rows + 1, left_);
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
  const CursorPosition target{cursorRow(frame), cursorColumn(frame)};
  out += hideWhileFlickering(wentBack_ || planMove(target.row, target.column, &frame).kind ==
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
  if (shape_ != cursor) {
    out += cursor == CursorStyle::kBlock ? caps_.halfBlockCursor : caps_.underlineCursor;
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
// column; 0 when the row is done.
int Renderer::writeCells(const Frame& frame, int row, int from, bool stopAtTail) {
  const bool known = rowState(row) == RowState::kKnown;
  bool complete = true;
  for (int column = std::max(from, left_); column <= lastColumn(); ++column) {
    const Cell& want = frame.at(row, column);
    if (known && looksSame(shown_.at(row, column), want)) continue;
    if (isUnwritable(row, column)) {
      complete = false;
      continue;
    }
    if (stopAtTail && column >= tail(row).start && mayErase(frame, row, column)) return column;
    putCell(frame, row, column, want);
  }
  rowState(row) = complete ? RowState::kKnown : RowState::kUnknown;
  return 0;
}

// The rest of the row from the first changed cell of its blank tail: the row's end
// (below), or one erase to the screen's end when the rows below are blank too. That one
// is weighed, made and counted in full, against the row's end together with the rows
// below painted as they would be; the fewer bytes are kept.
void Renderer::paintTail(const Frame& frame, int row, int column, bool eraseBelow) {
  if (!eraseBelow || !mayEraseBelow(frame, row, column)) {
    paintRowEnd(frame, row, column);
    return;
  }
  const PaintState start = paintState();
  paintRowEnd(frame, row, column);
  paintRowsFrom(frame, row + 1, false);
  PaintState rowByRow = paintState();
  restore(start);
  erase(frame, {lastRow(), caps_.clearToScreenEnd}, row, column);
  if (body_.size() > rowByRow.body.size()) restore(std::move(rowByRow));
}

// The rest of the row: its cells written, or one erase to its end, whichever is shorter.
// The erase's bytes are known beforehand; writing costs at least a byte a cell.
void Renderer::paintRowEnd(const Frame& frame, int row, int column) {
  const Erase plan = rowErase(row, column);
  const std::size_t erasing = erasedBytes(frame, plan, row, column);
  if (static_cast<std::size_t>(changedCells(frame, row, column)) >= erasing) {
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

// What erase() sends: the move, the attribute, the erase.
std::size_t Renderer::erasedBytes(const Frame& frame, const Erase& plan, int row,
                                  int column) const {
  const std::uint8_t attribute = writtenAttribute(frame.at(row, column));
  const std::size_t colour =
      attribute_ == attribute ? 0 : caps_.attributes(planAttribute(attribute)).size();
  return planMove(row, column, &frame).bytes.size() + colour + plan.bytes.size();
}

// Blanks of this background from the column to the row's end.
bool Renderer::isBlankRun(int row, int from, int background) const {
  return from >= tail(row).start && tail(row).background == background;
}

// The cells from a column to the row's end that the terminal does not show yet and that
// can be written.
int Renderer::changedCells(const Frame& frame, int row, int from) const {
  int changed = 0;
  for (int c = std::max(from, left_); c <= lastColumn(); ++c) {
    if (isUnwritable(row, c)) continue;
    if (rowState(row) != RowState::kKnown || !looksSame(shown_.at(row, c), frame.at(row, c)))
      ++changed;
  }
  return changed;
}

// Without xenl, writing the terminal's last cell scrolls it: that cell stays unpainted.
bool Renderer::isUnwritable(int row, int column) const {
  return !caps_.newlineGlitch && caps_.autoMargins && terminalRow(row) == rows_ &&
         terminalColumn(column) == columns_;
}

// The cells an erase to the screen's end would change below the row, when every row
// below is blanks of this background and none still holds what the shell left there.
std::optional<int> Renderer::changedBelow(const Frame& frame, int row, int background) const {
  int changed = 0;
  for (int r = row + 1; r <= lastRow(); ++r) {
    if (rowState(r) == RowState::kForeign || !isBlankRun(r, 1, background)) return std::nullopt;
    changed += changedCells(frame, r, 1);
  }
  return changed;
}

// An erase in colour can do a blank of the row's tail: where the terminal erases in
// colour, and never beyond the screen, which stays in the terminal's own colours: on a
// wider terminal only the screen's cells of the row are erased (ech).
bool Renderer::mayErase(const Frame& frame, int row, int column) const {
  const bool rowEndsWithScreen = columns_ <= geometry_.columns;
  if (!caps_.backgroundColourErase || (!rowEndsWithScreen && caps_.eraseCharacter.empty()))
    return false;
  const Cell& first = frame.at(row, column);
  return isBlank(first) && isBlankRun(row, column, backgroundOf(first.attribute));
}

// The rows below can go too when the terminal ends with the screen, every one of them is
// blanks of the same background, none still holds what the shell left there, and one
// of them needs it.
bool Renderer::mayEraseBelow(const Frame& frame, int row, int column) const {
  if (row >= lastRow() || columns_ > geometry_.columns || rows_ > geometry_.rows) return false;
  const std::optional<int> below =
      changedBelow(frame, row, backgroundOf(frame.at(row, column).attribute));
  return below && *below > 0;
}

// An erase from a column to the row's end.
Renderer::Erase Renderer::rowErase(int row, int column) const {
  return {row, columns_ <= geometry_.columns
                   ? caps_.clearToLineEnd
                   : caps_.eraseCharacters(geometry_.columns - column + 1)};
}

void Renderer::erase(const Frame& frame, const Erase& plan, int row, int column) {
  const std::uint8_t attribute = writtenAttribute(frame.at(row, column));
  moveTo(row, column, &frame);
  setAttribute(attribute);
  body_ += plan.bytes;
  for (int r = row; r <= plan.lastRow; ++r) {
    for (int c = r == row ? column : 1; c <= geometry_.columns; ++c)
      shown_.at(r, c) = {' ', attribute};
    rowState(r) = RowState::kKnown;
  }
}

// Rows first..last of the screen (all in view) moved up count times: the terminal's
// rows move likewise, within a scrolling region unless they are all it has. The rows
// that come in at the bottom are blank in the terminal's colours; while none of the
// rows is the program's yet they stay the shell's.
void Renderer::scrollRows(int first, int last, int count) {
  const int height = last - first + 1;
  const bool wholeTerminal = terminalRow(first) == 1 && terminalRow(last) == rows_;
  bool program = false;
  for (int row = first; row <= last; ++row)
    program = program || rowState(row) != RowState::kForeign;
  if (!wholeTerminal && caps_.scrollRegion.empty()) {
    for (int row = first; row <= last; ++row)
      rowState(row) = program ? RowState::kUnknown : RowState::kForeign;
    return;
  }
  count = std::min(count, height);
  resetAttributes();
  if (!wholeTerminal)
    body_ += caps_.scrollRows(terminalRow(first), terminalRow(last));  // homes the cursor
  body_ += caps_.moveTo(terminalRow(last), 1);
  body_.append(static_cast<std::size_t>(count), '\n');
  if (!wholeTerminal) body_ += caps_.scrollRows(1, rows_);
  cursor_.reset();
  furthest_ = CursorPosition{last, 1};
  for (int row = first; row + count <= last; ++row) {
    copyRow(row + count, row);
    rowState(row) = rowState(row + count);
  }
  for (int row = last - count + 1; row <= last; ++row)
    rowState(row) = program ? RowState::kUnknown : RowState::kForeign;
}

void Renderer::copyRow(int from, int to) {
  std::copy_n(&shown_.at(from, 1), geometry_.columns, &shown_.at(to, 1));
}

// The shortest way to the cell: cup, or line feeds down (never from the terminal's last
// row, where one scrolls) and then along the row.
Renderer::Move Renderer::planMove(int row, int column, const Frame* frame) const {
  if (cursor_ == CursorPosition{row, column}) return {};
  Move best{Move::Kind::kAddress, caps_.moveTo(terminalRow(row), terminalColumn(column))};
  if (!cursor_) return best;
  const int down = row - cursor_->row;
  if (down < 0 || down > kMostLineFeeds || (down > 0 && terminalRow(row) >= rows_)) return best;
  std::optional<Move> along = planAlong(row, cursor_->column, column, frame);
  if (!along) return best;
  along->bytes.insert(0, static_cast<std::size_t>(down), '\n');
  if (along->bytes.size() < best.bytes.size()) return *along;
  return best;
}

// From one column of a row to another without cup: CR, a few backspaces, the cells
// between written again, or CR and the cells before the target written again. The
// shortest that can be had; nothing when none can.
std::optional<Renderer::Move> Renderer::planAlong(int row, int from, int to,
                                                  const Frame* frame) const {
  using Kind = Move::Kind;
  if (from == to) return Move{Kind::kShort, {}};
  if (to == left_) return Move{Kind::kShort, "\r"};
  if (to < from && from - to <= kMostBackspaces)
    return Move{Kind::kShort, std::string(static_cast<std::size_t>(from - to), '\b')};
  std::optional<Move> best;
  if (to > from) {
    if (auto gap = planRewrite(row, from, to, frame)) best = Move{Kind::kShort, *gap, from};
  }
  if (auto start = planRewrite(row, left_, to, frame);
      start && (!best || start->size() + 1 < best->bytes.size()))
    best = Move{Kind::kShort, "\r" + *start, left_};
  return best;
}

// The glyphs of the few unchanged cells from one column to another of a row, when they
// can be written again in the current attribute.
std::optional<std::string> Renderer::planRewrite(int row, int from, int to,
                                                 const Frame* frame) const {
  if (to - from > kMostRewrittenCells || !attribute_ || rowState(row) != RowState::kKnown)
    return std::nullopt;
  std::string gap;
  for (int c = from; c < to; ++c) {
    const Cell& shown = shown_.at(row, c);
    const Cell& want = frame != nullptr ? frame->at(row, c) : shown;
    // A blank looks the same in any foreground: it can be rewritten in the current one.
    const Cell written{want.byte, *attribute_};
    if (!looksSame(shown, want) || !looksSame(written, want)) return std::nullopt;
    glyphs_.appendGlyph(gap, want.byte);
  }
  return gap;
}

void Renderer::moveTo(int row, int column, const Frame* frame) {
  const Move move = planMove(row, column, frame);
  if (move.kind == Move::Kind::kStay) return;
  for (int c = move.rewrittenFrom; move.rewrittenFrom > 0 && c < column; ++c) {
    Cell& shown = shown_.at(row, c);
    shown = {frame != nullptr ? frame->at(row, c).byte : shown.byte, *attribute_};
  }
  body_ += move.bytes;
  cursor_ = CursorPosition{row, column};
  reach(*cursor_);
}

namespace {

// NO_COLOR: what a monochrome screen shows of an attribute. Bright text is bold,
// blinking text blinks, a background other than black is reverse video.
struct MonochromeLook {
  bool bold;
  bool blink;
  bool reverse;
  bool operator==(const MonochromeLook&) const = default;
};

MonochromeLook monochromeLook(std::uint8_t attribute) {
  return {isBright(attribute), blinks(attribute), backgroundOf(attribute) != 0};
}

// All off, then what the look needs; nothing when the terminal already shows it.
AttributeChange monochromeChange(std::optional<std::uint8_t> from, std::uint8_t to) {
  const MonochromeLook look = monochromeLook(to);
  if (from && monochromeLook(*from) == look) return {};
  AttributeChange change;
  change.known = from.has_value();
  change.reset = true;
  change.bold = look.bold;
  change.blink = look.blink;
  change.reverse = look.reverse;
  return change;
}

// With eight colours the bright half is bold; turning bold or blink off takes a reset,
// after which everything is set again.
AttributeChange colourChange(std::optional<std::uint8_t> from, std::uint8_t to, int colours) {
  const bool eightColours = colours < 16;
  const int foreground = foregroundOf(to);
  const bool bold = eightColours && isBright(to);
  const bool oldBlink = from && blinks(*from);
  const bool oldBold = from && eightColours && isBright(*from);

  AttributeChange change;
  change.known = from.has_value();
  change.reset = !from || (oldBlink && !blinks(to)) || (oldBold && !bold);
  change.bold = bold && (change.reset || !oldBold);
  change.blink = blinks(to) && (change.reset || !oldBlink);
  if (change.reset || foregroundOf(*from) != foreground) {
    change.foreground =
        kPcToAnsi[foreground & ~kBrightBit] + (isBright(to) && !eightColours ? 8 : 0);
  }
  if (change.reset || backgroundOf(*from) != backgroundOf(to)) {
    change.background = kPcToAnsi[backgroundOf(to)];
  }
  return change;
}

}  // namespace

AttributeChange Renderer::planAttribute(std::uint8_t attribute) const {
  return caps_.monochrome ? monochromeChange(attribute_, attribute)
                          : colourChange(attribute_, attribute, caps_.colours);
}

void Renderer::setAttribute(std::uint8_t attribute) {
  if (attribute_ == attribute) return;
  body_ += caps_.attributes(planAttribute(attribute));
  attribute_ = attribute;
  ownColours_ = false;
}

// sgr0: the terminal's own colours, which are none of the screen's.
void Renderer::resetAttributes() {
  if (!ownColours_) body_ += caps_.resetAttributes;
  attribute_.reset();
  ownColours_ = true;
}

// A blank shows only its background: it is written in the current foreground, so that
// no change the cell does not show is sent.
std::uint8_t Renderer::writtenAttribute(const Cell& cell) const {
  constexpr std::uint8_t kBackground = kBackgroundBits << kBackgroundShift;
  if (!isBlank(cell) || !attribute_) return cell.attribute;
  return static_cast<std::uint8_t>((*attribute_ & ~kBackground) | (cell.attribute & kBackground));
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
  setAttribute(writtenAttribute(cell));
  glyphs_.appendGlyph(body_, cell.byte);
  shown_.at(row, column) = {cell.byte, *attribute_};
  cursor_ = CursorPosition{row, column + 1};
  reach(*cursor_);
  // A wrap may be pending: cup next time.
  if (terminalColumn(column) + 1 > columns_) cursor_.reset();
}

void Renderer::clearBeyondScreen(int row) {
  if (columns_ <= geometry_.columns) return;
  moveTo(row, geometry_.columns + 1);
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
  if (!ownColours_) out += caps_.resetAttributes;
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
  int lowest = top_ - 1;
  for (int row = top_; row <= lastRow(); ++row) {
    if (rowState(row) != RowState::kForeign && isDrawnRow(frame, row)) lowest = row;
  }
  const int target = terminalRow(std::max(lowest + 1, std::min(frame.cursor.row, lastRow() + 1)));
  if (target > visibleRows_) return caps_.moveTo(visibleRows_, 1) + "\r\n";
  if (cursor_ == CursorPosition{top_ + std::max(target, 1) - 1, left_}) return {};
  return caps_.moveTo(std::max(target, 1), 1);
}

std::string Renderer::leaveBlind() const {
  return caps_.resetAttributes + caps_.resetCursorStyle + caps_.showCursor + caps_.modesOff() +
         caps_.moveTo(visibleRows_, 1) + "\r\n";
}

}  // namespace kelpo
