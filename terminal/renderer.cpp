// The frame-to-frame painter. Terminal escape strings come only from the capabilities:
//   cup      cursor to (row, column)           el / ed  erase to line / screen end
//   csr      scrolling region                  sgr0     attributes off
//   setaf/ab colour (ANSI order)               bold     bright foreground on 8 colours
//   blink    blinking foreground               civis / cnorm  cursor hidden / shown
//   Ss / Se  cursor shape / its reset          smkx / rmkx    keypad mode on / off
// plus CR, LF and BS for short moves, which every terminal here takes.
#include "terminal/renderer.h"

#include <algorithm>

namespace kelpo {
namespace {

// PC colour bits are blue-green-red from bit 0, ANSI's red-green-blue.
constexpr std::array<int, 8> kPcToAnsi{0, 4, 2, 6, 1, 5, 3, 7};

constexpr std::uint8_t kStartAttribute = 0x07;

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
  for (int column = 0; column < kScreenColumns; ++column) {
    const Cell& cell = frame.at(row, column);
    if (!(isBlank(cell) && cell.attribute == kStartAttribute)) return false;
  }
  return true;
}

bool isDrawnRow(const Frame& frame, int row) {
  for (int column = 0; column < kScreenColumns; ++column) {
    const Cell& cell = frame.at(row, column);
    if (!isBlank(cell) || backgroundOf(cell.attribute) != 0) return true;
  }
  return false;
}

}  // namespace

void Frame::copyFrom(const Screen& screen) {
  for (int row = 0; row < kScreenRows; ++row) {
    for (int column = 0; column < kScreenColumns; ++column) at(row, column) = screen.cell(row + 1, column + 1);
  }
  cursor = screen.cursor();
}

Renderer::Renderer(const TerminalCapabilities& capabilities, GlyphSet glyphs, int rows, int columns)
    : caps_(capabilities), glyphs_(glyphs) {
  rowState_.fill(RowState::kForeign);
  setSize(rows, columns);
  body_.reserve(16 * 1024);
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
  row_ = column_ = -1;
  cursorVisible_ = -1;
  shape_.reset();
}

std::string Renderer::render(const Frame& frame, CursorStyle cursor) {
  body_.clear();
  jumped_ = false;
  bool painted = false;
  for (int row = 0; row < visibleRows_; ++row) {
    if (rowState_[row] == RowState::kForeign && !isStartRow(frame, row)) {
      rowState_[row] = RowState::kUnknown;
    }
    painted = painted || rowState_[row] != RowState::kForeign;
  }
  for (int row = 0; row < kScreenRows; ++row) {
    int start = kScreenColumns;
    const int background = backgroundOf(frame.at(row, kScreenColumns - 1).attribute);
    while (start > 0 && isBlank(frame.at(row, start - 1)) &&
           backgroundOf(frame.at(row, start - 1).attribute) == background) {
      --start;
    }
    tailStart_[row] = start;
    tailBackground_[row] = background;
  }
  tryScroll(frame);
  for (int row = 0; row < visibleRows_; ++row) {
    if (rowState_[row] == RowState::kForeign) continue;
    const bool fresh = rowState_[row] == RowState::kUnknown;
    paintRow(frame, row);
    if (fresh) clearBeyondScreen(row);
  }
  if (painted && clearBelowPending_ && rows_ > kScreenRows) {
    moveTo(kScreenRows, 0);
    body_ += caps_.resetAttributes;
    body_ += caps_.clearToScreenEnd;
    attribute_ = -1;
  }
  if (painted) clearBelowPending_ = false;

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
  const int row = std::clamp(frame.cursor.row - 1, 0, visibleRows_ - 1);
  const int column = std::clamp(frame.cursor.column - 1, 0, visibleColumns_ - 1);
  moveTo(row, column, &frame);
  out += body_;
  if (cursorVisible_ != 1) {
    out += caps_.showCursor;
    cursorVisible_ = 1;
    if (caps_.linuxConsole) shape_.reset();  // its cnorm sets the shape back
  }
  if (shape_ != cursor) {
    out += cursorShape(cursor);
    shape_ = cursor;
  }
  return out;
}

void Renderer::paintRow(const Frame& frame, int row) {
  const bool known = rowState_[row] == RowState::kKnown;
  bool complete = true;
  for (int column = 0; column < visibleColumns_; ++column) {
    const Cell& want = frame.at(row, column);
    Cell& shown = shown_[row * kScreenColumns + column];
    if (known && looksSame(shown, want)) continue;
    // Without xenl, writing the terminal's last cell scrolls it: that cell stays unpainted.
    if (!caps_.newlineGlitch && caps_.autoMargins && row == rows_ - 1 && column == columns_ - 1) {
      complete = false;
      continue;
    }
    if (column >= tailStart_[row] && eraseTail(frame, row, column)) return;
    putCell(frame, row, column, want);
  }
  rowState_[row] = complete ? RowState::kKnown : RowState::kUnknown;
}

