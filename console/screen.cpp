// The PC text screen as memory: cells, cursor, pending wrap, scrolling area, current
// colour, and the byte stream of what was printed. Leaves out every device: showing the
// cells, sounding the bell and writing the stream are the terminal's job.
#include "console/screen.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>

#include "console/failure.h"

namespace kelpo {
namespace {

constexpr std::uint8_t kBlank = ' ';
constexpr std::string_view kLineEnd = "\r\n";

// Bell, tab, line feed, home, form feed, carriage return and the four cursor moves.
bool isControl(std::uint8_t byte) {
  return byte == 7 || (byte >= 9 && byte <= 13) || (byte >= 28 && byte <= 31);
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
  int attribute = (background & 7) * 16 + (foreground & 15);
  if (foreground >= 16) attribute += 128;
  return static_cast<std::uint8_t>(attribute);
}

// A start outside the 80x25 screen (a larger terminal) is taken to its nearest cell.
Screen::Screen(CursorPosition start) {
  cursor_.row = std::clamp(start.row, 1, kScreenRows);
  cursor_.column = std::clamp(start.column, 1, kScreenColumns);
  if (cursor_.row == kScreenRows) {
    // The last row is outside the scrolling area: output starting there would have
    // nowhere to go, so the area makes room above it once output begins.
    cursor_.row = kScrollingRows;
    startScrollPending_ = true;
  }
}

void Screen::beginOperation() {
  if (!startScrollPending_) return;
  startScrollPending_ = false;
  scrollUp();
}

void Screen::clearScreen() {
  beginOperation();
  for (auto& row : cells_) row.fill(Cell{kBlank, attribute_});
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
  if (row < 1 || row > kScreenRows || column < 1 || column > kScreenColumns) {
    throw RuntimeFailure(kIllegalFunctionCall);
  }
  cursor_ = {row, column};
  wrapPending_ = false;
}

void Screen::printText(std::string_view text) {
  beginOperation();
  // The fit rule: an item that does not fit in the rest of the row starts on the next
  // one, unless it starts a row already. With a wrap pending nothing fits.
  const int rest = wrapPending_ ? 0 : kScreenColumns - cursor_.column + 1;
  if (cursor_.column != 1 && static_cast<int>(text.size()) > rest) newLine();
  for (const char c : text) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (isControl(byte)) {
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
        lineFeed(wrapPending_ ? kScreenColumns : cursor_.column);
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

void Screen::putCell(CursorPosition at, std::uint8_t byte) {
  cells_[at.row - 1][at.column - 1] = Cell{byte, attribute_};
}

void Screen::placeCursor(CursorPosition at, bool wrapPending) {
  cursor_ = at;
  wrapPending_ = wrapPending;
}

void Screen::scrollUp() {
  moves_.scrolls = std::min(moves_.scrolls + 1, kScrollingRows);
  std::move(cells_.begin() + 1, cells_.begin() + kScrollingRows, cells_.begin());
  cells_[kScrollingRows - 1].fill(Cell{kBlank, attribute_});
}

const Cell& Screen::cell(int row, int column) const { return cells_.at(row - 1).at(column - 1); }

std::string Screen::rowText(int row) const {
  std::string text;
  for (const Cell& c : cells_.at(row - 1)) text += static_cast<char>(c.byte);
  return text;
}

int Screen::takeBells() { return std::exchange(bells_, 0); }

std::string Screen::takeTranscript() { return std::exchange(transcript_, {}); }

RowMoves Screen::takeRowMoves() { return std::exchange(moves_, {}); }

// The cursor moves past column 80 only in thought: it stays on the cell written last
// until the next character, which first goes to the start of the next row.
void Screen::writeGlyph(std::uint8_t byte, bool keepAttribute) {
  wrapIfPending();
  Cell& target = cells_[cursor_.row - 1][cursor_.column - 1];
  target.byte = byte;
  if (!keepAttribute) target.attribute = attribute_;
  if (cursor_.column == kScreenColumns) {
    wrapPending_ = true;
  } else {
    ++cursor_.column;
  }
}

void Screen::writeControl(std::uint8_t byte) {
  switch (byte) {
    case 7:
      ++bells_;
      break;
    case 9:
      // Blanks up to the next tab stop (columns 9, 17, ..., 81); a pending wrap stands
      // at column 81, so a tab there fills the next row's first stop.
      do {
        writeGlyph(kBlank, false);
        transcript_ += ' ';
      } while (!wrapPending_ && (cursor_.column - 1) % 8 != 0);
      break;
    case 10:
    case 13:
      newLine();
      break;
    case 11:
      placeCursor({1, 1});
      break;
    case 12:
      clearScreen();
      break;
    case 28:
      placeCursor({cursor_.row, std::min(cursor_.column + 1, kScreenColumns)});
      break;
    case 29:
      placeCursor({cursor_.row, std::max(cursor_.column - 1, 1)});
      break;
    case 30:
      placeCursor({std::clamp(cursor_.row - 1, 1, kScrollingRows), cursor_.column});
      break;
    case 31:
      // Down stops at the last row of the scrolling area, and below it stays put.
      placeCursor({cursor_.row < kScrollingRows ? cursor_.row + 1 : cursor_.row, cursor_.column});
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
  if (cursor_.row >= kScrollingRows) {
    scrollUp();
    cursor_ = {kScrollingRows, column};
  } else {
    cursor_ = {cursor_.row + 1, column};
  }
}

}  // namespace kelpo
