// The PC text screen as memory: cells, cursor, pending wrap, scrolling area, current
// colour, and the byte stream of what was printed. Leaves out every device: showing the
// cells, sounding the bell and writing the stream are the terminal's job.
#include "console/screen.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <utility>

#include "console/failure.h"

namespace kelpo {
namespace {

constexpr std::uint8_t kBlank = ' ';
constexpr std::string_view kLineEnd = "\r\n";

// The bytes that act when printed instead of showing their glyphs.
constexpr std::uint8_t kBell = 0x07;
constexpr std::uint8_t kTab = 0x09;
constexpr std::uint8_t kLineFeed = 0x0A;
constexpr std::uint8_t kHome = 0x0B;
constexpr std::uint8_t kFormFeed = 0x0C;
constexpr std::uint8_t kCarriageReturn = 0x0D;
constexpr std::uint8_t kCursorRight = 0x1C;
constexpr std::uint8_t kCursorLeft = 0x1D;
constexpr std::uint8_t kCursorUp = 0x1E;
constexpr std::uint8_t kCursorDown = 0x1F;

constexpr int kTabWidth = 8;

// The bytes the screen acts on rather than draws as glyphs.
bool isScreenControl(std::uint8_t byte) {
  return byte == kBell || (byte >= kTab && byte <= kCarriageReturn) ||
         (byte >= kCursorRight && byte <= kCursorDown);
}

// A blank in the number's sign position for 0 and more, a minus sign below; the digits;
// one trailing blank.
std::string displayForm(std::int32_t number) {
  const long long value = number;
  std::string form = value < 0 ? "-" : " ";
  form += std::to_string(std::llabs(value));
  form += ' ';
  return form;
}

}  // namespace

std::uint8_t attributeOf(int foreground, int background) {
  constexpr int kBlinkingForeground = 16;
  const int attribute = (background & kBackgroundBits) << kBackgroundShift |
                        (foreground & kForegroundBits) |
                        (foreground >= kBlinkingForeground ? kBlinkBit : 0);
  return static_cast<std::uint8_t>(attribute);
}

// A start outside the screen (a larger terminal) is taken to its nearest cell.
Screen::Screen(ScreenGeometry geometry, CursorPosition start)
    : geometry_(geometry),
      cells_(static_cast<std::size_t>(std::max(geometry.rows, 0)) *
             static_cast<std::size_t>(std::max(geometry.columns, 0))) {
  if (geometry_.rows < 2 || geometry_.columns < 1) {
    throw std::invalid_argument("a screen needs a scrolling area and a row below it");
  }
  cursor_.row = std::clamp(start.row, 1, geometry_.rows);
  cursor_.column = std::clamp(start.column, 1, geometry_.columns);
  if (cursor_.row == geometry_.rows) {
    // The last row is outside the scrolling area: output starting there would have
    // nowhere to go, so the area makes room above it once output begins.
    cursor_.row = geometry_.scrollingRows();
    startScrollPending_ = true;
  }
}

std::size_t Screen::indexOf(int row, int column) const {
  return static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(geometry_.columns) +
         static_cast<std::size_t>(column - 1);
}

Cell& Screen::at(int row, int column) { return cells_[indexOf(row, column)]; }

void Screen::blankRows(int first, int last) {
  std::fill(cells_.begin() + static_cast<std::ptrdiff_t>(indexOf(first, 1)),
            cells_.begin() + static_cast<std::ptrdiff_t>(indexOf(last + 1, 1)),
            Cell{kBlank, attribute_});
}

void Screen::beginOperation() {
  if (!startScrollPending_) return;
  startScrollPending_ = false;
  scrollUp();
}

void Screen::clearScreen() {
  beginOperation();
  blankRows(1, geometry_.rows);
  moves_ = {true, 0};
  cursor_ = {1, 1};
  wrapPending_ = false;
}

void Screen::setColour(int foreground, int background) {
  beginOperation();
  if (foreground < 0 || foreground > 31 || background < 0 || background > 15) {
    throw RuntimeFailure(kIllegalFunctionCall);
  }
  attribute_ = attributeOf(foreground, background);
}

void Screen::locate(int row, int column) {
  beginOperation();
  if (row < 1 || row > geometry_.rows || column < 1 || column > geometry_.columns) {
    throw RuntimeFailure(kIllegalFunctionCall);
  }
  cursor_ = {row, column};
  wrapPending_ = false;
}

void Screen::printText(std::string_view text) {
  beginOperation();
  // The fit rule: an item that does not fit in the rest of the row starts on the next
  // one, unless it starts a row already. With a wrap pending nothing fits.
  const int rest = wrapPending_ ? 0 : geometry_.columns - cursor_.column + 1;
  if (cursor_.column != 1 && static_cast<int>(text.size()) > rest) newLine();
  for (const char c : text) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (isScreenControl(byte)) {
      writeControl(byte);
    } else {
      writeGlyph(byte, false);
      transcript_ += c;
    }
  }
}