// When the rest of the row (and perhaps every row below) is blanks of one background
// and the terminal erases in colour, one erase beats writing the blanks.
bool Renderer::eraseTail(const Frame& frame, int row, int column) {
  if (!caps_.backgroundColourErase) return false;
  const Cell& first = frame.at(row, column);
  if (!isBlank(first)) return false;
  const int background = backgroundOf(first.attribute);
  auto blankRun = [&](int r, int from) {
    return from >= tailStart_[r] && tailBackground_[r] == background;
  };
  if (!blankRun(row, column)) return false;
  auto changedCells = [&](int r, int from) {
    int changed = 0;
    for (int c = from; c < visibleColumns_; ++c) {
      if (rowState_[r] != RowState::kKnown || !looksSame(shown_[r * kScreenColumns + c], frame.at(r, c))) {
        ++changed;
      }
    }
    return changed;
  };
  // The rows below can go too, unless one still holds what the shell left there.
  int lastRow = row;
  int changed = changedCells(row, column);
  if (row + 1 < visibleRows_) {
    bool below = true;
    int changedBelow = 0;
    for (int r = row + 1; r < visibleRows_ && below; ++r) {
      below = rowState_[r] != RowState::kForeign && blankRun(r, 0);
      if (below) changedBelow += changedCells(r, 0);
    }
    if (below && changedBelow > 0) {
      lastRow = visibleRows_ - 1;
      changed += changedBelow;
    }
  }
  const int cost = static_cast<int>(caps_.clearToLineEnd.size()) + 2;
  if (changed <= cost) return false;
  moveTo(row, column, &frame);
  setAttribute(first.attribute);
  body_ += lastRow == row ? caps_.clearToLineEnd : caps_.clearToScreenEnd;
  for (int r = row; r <= lastRow; ++r) {
    for (int c = r == row ? column : 0; c < kScreenColumns; ++c) {
      shown_[r * kScreenColumns + c] = {' ', first.attribute};
    }
    rowState_[r] = RowState::kKnown;
  }
  if (lastRow != row) clearBelowPending_ = false;
  return true;
}

// Rows 1-24 moved up by one (a new line at the bottom): let the terminal scroll them.
void Renderer::tryScroll(const Frame& frame) {
  const int bottom = std::min(kScrollingRows, visibleRows_) - 1;
  if (caps_.scrollRegion.empty() || bottom < 3) return;
  int shifted = 0;
  int unmoved = 0;
  for (int row = 0; row <= bottom; ++row) {
    if (rowState_[row] != RowState::kKnown) return;
    if (row < bottom) {
      bool same = true;
      bool moved = true;
      for (int column = 0; column < visibleColumns_; ++column) {
        const Cell& want = frame.at(row, column);
        same = same && looksSame(shown_[row * kScreenColumns + column], want);
        moved = moved && looksSame(shown_[(row + 1) * kScreenColumns + column], want);
      }
      shifted += moved && !same;
      unmoved += same;
    }
  }
  if (shifted < 4 || shifted <= unmoved) return;
  body_ += caps_.scrollRows(0, bottom);  // homes the cursor
  row_ = column_ = -1;
  moveTo(bottom, 0);
  body_ += '\n';
  body_ += caps_.scrollRows(0, rows_ - 1);
  row_ = column_ = -1;
  std::copy(shown_.begin() + kScreenColumns, shown_.begin() + (bottom + 1) * kScreenColumns,
            shown_.begin());
  rowState_[bottom] = RowState::kUnknown;
}

void Renderer::moveTo(int row, int column, const Frame* frame) {
  if (row == row_ && column == column_) return;
  if (row == row_ && column_ >= 0) {
    if (column == 0) {
      body_ += '\r';
      column_ = 0;
      return;
    }
    if (column < column_ && column_ - column <= 3) {
      body_.append(column_ - column, '\b');
      column_ = column;
      return;
    }
  }
  if (row == row_ + 1 && row_ >= 0 && column == 0 && row < rows_ - 1) {
    body_ += "\r\n";
    row_ = row;
    column_ = 0;
    return;
  }
  const std::string address = caps_.moveTo(row, column);
  // Rewriting a few unchanged cells of the current attribute is shorter than cup.
  if (row == row_ && column > column_ && column_ >= 0 && column - column_ <= 8 && attribute_ >= 0) {
    std::string gap;
    bool fits = rowState_[row] == RowState::kKnown;
    for (int c = column_; c < column && fits; ++c) {
      const Cell& shown = shown_[row * kScreenColumns + c];
      const Cell& want = frame != nullptr ? frame->at(row, c) : shown;
      // A blank looks the same in any foreground: it can be rewritten in the current one.
      const Cell written{want.byte, static_cast<std::uint8_t>(attribute_)};
      fits = looksSame(shown, want) && looksSame(written, want);
      appendGlyph(gap, want.byte, glyphs_);
    }
    if (fits && gap.size() < address.size()) {
      for (int c = column_; c < column; ++c) {
        shown_[row * kScreenColumns + c] = {frame != nullptr ? frame->at(row, c).byte : shown_[row * kScreenColumns + c].byte,
                                            static_cast<std::uint8_t>(attribute_)};
      }
      body_ += gap;
      column_ = column;
      return;
    }
  }
  body_ += address;
  row_ = row;
  column_ = column;
  jumped_ = true;
}

