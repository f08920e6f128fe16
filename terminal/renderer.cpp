// The frame-to-frame painter. Every escape string it writes comes from the
// capabilities (moveTo, scrollRows, attributes, the erases, cursor visibility and
// shape, bell, keypad mode); of its own it writes only CR, LF and BS for short moves,
// which every terminal here takes, and the glyphs. Rows and columns count from 1, as
// on the screen, throughout.
#include "terminal/renderer.h"

#include <algorithm>

namespace kelpo {
namespace {

// PC colour bits are blue-green-red from bit 0, ANSI's red-green-blue.
constexpr std::array<int, 8> kPcToAnsi{0, 4, 2, 6, 1, 5, 3, 7};

constexpr std::uint8_t kStartAttribute = 0x07;
constexpr int kUnknown = 0;  // a row or column of the terminal's cursor not known

// A full frame's bytes rarely pass this: a render does not grow its buffer.
constexpr std::size_t kFrameBytesReserve = 16 * 1024;
// Back this many columns or fewer: backspaces are shorter than cup.
constexpr int kMostBackspaces = 3;
// Forward this many columns or fewer over cells already right: rewriting them may be
// shorter than cup.
constexpr int kMostRewrittenCells = 8;
// An erase costs its string and about this much more (a move, an attribute) against
// writing the changed blanks one by one.
constexpr int kEraseOverhead = 2;

bool isBlank(const Cell& cell) {
  return cell.byte == ' ' || cell.byte == 0x00 || cell.byte == 0xFF;
}
int backgroundOf(std::uint8_t attribute) { return (attribute >> 4) & 7; }

// Two cells look the same: equal, or blanks on the same background (the foreground and
// blink of a blank show nowhere).
bool looksSame(const Cell& a, const Cell& b) {
  return a == b ||
         (isBlank(a) && isBlank(b) && backgroundOf(a.attribute) == backgroundOf(b.attribute));
}

// A row still as the screen starts: blank, grey on black.
bool isStartRow(const Frame& frame, int row) {
  for (int column = 1; column <= kScreenColumns; ++column) {
    const Cell& cell = frame.at(row, column);
    if (!(isBlank(cell) && cell.attribute == kStartAttribute)) return false;
  }
  return true;
}

// The whole screen blank in grey on black: cleared in the screen's usual colours.
bool isClearedInUsualColours(const Frame& frame) {
  for (int row = 1; row <= kScreenRows; ++row) {
    if (!isStartRow(frame, row)) return false;
  }
  return true;
}

bool isDrawnRow(const Frame& frame, int row) {
  for (int column = 1; column <= kScreenColumns; ++column) {
    const Cell& cell = frame.at(row, column);
    if (!isBlank(cell) || backgroundOf(cell.attribute) != 0) return true;
  }
  return false;
}

}  // namespace

void Frame::copyFrom(const Screen& screen) {
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column)
      at(row, column) = screen.cell(row, column);
  }
  cursor = screen.cursor();
}

Renderer::Renderer(const TerminalCapabilities& capabilities, GlyphSet glyphs, int rows, int columns)
    : caps_(capabilities), glyphs_(glyphs) {
  rowState_.fill(RowState::kForeign);
  setSize(rows, columns);
  body_.reserve(kFrameBytesReserve);
}

void Renderer::resize(int rows, int columns) {
  setSize(rows, columns);
  forget();
}

void Renderer::setSize(int rows, int columns) {
  top_ = 1;
  rows_ = std::max(1, rows);
  columns_ = std::max(1, columns);
  visibleRows_ = std::min(rows_, kScreenRows);
  visibleColumns_ = std::min(columns_, kScreenColumns);
}

void Renderer::forget() {
  rowState_.fill(RowState::kUnknown);
  clearBelowPending_ = true;
  attribute_ = -1;
  row_ = column_ = kUnknown;
  cursorVisible_ = -1;
  shape_.reset();
}

std::string Renderer::render(const Frame& frame, CursorStyle cursor, RowMoves moves) {
  body_.clear();
  jumped_ = false;
  takeMoves(moves);
  followCursor(frame, moves.cleared);
  if (handOver(frame, moves.cleared)) return withCursor(frame, cursor);
  const bool painted = claimRows(frame);
  findBlankTails(frame);
  paintRows(frame);
  if (painted) clearBelowScreen();
  return withCursor(frame, cursor);
}

// A clear blanks every row, the shell's too. Rows 1-24 moved up: the terminal's rows
// move with them, so that what the shell left there moves up as it does on the PC.
void Renderer::takeMoves(RowMoves moves) {
  if (moves.cleared) {
    for (auto& state : rowState_) {
      if (state == RowState::kForeign) state = RowState::kUnknown;
    }
    return;
  }
  const int last = std::min(kScrollingRows, lastRow());
  if (moves.scrolls > 0 && last >= top_) scrollRows(top_, last, moves.scrolls);
}

