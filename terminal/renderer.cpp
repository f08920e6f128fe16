// The frame-to-frame painter. Every escape string it writes comes from the
// capabilities (moveTo, scrollRows, attributes, the erases, cursor visibility and
// shape, bell, keypad mode); of its own it writes only CR, LF and BS for short moves,
// which every terminal here takes, and the glyphs. Rows and columns count from 1, as
// on the screen, throughout.
#include "terminal/renderer.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace kelpo {
namespace {

// PC colour bits are blue-green-red from bit 0, ANSI's red-green-blue.
constexpr std::array<int, 8> kPcToAnsi{0, 4, 2, 6, 1, 5, 3, 7};

constexpr std::uint8_t kStartAttribute = 0x07;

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
  rows_ = std::max(1, rows);
  columns_ = std::max(1, columns);
  visibleRows_ = std::min(rows_, geometry_.rows);
  visibleColumns_ = std::min(columns_, geometry_.columns);
}

void Renderer::forget() {
  std::ranges::fill(rowState_, RowState::kUnknown);
  clearBelowPending_ = true;
  attribute_.reset();
  cursor_.reset();
  cursorVisible_.reset();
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

// Where the terminal has fewer rows than the screen, it shows the cursor's row: the
// view moves down by whole rows as the cursor goes below it, and back up to the top at
// a clear.
void Renderer::followCursor(const Frame& frame, bool cleared) {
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
    jumped_ = true;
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
  moveTo(top_, 1);
  resetAttributes();
  body_ += caps_.clearToScreenEnd;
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
  if (clearBelowPending_ && rows_ > geometry_.rows) {
    moveTo(geometry_.rows + 1, 1);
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
  // The cursor stays up while text is written at it (typing); a jump elsewhere hides it
  // until the paint is done.
  if (jumped_ && cursorVisible_ != false) {
    out += caps_.hideCursor;
    cursorVisible_ = false;
  }
  out += body_;
  body_.clear();
  moveTo(std::clamp(frame.cursor.row, top_, lastRow()),
         std::clamp(frame.cursor.column, 1, visibleColumns_), &frame);
  out += body_;
  if (cursorVisible_ != true) {
    out += caps_.showCursor;
    cursorVisible_ = true;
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
    if (column >= tail(row).start) {
      if (const std::optional<Erase> plan = planErase(frame, row, column)) {
        erase(frame, *plan, row, column);
        return;
      }
    }
    putCell(frame, row, column, want);
  }
  rowState(row) = complete ? RowState::kKnown : RowState::kUnknown;
}

// Blanks of this background from the column to the row's end.
bool Renderer::isBlankRun(int row, int from, int background) const {
  return from >= tail(row).start && tail(row).background == background;
}

// The cells from a column to the row's end that the terminal does not show yet.
int Renderer::changedCells(const Frame& frame, int row, int from) const {
  int changed = 0;
  for (int c = from; c <= visibleColumns_; ++c) {
    if (rowState(row) != RowState::kKnown || !looksSame(shown_.at(row, c), frame.at(row, c)))
      ++changed;
  }
  return changed;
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

// When the rest of the row (and perhaps every row below) is blanks of one background
// and the terminal erases in colour, one erase beats writing the blanks. An erase never
// reaches beyond the screen, which stays in the terminal's own colours: on a wider
// terminal only the screen's cells of the row are erased (ech), and the rows below go
// too only when the terminal ends with the screen.
std::optional<Renderer::Erase> Renderer::planErase(const Frame& frame, int row, int column) const {
  const bool rowEndsWithScreen = columns_ <= geometry_.columns;
  if (!caps_.backgroundColourErase || (!rowEndsWithScreen && caps_.eraseCharacter.empty()))
    return std::nullopt;
  const Cell& first = frame.at(row, column);
  const int background = backgroundOf(first.attribute);
  if (!isBlank(first) || !isBlankRun(row, column, background)) return std::nullopt;
  Erase plan{row, {}};
  int changed = changedCells(frame, row, column);
  if (row < lastRow() && rowEndsWithScreen && rows_ <= geometry_.rows) {
    const std::optional<int> below = changedBelow(frame, row, background);
    if (below && *below > 0) {
      plan.lastRow = lastRow();
      changed += *below;
    }
  }
  plan.bytes = plan.lastRow != row ? caps_.clearToScreenEnd
               : rowEndsWithScreen ? caps_.clearToLineEnd
                                   : caps_.eraseCharacters(geometry_.columns - column + 1);
  if (changed <= static_cast<int>(plan.bytes.size()) + kEraseOverhead) return std::nullopt;
  return plan;
}

void Renderer::erase(const Frame& frame, const Erase& plan, int row, int column) {
  const std::uint8_t attribute = frame.at(row, column).attribute;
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
  jumped_ = true;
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

// The shortest way to the cell: nothing, CR, a few backspaces, CR LF, rewriting a few
// cells passed over, or cup.
Renderer::Move Renderer::planMove(int row, int column, const Frame* frame) const {
  using Kind = Move::Kind;
  const CursorPosition to{row, column};
  if (cursor_ == to) return {};
  if (cursor_ && cursor_->row == row) {
    if (column == 1) return {Kind::kShort, "\r"};
    if (column < cursor_->column && cursor_->column - column <= kMostBackspaces)
      return {Kind::kShort, std::string(cursor_->column - column, '\b')};
  }
  if (cursor_ && row == cursor_->row + 1 && column == 1 && terminalRow(row) < rows_)
    return {Kind::kShort, "\r\n"};
  std::string address = caps_.moveTo(terminalRow(row), column);
  if (const auto gap = planRewrite(row, column, frame); gap && gap->size() < address.size())
    return {Kind::kRewrite, *gap};
  return {Kind::kAddress, std::move(address)};
}

// The glyphs of the few unchanged cells between the cursor and a column to its right on
// its row, when they can be written again in the current attribute.
std::optional<std::string> Renderer::planRewrite(int row, int column, const Frame* frame) const {
  if (!cursor_ || cursor_->row != row || column <= cursor_->column ||
      column - cursor_->column > kMostRewrittenCells || !attribute_ ||
      rowState(row) != RowState::kKnown) {
    return std::nullopt;
  }
  std::string gap;
  for (int c = cursor_->column; c < column; ++c) {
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
  if (move.kind == Move::Kind::kRewrite) {
    for (int c = cursor_->column; c < column; ++c) {
      Cell& shown = shown_.at(row, c);
      shown = {frame != nullptr ? frame->at(row, c).byte : shown.byte, *attribute_};
    }
  }
  body_ += move.bytes;
  jumped_ = jumped_ || move.kind == Move::Kind::kAddress;
  cursor_ = CursorPosition{row, column};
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
    change.foreground = kPcToAnsi[foreground & 7] + (isBright(to) && !eightColours ? 8 : 0);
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
}

// sgr0: the terminal's own colours, which are none of the screen's.
void Renderer::resetAttributes() {
  body_ += caps_.resetAttributes;
  attribute_.reset();
}

void Renderer::putCell(const Frame& frame, int row, int column, const Cell& cell) {
  moveTo(row, column, &frame);
  setAttribute(cell.attribute);
  glyphs_.appendGlyph(body_, cell.byte);
  shown_.at(row, column) = cell;
  cursor_ = CursorPosition{row, column + 1};
  if (column + 1 > columns_) cursor_.reset();  // a wrap may be pending: cup next time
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