void Renderer::setAttribute(std::uint8_t attribute) {
  if (attribute_ == attribute) return;
  const int foreground = attribute & 0x0F;
  const int background = backgroundOf(attribute);
  const bool blink = (attribute & 0x80) != 0;
  const bool eightColours = caps_.colours < 16;
  const bool bold = eightColours && foreground >= 8;
  const int ansiForeground = kPcToAnsi[foreground & 7] + (foreground >= 8 && !eightColours ? 8 : 0);
  const int ansiBackground = kPcToAnsi[background];

  const bool known = attribute_ >= 0;
  const int oldForeground = attribute_ & 0x0F;
  const bool oldBlink = known && (attribute_ & 0x80) != 0;
  const bool oldBold = known && eightColours && oldForeground >= 8;
  const bool reset = !known || (oldBlink && !blink) || (oldBold && !bold);
  const bool newForeground = reset || oldForeground != foreground;
  const bool newBackground = reset || backgroundOf(static_cast<std::uint8_t>(attribute_)) != background;

  if (caps_.ansiColours) {
    std::string parameters;
    auto add = [&](int value) {
      if (!parameters.empty()) parameters += ';';
      parameters += std::to_string(value);
    };
    if (!known) {
      body_ += caps_.resetAttributes;
    } else if (reset) {
      add(0);
    }
    if (bold && (reset || !oldBold)) add(1);
    if (blink && (reset || !oldBlink)) add(5);
    if (newForeground) add(ansiForeground < 8 ? 30 + ansiForeground : 90 + ansiForeground - 8);
    if (newBackground) add(40 + ansiBackground);
    if (!parameters.empty()) body_ += "\x1b[" + parameters + "m";
  } else {
    if (reset) body_ += caps_.resetAttributes;
    if (bold && (reset || !oldBold)) body_ += caps_.bold;
    if (blink && (reset || !oldBlink)) body_ += caps_.blink;
    if (newForeground) body_ += caps_.foreground(ansiForeground);
    if (newBackground) body_ += caps_.background(ansiBackground);
  }
  attribute_ = attribute;
}

void Renderer::putCell(const Frame& frame, int row, int column, const Cell& cell) {
  moveTo(row, column, &frame);
  setAttribute(cell.attribute);
  appendGlyph(body_, cell.byte, glyphs_);
  shown_[row * kScreenColumns + column] = cell;
  column_ = column + 1;
  if (column_ >= columns_) row_ = column_ = -1;  // a wrap may be pending: cup next time
}

void Renderer::clearBeyondScreen(int row) {
  if (columns_ <= kScreenColumns) return;
  moveTo(row, kScreenColumns);
  body_ += caps_.resetAttributes;
  body_ += caps_.clearToLineEnd;
  attribute_ = -1;
}

std::string Renderer::cursorShape(CursorStyle style) const {
  const bool insert = style == CursorStyle::kBlock;
  if (caps_.linuxConsole) return insert ? "\x1b[?4c" : "\x1b[?2c";  // lower half / underline
  if (caps_.cursorStyle.empty()) return {};
  return caps_.cursorShape(insert ? 1 : 3);  // blinking block / blinking underline
}

std::string Renderer::bells(int count) const {
  std::string out;
  for (int i = 0; i < count; ++i) out += caps_.ringBell;
  return out;
}

std::string Renderer::enter() const { return caps_.keypadOn; }

std::string Renderer::leave(const Frame& frame) {
  int lowest = -1;
  for (int row = 0; row < visibleRows_; ++row) {
    if (rowState_[row] != RowState::kForeign && isDrawnRow(frame, row)) lowest = row;
  }
  const int target = std::max(lowest + 1, std::min(frame.cursor.row - 1, visibleRows_));
  std::string out = caps_.resetAttributes + caps_.resetCursorStyle + caps_.showCursor + caps_.keypadOff;
  out += target >= visibleRows_ ? caps_.moveTo(visibleRows_ - 1, 0) + "\r\n" : caps_.moveTo(target, 0);
  forget();
  return out;
}

std::string Renderer::leaveBlind() const {
  return caps_.resetAttributes + caps_.resetCursorStyle + caps_.showCursor + caps_.keypadOff +
         caps_.moveTo(visibleRows_ - 1, 0) + "\r\n";
}

}  // namespace kelpo