void Screen::printLine(std::string_view text) {
  printText(text);
  newLine();
}

void Screen::printNumber(std::int32_t number) {
  printText(displayForm(number));
  newLine();
}

void Screen::newLine() {
  beginOperation();
  lineFeed(1);
  transcript_ += kLineEnd;
}

void Screen::consoleWrite(std::string_view bytes) {
  beginOperation();
  for (const char c : bytes) {
    switch (c) {
      case '\r':
        cursor_.column = 1;
        wrapPending_ = false;
        break;
      case '\n':
        lineFeed(wrapPending_ ? geometry_.columns : cursor_.column);
        break;
      case '\a':
        ++bells_;
        continue;  // a bell leaves nothing in the stream
      default:
        writeGlyph(static_cast<std::uint8_t>(c), true);
        break;
    }
    transcript_ += c;
  }
}

CursorPosition Screen::typingStart() {
  beginOperation();
  wrapIfPending();
  return cursor_;
}

void Screen::putCell(CursorPosition where, std::uint8_t byte) {
  at(where.row, where.column) = Cell{byte, attribute_};
}

void Screen::placeCursor(CursorPosition at, bool wrapPending) {
  cursor_ = at;
  wrapPending_ = wrapPending;
}

void Screen::scrollUp() {
  const int last = geometry_.scrollingRows();
  moves_.scrolls = std::min(moves_.scrolls + 1, last);
  std::move(cells_.begin() + static_cast<std::ptrdiff_t>(indexOf(2, 1)),
            cells_.begin() + static_cast<std::ptrdiff_t>(indexOf(last + 1, 1)), cells_.begin());
  blankRows(last, last);
}

const Cell& Screen::cell(int row, int column) const {
  if (row < 1 || row > geometry_.rows || column < 1 || column > geometry_.columns) {
    throw std::out_of_range("Screen::cell outside the screen");
  }
  return cells_[indexOf(row, column)];
}

std::string Screen::rowText(int row) const {
  std::string text;
  for (int column = 1; column <= geometry_.columns; ++column)
    text += static_cast<char>(cell(row, column).byte);
  return text;
}

int Screen::takeBells() { return std::exchange(bells_, 0); }

std::string Screen::takeTranscript() { return std::exchange(transcript_, {}); }

RowMoves Screen::takeRowMoves() { return std::exchange(moves_, {}); }

// The cursor moves past the last column only in thought: it stays on the cell written last
// until the next character, which first goes to the start of the next row.
void Screen::writeGlyph(std::uint8_t byte, bool keepAttribute) {
  wrapIfPending();
  Cell& target = at(cursor_.row, cursor_.column);
  target.byte = byte;
  if (!keepAttribute) target.attribute = attribute_;
  if (cursor_.column == geometry_.columns) {
    wrapPending_ = true;
  } else {
    ++cursor_.column;
  }
}

void Screen::writeControl(std::uint8_t byte) {
  const int lastScrolling = geometry_.scrollingRows();
  switch (byte) {
    case kBell:
      ++bells_;
      break;
    case kTab:
      // Blanks up to the next tab stop (columns 9, 17, ... and the one past the last
      // column); a pending wrap stands past the last column, so a tab there fills the
      // next row's first stop.
      do {
        writeGlyph(kBlank, false);
        transcript_ += ' ';
      } while (!wrapPending_ && (cursor_.column - 1) % kTabWidth != 0);
      break;
    case kLineFeed:
    case kCarriageReturn:
      newLine();
      break;
    case kHome:
      placeCursor({1, 1});
      break;
    case kFormFeed:
      clearScreen();
      break;
    case kCursorRight:
      placeCursor({cursor_.row, std::min(cursor_.column + 1, geometry_.columns)});
      break;
    case kCursorLeft:
      placeCursor({cursor_.row, std::max(cursor_.column - 1, 1)});
      break;
    case kCursorUp:
      placeCursor({std::clamp(cursor_.row - 1, 1, lastScrolling), cursor_.column});
      break;
    case kCursorDown:
      // Down stops at the last row of the scrolling area, and below it stays put.
      placeCursor({cursor_.row < lastScrolling ? cursor_.row + 1 : cursor_.row, cursor_.column});
      break;
    default:
      break;
  }
}

void Screen::wrapIfPending() {
  if (!wrapPending_) return;
  lineFeed(1);
}

// Down one row to the given column; from the last row of the scrolling area (or the
// row below it) the area scrolls instead and the cursor lands on its last row.
void Screen::lineFeed(int column) {
  wrapPending_ = false;
  if (cursor_.row >= geometry_.scrollingRows()) {
    scrollUp();
    cursor_ = {geometry_.scrollingRows(), column};
  } else {
    cursor_ = {cursor_.row + 1, column};
  }
}

}  // namespace kelpo