// Where the terminal has fewer rows than the screen, it shows the cursor's row: the
// view moves down by whole rows as the cursor goes below it, and back up to the top at
// a clear.
void Renderer::followCursor(const Frame& frame, bool cleared) {
  int top = cleared ? 1 : top_;
  if (rows_ >= kScreenRows) {
    top = 1;
  } else {
    const int row = std::clamp(frame.cursor.row, 1, kScreenRows);
    if (row < top) top = row;
    if (row > top + rows_ - 1) top = row - rows_ + 1;
  }
  if (top == top_) return;
  const int down = top - top_;
  const int oldLast = lastRow();
  top_ = top;
  if (down > 0 && down < rows_) {
    // The rows still in view move up on the terminal too; only the new ones are painted.
    body_ += caps_.resetAttributes;
    attribute_ = -1;
    body_ += caps_.moveTo(rows_, 1);
    body_.append(static_cast<std::size_t>(down), '\n');
    row_ = column_ = kUnknown;
    jumped_ = true;
    for (int row = oldLast + 1; row <= lastRow(); ++row) rowState(row) = RowState::kUnknown;
  } else {
    rowState_.fill(RowState::kUnknown);
  }
}

// The last clear of a run, in the screen's usual colours, leaves the terminal in its
// own: attributes off, then erased, so that the shell's screen after it is its own
// (the Unix way of putting back the screen's colours). The rows count as the shell's
// again.
bool Renderer::handOver(const Frame& frame, bool cleared) {
  if (!cleared || !isClearedInUsualColours(frame)) return false;
  moveTo(top_, 1);
  body_ += caps_.resetAttributes;
  body_ += caps_.clearToScreenEnd;
  attribute_ = -1;
  rowState_.fill(RowState::kForeign);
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
  for (int row = 1; row <= kScreenRows; ++row) {
    int start = kScreenColumns + 1;
    const int background = backgroundOf(frame.at(row, kScreenColumns).attribute);
    while (start > 1 && isBlank(frame.at(row, start - 1)) &&
           backgroundOf(frame.at(row, start - 1).attribute) == background) {
      --start;
    }
    tails_[row - 1] = {start, background};
  }
}

void Renderer::paintRows(const Frame& frame) {
  for (int row = top_; row <= lastRow(); ++row) {
    if (rowState(row) == RowState::kForeign) continue;
    const bool fresh = rowState(row) == RowState::kUnknown;
    paintRow(frame, row);
    if (fresh) clearBeyondScreen(row);
  }
}

// A terminal taller than the screen: once, the rows below it are blanked.
void Renderer::clearBelowScreen() {
  if (clearBelowPending_ && rows_ > kScreenRows) {
    moveTo(kScreenRows + 1, 1);
    body_ += caps_.resetAttributes;
    body_ += caps_.clearToScreenEnd;
    attribute_ = -1;
  }
  clearBelowPending_ = false;
}

// The body, then the cursor where the frame has it and in its style.
std::string Renderer::withCursor(const Frame& frame, CursorStyle cursor) {
  std::string out;
  if (cursor == CursorStyle::kHidden) {
    if (cursorVisible_ != 0) out += caps_.hideCursor;
    cursorVisible_ = 0;
    out += body_;
    return out;
  }
  // The cursor stays up while text is written at it (typing); a jump elsewhere hides it
  // until the paint is done.
  if (jumped_ && cursorVisible_ != 0) {
    out += caps_.hideCursor;
    cursorVisible_ = 0;
  }
  out += body_;
  body_.clear();
  moveTo(std::clamp(frame.cursor.row, top_, lastRow()),
         std::clamp(frame.cursor.column, 1, visibleColumns_), &frame);
  out += body_;
  if (cursorVisible_ != 1) {
    out += caps_.showCursor;
    cursorVisible_ = 1;
    if (caps_.linuxConsole) shape_.reset();  // its cnorm sets the shape back
  }
  if (shape_ != cursor) {
    out += cursor == CursorStyle::kBlock ? caps_.halfBlockCursor : caps_.underlineCursor;
    shape_ = cursor;
  }
  return out;
}

void Renderer::paintRow(const Frame& frame, int row) {
  const bool known = rowState(row) == RowState::kKnown;
  bool complete = true;
  for (int column = 1; column <= visibleColumns_; ++column) {
    const Cell& want = frame.at(row, column);
    if (known && looksSame(shown_.at(row, column), want)) continue;
    // Without xenl, writing the terminal's last cell scrolls it: that cell stays unpainted.
    if (!caps_.newlineGlitch && caps_.autoMargins && terminalRow(row) == rows_ &&
        column == columns_) {
      complete = false;
      continue;
    }
    if (column >= tail(row).start && eraseTail(frame, row, column)) return;
    putCell(frame, row, column, want);
  }
  rowState(row) = complete ? RowState::kKnown : RowState::kUnknown;
}

