// The renderer's planning: from what the terminal shows (a TerminalView) and the frame
// wanted, the bytes a step of the paint would send, and whether it may be taken at all.
// Nothing here changes the view or sends anything; the renderer applies what it picks.
// Rows and columns count from 1, as on the screen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "console/character_set.h"
#include "terminal/internal/frame.h"
#include "terminal/internal/terminal_capabilities.h"
#include "terminal/internal/terminal_view.h"

namespace kelpo {

// How the cursor gets to a cell, and the bytes that take it there.
struct Move {
  enum class Kind { kStay, kShort, kAddress };  // kShort: CR, LF, BS and rewritten cells
  Kind kind = Kind::kStay;
  std::string bytes;      // a short move's; cup's are made only when sent (address())
  int rewrittenFrom = 0;  // the cells from this column to the target are written again
  std::size_t size = 0;   // the bytes the move sends
};

// An erase from a cell to the end of its row, or of the screen when lastRow is below it.
struct Erase {
  int lastRow = 0;
  std::string bytes;
};

class PaintPlanner {
 public:
  PaintPlanner(const TerminalCapabilities& capabilities, const CharacterSet& glyphs,
               const TerminalView& view)
      : caps_(capabilities), glyphs_(glyphs), view_(view) {}

  // The shortest way to the cell: cup, or line feeds down and then along the row. The
  // frame, when given, says what the cells between will show (they may be written again).
  Move move(int row, int column, const Frame* frame) const;
  // cup to the cell.
  std::string address(int row, int column) const;

  // The change from the terminal's attribute to this one.
  AttributeChange attributeChange(std::uint8_t attribute) const;
  // The attribute the cell is written in: a blank shows only its background, so it takes
  // the current foreground and no change it does not show is sent.
  std::uint8_t writtenAttribute(const Cell& cell) const;

  // An erase from a column to the row's end.
  Erase rowErase(int row, int column) const;
  // What the erase sends from here: the move, the attribute, the erase.
  std::size_t erasedBytes(const Frame& frame, const Erase& plan, int row, int column) const;
  // The cells from a column to the row's end that the terminal does not show yet and
  // that can be written.
  int changedCells(const Frame& frame, int row, int from) const;
  // Without xenl, writing the terminal's last cell scrolls it: that cell stays unpainted.
  bool isUnwritable(int row, int column) const;
  // An erase in colour can do the row's blank tail from this cell.
  bool mayErase(const Frame& frame, int row, int column) const;
  // An erase from this cell to the screen's end can do the rows below too, and one of
  // them needs it.
  bool mayEraseBelow(const Frame& frame, int row, int column) const;
  // A clear may be the first step of the paint.
  bool mayClear() const;
  // The blank a clear leaves: in the background most blanks of the frame have.
  Cell clearBlank(const Frame& frame) const;
  // The cells in view that are not blank and can be written, counted until there are
  // enough: after a clear each costs at least a byte.
  int cellsToWrite(const Frame& frame, int enough) const;
  // For each row of the screen, the cells in view from it down that are not blank and can
  // be written: after a clear each costs at least a byte. Rows out of view count none.
  void cellsToWriteBelow(const Frame& frame, std::vector<int>& counts) const;

 private:
  std::size_t addressSize(int row, int column) const;
  std::optional<Move> along(int row, int from, int to, const Frame* frame) const;
  std::optional<std::string> rewrite(int row, int from, int to, const Frame* frame) const;
  std::optional<int> changedBelow(const Frame& frame, int row, int background) const;
  bool isBlankRun(int row, int from, int background) const;

  const TerminalCapabilities& caps_;
  const CharacterSet& glyphs_;
  const TerminalView& view_;
  // The size of cup to each cell of the terminal in view (and one row and column beyond),
  // row by row, made once for the size in view; 0 where not yet made.
  mutable std::vector<std::uint16_t> addressSizes_;
  mutable std::pair<int, int> addressSizesFor_;
};

}  // namespace kelpo
