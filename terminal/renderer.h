// Brings a real terminal from the frame it shows to the next one with as few bytes as
// it can: only cells that changed, attributes only when they change, blanks erased
// where the terminal erases in colour, a scroll where the screen scrolled. The 80x25
// screen sits at the terminal's top left; a smaller terminal shows the part that fits,
// a larger one is kept blank beyond it. Rows the program has not touched since the
// start keep what the shell left there. Builds strings only; writing them is the
// caller's job.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "terminal/cp437.h"
#include "console/screen.h"
#include "console/terminal.h"
#include "terminal/terminal_capabilities.h"

namespace kelpo {

// One picture of the screen: its cells and the cursor.
struct Frame {
  std::array<Cell, kScreenRows * kScreenColumns> cells{};
  CursorPosition cursor;

  Cell& at(int row, int column) { return cells[row * kScreenColumns + column]; }  // 0-based
  const Cell& at(int row, int column) const { return cells[row * kScreenColumns + column]; }
  // The screen's cells and cursor as they are now.
  void copyFrom(const Screen& screen);
};

class Renderer {
 public:
  Renderer(const TerminalCapabilities& capabilities, GlyphSet glyphs, int rows, int columns);

  // The terminal's size changed: everything is painted afresh at the next frame.
  void resize(int rows, int columns);
  // The terminal may show anything (after a suspend, or foreign output).
  void forget();

  // The bytes that show the frame, then the cursor in its style. Empty when nothing
  // changed.
  std::string render(const Frame& frame, CursorStyle cursor);

  std::string bells(int count) const;
  // Keypad mode on: what the terminal needs before keys are read.
  std::string enter() const;
  // Back to the terminal's own state: attributes, cursor shape and visibility, keypad,
  // and the cursor at column 1 below what the frame shows. Forgets the terminal state.
  std::string leave(const Frame& frame);
  // The same, for the emergency path, without a frame: the cursor below the screen.
  std::string leaveBlind() const;

  int rows() const { return rows_; }
  int columns() const { return columns_; }

 private:
  enum class RowState { kForeign, kUnknown, kKnown };

  void setSize(int rows, int columns);
  void paintRow(const Frame& frame, int row);
  bool eraseTail(const Frame& frame, int row, int column);
  void tryScroll(const Frame& frame);
  void moveTo(int row, int column, const Frame* frame = nullptr);
  void setAttribute(std::uint8_t attribute);
  void putCell(const Frame& frame, int row, int column, const Cell& cell);
  void clearBeyondScreen(int row);
  std::string cursorShape(CursorStyle style) const;

  const TerminalCapabilities& caps_;
  GlyphSet glyphs_;
  int rows_ = 24;
  int columns_ = 80;
  int visibleRows_ = 24;
  int visibleColumns_ = 80;

  std::array<Cell, kScreenRows * kScreenColumns> shown_{};
  std::array<RowState, kScreenRows> rowState_{};
  // Per row of the frame being painted: where its closing run of blanks of one
  // background starts (80: none), and that background.
  std::array<int, kScreenRows> tailStart_{};
  std::array<int, kScreenRows> tailBackground_{};
  bool clearBelowPending_ = true;
  int attribute_ = -1;  // the terminal's current attribute; -1 not known
  int row_ = -1;        // the terminal's cursor; -1 not known (or a wrap pending)
  int column_ = -1;
  int cursorVisible_ = -1;
  std::optional<CursorStyle> shape_;
  bool jumped_ = false;  // the frame's bytes so far moved the cursor with cup
  std::string body_;
};

}  // namespace kelpo