// When the rest of the row (and perhaps every row below) is blanks of one background
// and the terminal erases in colour, one erase beats writing the blanks. An erase never
// reaches beyond the screen, which stays in the terminal's own colours: on a wider
// terminal only the screen's cells of the row are erased (ech), and the rows below go
// too only when the terminal ends with the screen.
bool Renderer::eraseTail(const Frame& frame, int row, int column) {
  if (!caps_.backgroundColourErase) return false;
  const bool rowEndsWithScreen = columns_ <= kScreenColumns;
  if (!rowEndsWithScreen && caps_.eraseCharacter.empty()) return false;
  const Cell& first = frame.at(row, column);
  if (!isBlank(first)) return false;
  const int background = backgroundOf(first.attribute);
  auto blankRun = [&](int r, int from) {
    return from >= tail(r).start && tail(r).background == background;
  };
  if (!blankRun(row, column)) return false;
  auto changedCells = [&](int r, int from) {
    int changed = 0;
    for (int c = from; c <= visibleColumns_; ++c) {
      if (rowState(r) != RowState::kKnown || !looksSame(shown_.at(r, c), frame.at(r, c))) ++changed;
    }
    return changed;
  };
  // The rows below can go too, unless one still holds what the shell left there.
  int lastErased = row;
  int changed = changedCells(row, column);
  if (row < lastRow() && rowEndsWithScreen && rows_ <= kScreenRows) {
    bool below = true;
    int changedBelow = 0;
    for (int r = row + 1; r <= lastRow() && below; ++r) {
      below = rowState(r) != RowState::kForeign && blankRun(r, 1);
      if (below) changedBelow += changedCells(r, 1);
    }
    if (below && changedBelow > 0) {
      lastErased = lastRow();
      changed += changedBelow;
    }
  }
  const std::string erase = lastErased != row ? caps_.clearToScreenEnd
                            : rowEndsWithScreen
                                ? caps_.clearToLineEnd
                                : caps_.eraseCharacters(kScreenColumns - column + 1);
  if (changed <= static_cast<int>(erase.size()) + kEraseOverhead) return false;
  moveTo(row, column, &frame);
  setAttribute(first.attribute);
  body_ += erase;
  for (int r = row; r <= lastErased; ++r) {
    for (int c = r == row ? column : 1; c <= kScreenColumns; ++c)
      shown_.at(r, c) = {' ', first.attribute};
    rowState(r) = RowState::kKnown;
  }
  return true;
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
  body_ += caps_.resetAttributes;
  attribute_ = -1;
  if (!wholeTerminal)
    body_ += caps_.scrollRows(terminalRow(first), terminalRow(last));  // homes the cursor
  body_ += caps_.moveTo(terminalRow(last), 1);
  body_.append(static_cast<std::size_t>(count), '\n');
  if (!wholeTerminal) body_ += caps_.scrollRows(1, rows_);
  row_ = column_ = kUnknown;
  jumped_ = true;
  for (int row = first; row + count <= last; ++row) {
    copyRow(row + count, row);
    rowState(row) = rowState(row + count);
  }
  for (int row = last - count + 1; row <= last; ++row)
    rowState(row) = program ? RowState::kUnknown : RowState::kForeign;
}

void Renderer::copyRow(int from, int to) {
  std::copy_n(&shown_.at(from, 1), kScreenColumns, &shown_.at(to, 1));
}

void Renderer::moveTo(int row, int column, const Frame* frame) {
  if (row == row_ && column == column_) return;
  if (row == row_ && column_ != kUnknown) {
    if (column == 1) {
      body_ += '\r';
      column_ = 1;
      return;
    }
    if (column < column_ && column_ - column <= kMostBackspaces) {
      body_.append(column_ - column, '\b');
      column_ = column;
      return;
    }
  }
  if (row == row_ + 1 && row_ != kUnknown && column == 1 && terminalRow(row) < rows_) {
    body_ += "\r\n";
    row_ = row;
    column_ = 1;
    return;
  }
  const std::string address = caps_.moveTo(terminalRow(row), column);
  if (row == row_ && column > column_ && column_ != kUnknown &&
      column - column_ <= kMostRewrittenCells && attribute_ >= 0 &&
      rewriteGap(row, column, frame, address.size())) {
    return;
  }
  body_ += address;
  row_ = row;
  column_ = column;
  jumped_ = true;
}

