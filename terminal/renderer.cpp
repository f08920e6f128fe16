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
// Scrolling pays only over a region of at least this many rows, with at least this
// many rows moved up by one (and more of them than rows left as they were).
constexpr int kFewestScrolledRows = 4;
constexpr int kFewestShiftedRows = 4;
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
  return a == b || (isBlank(a) && isBlank(b) && backgroundOf(a.attribute) == backgroundOf(b.attribute));
}

// A row still as the screen starts: blank, grey on black.
bool isStartRow(const Frame& frame, int row) {
  for (int column = 1; column <= kScreenColumns; ++column) {
    const Cell& cell = frame.at(row, column);
    if (!(isBlank(cell) && cell.attribute == kStartAttribute)) return false;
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
    for (int column = 1; column <= kScreenColumns; ++column) at(row, column) = screen.cell(row, column);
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

std::string Renderer::render(const Frame& frame, CursorStyle cursor) {
  body_.clear();
  jumped_ = false;
  const bool painted = claimRows(frame);
  findBlankTails(frame);
  tryScroll(frame);
  paintRows(frame);
  if (painted) clearBelowScreen();
  return withCursor(frame, cursor);
}

// Rows the shell left are kept until the frame draws on them. True when any row is
// the program's.
bool Renderer::claimRows(const Frame& frame) {
  bool any = false;
  for (int row = 1; row <= visibleRows_; ++row) {
    if (rowState(row) == RowState::kForeign && !isStartRow(frame, row)) rowState(row) = RowState::kUnknown;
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
  for (int row = 1; row <= visibleRows_; ++row) {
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
  moveTo(std::clamp(frame.cursor.row, 1, visibleRows_), std::clamp(frame.cursor.column, 1, visibleColumns_), &frame);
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
    if (!caps_.newlineGlitch && caps_.autoMargins && row == rows_ && column == columns_) {
      complete = false;
      continue;
    }
    if (column >= tail(row).start && eraseTail(frame, row, column)) return;
    putCell(frame, row, column, want);
  }
  rowState(row) = complete ? RowState::kKnown : RowState::kUnknown;
}

// When the rest of the row (and perhaps every row below) is blanks of one background
// and the terminal erases in colour, one erase beats writing the blanks.
bool Renderer::eraseTail(const Frame& frame, int row, int column) {
  if (!caps_.backgroundColourErase) return false;
  const Cell& first = frame.at(row, column);
  if (!isBlank(first)) return false;
  const int background = backgroundOf(first.attribute);
  auto blankRun = [&](int r, int from) { return from >= tail(r).start && tail(r).background == background; };
  if (!blankRun(row, column)) return false;
  auto changedCells = [&](int r, int from) {
    int changed = 0;
    for (int c = from; c <= visibleColumns_; ++c) {
      if (rowState(r) != RowState::kKnown || !looksSame(shown_.at(r, c), frame.at(r, c))) ++changed;
    }
    return changed;
  };
  // The rows below can go too, unless one still holds what the shell left there.
  int lastRow = row;
  int changed = changedCells(row, column);
  if (row < visibleRows_) {
    bool below = true;
    int changedBelow = 0;
    for (int r = row + 1; r <= visibleRows_ && below; ++r) {
      below = rowState(r) != RowState::kForeign && blankRun(r, 1);
      if (below) changedBelow += changedCells(r, 1);
    }
    if (below && changedBelow > 0) {
      lastRow = visibleRows_;
      changed += changedBelow;
    }
  }
  const int cost = static_cast<int>(caps_.clearToLineEnd.size()) + kEraseOverhead;
  if (changed <= cost) return false;
  moveTo(row, column, &frame);
  setAttribute(first.attribute);
  body_ += lastRow == row ? caps_.clearToLineEnd : caps_.clearToScreenEnd;
  for (int r = row; r <= lastRow; ++r) {
    for (int c = r == row ? column : 1; c <= kScreenColumns; ++c) shown_.at(r, c) = {' ', first.attribute};
    rowState(r) = RowState::kKnown;
  }
  if (lastRow != row) clearBelowPending_ = false;
  return true;
}

// Rows 1-24 moved up by one (a new line at the bottom): let the terminal scroll them.
void Renderer::tryScroll(const Frame& frame) {
  const int bottom = std::min(kScrollingRows, visibleRows_);
  if (caps_.scrollRegion.empty() || bottom < kFewestScrolledRows) return;
  int shifted = 0;
  int unmoved = 0;
  for (int row = 1; row <= bottom; ++row) {
    if (rowState(row) != RowState::kKnown) return;
    if (row < bottom) {
      bool same = true;
      bool moved = true;
      for (int column = 1; column <= visibleColumns_; ++column) {
        const Cell& want = frame.at(row, column);
        same = same && looksSame(shown_.at(row, column), want);
        moved = moved && looksSame(shown_.at(row + 1, column), want);
      }
      shifted += moved && !same;
      unmoved += same;
    }
  }
  if (shifted < kFewestShiftedRows || shifted <= unmoved) return;
  body_ += caps_.scrollRows(1, bottom);  // homes the cursor
  row_ = column_ = kUnknown;
  moveTo(bottom, 1);
  body_ += '\n';
  body_ += caps_.scrollRows(1, rows_);
  row_ = column_ = kUnknown;
  std::copy(shown_.cells.begin() + kScreenColumns, shown_.cells.begin() + bottom * kScreenColumns,
            shown_.cells.begin());
  rowState(bottom) = RowState::kUnknown;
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
  if (row == row_ + 1 && row_ != kUnknown && column == 1 && row < rows_) {
    body_ += "\r\n";
    row_ = row;
    column_ = 1;
    return;
  }
  const std::string address = caps_.moveTo(row, column);
  if (row == row_ && column > column_ && column_ != kUnknown && column - column_ <= kMostRewrittenCells &&
      attribute_ >= 0 && rewriteGap(row, column, frame, address.size())) {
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
    shown = {frame != nullptr ? frame->at(row, c).byte : shown.byte, static_cast<std::uint8_t>(attribute_)};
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

std::string Renderer::enter() const { return caps_.keypadOn; }

std::string Renderer::leave(const Frame& frame) {
  int lowest = 0;
  for (int row = 1; row <= visibleRows_; ++row) {
    if (rowState(row) != RowState::kForeign && isDrawnRow(frame, row)) lowest = row;
  }
  const int target = std::max(lowest + 1, std::min(frame.cursor.row, visibleRows_ + 1));
  std::string out = caps_.resetAttributes + caps_.resetCursorStyle + caps_.showCursor + caps_.keypadOff;
  out += target > visibleRows_ ? caps_.moveTo(visibleRows_, 1) + "\r\n" : caps_.moveTo(target, 1);
  forget();
  return out;
}

std::string Renderer::leaveBlind() const {
  return caps_.resetAttributes + caps_.resetCursorStyle + caps_.showCursor + caps_.keypadOff +
         caps_.moveTo(visibleRows_, 1) + "\r\n";
}

}  // namespace kelpo
