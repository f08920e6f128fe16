// The PC text screen as memory: 80x25 cells of (byte, attribute), the cursor with its
// pending-wrap state, the scrolling area (rows 1-24; row 25 never scrolls) and the
// current colour. No I/O: a terminal shows it, tests look at its cells.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kelpo {

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenColumns = 80;
inline constexpr int kScrollingRows = 24;  // rows 1..24 scroll; the last row does not

struct Cell {
  std::uint8_t byte = ' ';
  std::uint8_t attribute = 0x07;
  bool operator==(const Cell&) const = default;
};

// (background AND 7) x 16 + (foreground AND 15), plus 128 (blink) for a foreground of 16
// or more.
std::uint8_t attributeOf(int foreground, int background);

struct CursorPosition {
  int row = 1;     // 1..25
  int column = 1;  // 1..80
  bool operator==(const CursorPosition&) const = default;
};

// How the rows moved since the terminal last looked: cleared, and how often rows 1-24
// moved up by one after that (at most kScrollingRows: beyond it nothing of them stays).
struct RowMoves {
  bool cleared = false;
  int scrolls = 0;
};

class Screen {
 public:
  // The cursor starts where the terminal's cursor was; a start on row 25 becomes row 24,
  // with the scrolling area moved up one row at the first screen operation.
  explicit Screen(CursorPosition start = {});

  void clearScreen();
  void setColour(int foreground, int background);  // failure 5 outside 0..31 / 0..15
  void locate(int row, int column);                // failure 5 outside 1..25 / 1..80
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
  void scrollUp();  // rows 1..24 up by one, a blank row 24 in the current colour
  void ringBell() { ++bells_; }
  void record(std::string_view bytes) { transcript_ += bytes; }

  const Cell& cell(int row, int column) const;  // 1-based
  std::string rowText(int row) const;           // the row's 80 bytes
  CursorPosition cursor() const { return cursor_; }
  bool wrapPending() const { return wrapPending_; }
  std::uint8_t attribute() const { return attribute_; }

  // What the terminal still has to deliver: bells rung and the output as a byte
  // stream (text and CR LF line ends, for redirected output and the printer copy).
  int takeBells();
  std::string takeTranscript();
  RowMoves takeRowMoves();

 private:
  std::array<std::array<Cell, kScreenColumns>, kScreenRows> cells_{};
  CursorPosition cursor_;
  bool wrapPending_ = false;
  bool startScrollPending_ = false;
  std::uint8_t attribute_ = 0x07;
  int bells_ = 0;
  std::string transcript_;
  RowMoves moves_;

  void beginOperation();
  void writeGlyph(std::uint8_t byte, bool keepAttribute);
  void writeControl(std::uint8_t byte);
  void wrapIfPending();
  void lineFeed(int column);
};

}  // namespace kelpo