// Rewriting a few unchanged cells of the current attribute, when shorter than cup.
bool Renderer::rewriteGap(int row, int column, const Frame* frame, std::size_t addressBytes) {
  if (rowState(row) != RowState::kKnown) return false;
  std::string gap;
  for (int c = column_; c < column; ++c) {
    const Cell& shown = shown_.at(row, c);
    const Cell& want = frame != nullptr ? frame->at(row, c) : shown;
    // A blank looks the same in any foreground: it can be rewritten in the current one.
    const Cell written{want.byte, static_cast<std::uint8_t>(attribute_)};
    if (!looksSame(shown, want) || !looksSame(written, want)) return false;
    appendGlyph(gap, want.byte, glyphs_);
  }
  if (gap.size() >= addressBytes) return false;
  for (int c = column_; c < column; ++c) {
    Cell& shown = shown_.at(row, c);
    shown = {frame != nullptr ? frame->at(row, c).byte : shown.byte,
             static_cast<std::uint8_t>(attribute_)};
  }
  body_ += gap;
  column_ = column;
  return true;
}

namespace {

// NO_COLOR: what a monochrome screen shows of an attribute. Bright text is bold,
// blinking text blinks, a background other than black is reverse video.
int monochromeLook(int attribute) {
  return (attribute & 0x88) | (backgroundOf(static_cast<std::uint8_t>(attribute)) != 0 ? 0x70 : 0);
}

}  // namespace

void Renderer::setMonochromeAttribute(std::uint8_t attribute) {
  const bool known = attribute_ >= 0;
  if (!known || monochromeLook(attribute_) != monochromeLook(attribute)) {
    AttributeChange change;
    change.known = known;
    change.reset = true;
    change.bold = (attribute & 0x08) != 0;
    change.blink = (attribute & 0x80) != 0;
    change.reverse = backgroundOf(attribute) != 0;
    body_ += caps_.attributes(change);
  }
  attribute_ = attribute;
}

void Renderer::setAttribute(std::uint8_t attribute) {
  if (attribute_ == attribute) return;
  if (caps_.monochrome) {
    setMonochromeAttribute(attribute);
    return;
  }
  const int foreground = attribute & 0x0F;
  const int background = backgroundOf(attribute);
  const bool blink = (attribute & 0x80) != 0;
  const bool eightColours = caps_.colours < 16;
  const bool bold = eightColours && foreground >= 8;

  const bool known = attribute_ >= 0;
  const int oldForeground = attribute_ & 0x0F;
  const bool oldBlink = known && (attribute_ & 0x80) != 0;
  const bool oldBold = known && eightColours && oldForeground >= 8;

  AttributeChange change;
  change.known = known;
  change.reset = !known || (oldBlink && !blink) || (oldBold && !bold);
  change.bold = bold && (change.reset || !oldBold);
  change.blink = blink && (change.reset || !oldBlink);
  if (change.reset || oldForeground != foreground) {
    change.foreground = kPcToAnsi[foreground & 7] + (foreground >= 8 && !eightColours ? 8 : 0);
  }
  if (change.reset || backgroundOf(static_cast<std::uint8_t>(attribute_)) != background) {
    change.background = kPcToAnsi[background];
  }
  body_ += caps_.attributes(change);
  attribute_ = attribute;
}

void Renderer::putCell(const Frame& frame, int row, int column, const Cell& cell) {
  moveTo(row, column, &frame);
  setAttribute(cell.attribute);
  appendGlyph(body_, cell.byte, glyphs_);
  shown_.at(row, column) = cell;
  column_ = column + 1;
  if (column_ > columns_) row_ = column_ = kUnknown;  // a wrap may be pending: cup next time
}

void Renderer::clearBeyondScreen(int row) {
  if (columns_ <= kScreenColumns) return;
  moveTo(row, kScreenColumns + 1);
  body_ += caps_.resetAttributes;
  body_ += caps_.clearToLineEnd;
  attribute_ = -1;
}

std::string Renderer::bells(int count) const {
  std::string out;
  for (int i = 0; i < count; ++i) out += caps_.ringBell;
  return out;
}

std::string Renderer::enter() const { return caps_.modesOn(); }

std::string Renderer::leave(const Frame& frame) {
  int lowest = top_ - 1;
  for (int row = top_; row <= lastRow(); ++row) {
    if (rowState(row) != RowState::kForeign && isDrawnRow(frame, row)) lowest = row;
  }
  const int target = terminalRow(std::max(lowest + 1, std::min(frame.cursor.row, lastRow() + 1)));
  std::string out =
      caps_.resetAttributes + caps_.resetCursorStyle + caps_.showCursor + caps_.modesOff();
  out += target > visibleRows_ ? caps_.moveTo(visibleRows_, 1) + "\r\n"
                               : caps_.moveTo(std::max(target, 1), 1);
  forget();
  return out;
}

std::string Renderer::leaveBlind() const {
  return caps_.resetAttributes + caps_.resetCursorStyle + caps_.showCursor + caps_.modesOff() +
         caps_.moveTo(visibleRows_, 1) + "\r\n";
}

}  // namespace kelpo
