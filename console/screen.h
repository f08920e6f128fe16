// The PC text screen as memory: the cells of (byte, attribute) of its text mode (80x25
// as a rule), the cursor with its pending-wrap state, the scrolling area (every row but
// the last, which never scrolls) and the current colour. No I/O: a terminal shows it,
// tests look at its cells.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/screen_geometry.h"

namespace kelpo {

// Grey on black: the colours a PC's screen starts in.
inline constexpr std::uint8_t kStartAttribute = 0x07;

struct Cell {
  std::uint8_t byte = ' ';
  std::uint8_t attribute = kStartAttribute;
  bool operator==(const Cell&) const = default;
};

// An attribute byte: the foreground in bits 0-3 (bit 3 its bright half), the background
// in bits 4-6, blink in bit 7.
inline constexpr std::uint8_t kForegroundBits = 0x0F;
inline constexpr std::uint8_t kBrightBit = 0x08;
inline constexpr int kBackgroundShift = 4;
inline constexpr std::uint8_t kBackgroundBits = 0x07;  // after the shift
inline constexpr std::uint8_t kBlinkBit = 0x80;

constexpr int foregroundOf(std::uint8_t attribute) { return attribute & kForegroundBits; }
constexpr int backgroundOf(std::uint8_t attribute) {
  return (attribute >> kBackgroundShift) & kBackgroundBits;
}
constexpr bool isBright(std::uint8_t attribute) { return (attribute & kBrightBit) != 0; }
constexpr bool blinks(std::uint8_t attribute) { return (attribute & kBlinkBit) != 0; }

// (background AND 7) x 16 + (foreground AND 15), plus 128 (blink) for a foreground of 16
// or more.
std::uint8_t attributeOf(int foreground, int background);

struct CursorPosition {
  int row = 1;     // 1..rows
  int column = 1;  // 1..columns
  bool operator==(const CursorPosition&) const = default;
};

// How the rows moved since the terminal last looked: cleared, and how often the
// scrolling area moved up by one after that (at most its height: beyond it nothing of
// its rows stays).
struct RowMoves {
  bool cleared = false;
  int scrolls = 0;
};

class Screen {
 public:
  // The cursor starts where the terminal's cursor was, taken to the nearest cell of the
  // screen; a start on the last row moves up one row, with the scrolling area moved up
  // one row at the first screen operation.
  explicit Screen(CursorPosition start = {}) : Screen(kUsualGeometry, start) {}
  Screen(ScreenGeometry geometry, CursorPosition start);

  void clearScreen();
  void setColour(int foreground, int background);  // failure 5 outside 0..31 / 0..15
  void locate(int row, int column);                // failure 5 outside the screen
  void printText(std::string_view text);           // one item: the fit rule, then the bytes
  void printLine(std::string_view text);           // printText, then newLine
  void printNumber(std::int32_t number);           // display form as one item, then newLine
  void newLine();

  // DOS-style console output for the failure report and the end pause: CR, LF and BEL
  // act, every other byte is written as its glyph, keeping the cell's attribute.
  void consoleWrite(std::string_view bytes);

  // For the line editor, which draws its line itself: the typed text is not printed
  // output, so none of these adds to the transcript or applies the fit rule.
  // Where typing starts: a pending start scroll and a pending wrap are carried out
  // first, so the line begins where the next printed character would.
  CursorPosition typingStart();
  void putCell(CursorPosition at, std::uint8_t byte);  // the byte in the current colour
  void placeCursor(CursorPosition at, bool wrapPending = false);
  void scrollUp();  // the scrolling area up by one, its last row blank in the current colour
  void ringBell() { ++bells_; }
  void record(std::string_view bytes) { transcript_ += bytes; }

  ScreenGeometry geometry() const { return geometry_; }
  const Cell& cell(int row, int column) const;  // 1-based
  const std::vector<Cell>& cells() const { return cells_; }  // row by row
  std::string rowText(int row) const;           // the row's bytes, one a column
  CursorPosition cursor() const { return cursor_; }
  bool wrapPending() const { return wrapPending_; }
  std::uint8_t attribute() const { return attribute_; }

  // What the terminal still has to deliver: bells rung and the output as a byte
  // stream (text and CR LF line ends, for redirected output and the printer copy).
  int takeBells();
  std::string takeTranscript();
  RowMoves takeRowMoves();

 private:
  ScreenGeometry geometry_;
  std::vector<Cell> cells_;  // row by row
  CursorPosition cursor_;
  bool wrapPending_ = false;
  bool startScrollPending_ = false;
  std::uint8_t attribute_ = kStartAttribute;
  int bells_ = 0;
  std::string transcript_;
  RowMoves moves_;

  void beginOperation();
  void writeGlyph(std::uint8_t byte, bool keepAttribute);
  void writeControl(std::uint8_t byte);
  void wrapIfPending();
  void lineFeed(int column);
  std::size_t indexOf(int row, int column) const;
  Cell& at(int row, int column);
  void blankRows(int first, int last);
};

}  // namespace kelpo
