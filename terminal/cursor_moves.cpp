// The cursor's moves: of its own the renderer writes only CR, LF and BS for short
// moves, which every terminal here takes, and cells written again.
#include <cstddef>

#include "terminal/internal/paint_planner.h"

namespace kelpo {
namespace {

// Down this many rows or fewer: line feeds may be shorter than cup.
constexpr int kMostLineFeeds = 4;
// Back this many columns or fewer: backspaces are shorter than cup.
constexpr int kMostBackspaces = 3;
// Forward this many columns or fewer over cells already right: rewriting them may be
// shorter than cup.
constexpr int kMostRewrittenCells = 8;

}  // namespace

// Line feeds never go from the terminal's last row, where one scrolls.
Move PaintPlanner::move(int row, int column, const Frame* frame) const {
  const std::optional<CursorPosition>& cursor = view_.cursor;
  if (cursor == CursorPosition{row, column}) return {};
  Move best{Move::Kind::kAddress, {}, 0, addressSize(row, column)};
  if (!cursor) return best;
  const int down = row - cursor->row;
  if (down < 0 || down > kMostLineFeeds || (down > 0 && view_.terminalRow(row) >= view_.rows))
    return best;
  std::optional<Move> nearby = along(row, cursor->column, column, frame);
  if (!nearby) return best;
  nearby->bytes.insert(0, static_cast<std::size_t>(down), '\n');
  nearby->size = nearby->bytes.size();
  if (nearby->size < best.size) return *nearby;
  return best;
}

std::string PaintPlanner::address(int row, int column) const {
  return caps_.moveTo(view_.terminalRow(row), view_.terminalColumn(column));
}

// Candidates are weighed far more often than sent: tiparm runs once per cell and size.
std::size_t PaintPlanner::addressSize(int row, int column) const {
  const int terminalRow = view_.terminalRow(row);
  const int terminalColumn = view_.terminalColumn(column);
  const int height = view_.visibleRows + 1;
  const int width = view_.visibleColumns + 1;
  if (terminalRow < 1 || terminalRow > height || terminalColumn < 1 || terminalColumn > width)
    return address(row, column).size();
  if (addressSizesFor_ != std::pair{height, width}) {
    addressSizes_.assign(static_cast<std::size_t>(height * width), 0);
    addressSizesFor_ = {height, width};
  }
  std::uint16_t& size =
      addressSizes_[static_cast<std::size_t>((terminalRow - 1) * width + terminalColumn - 1)];
  if (size == 0) size = static_cast<std::uint16_t>(address(row, column).size());
  return size;
}

// From one column of a row to another without cup: CR, a few backspaces, the cells
// between written again, or CR and the cells before the target written again. The
// shortest that can be had; nothing when none can.
std::optional<Move> PaintPlanner::along(int row, int from, int to, const Frame* frame) const {
  using Kind = Move::Kind;
  if (from == to) return Move{Kind::kShort, {}};
  if (to == view_.left) return Move{Kind::kShort, "\r"};
  if (to < from && from - to <= kMostBackspaces)
    return Move{Kind::kShort, std::string(static_cast<std::size_t>(from - to), '\b')};
  std::optional<Move> best;
  if (to > from) {
    if (auto gap = rewrite(row, from, to, frame)) best = Move{Kind::kShort, *gap, from};
  }
  if (auto start = rewrite(row, view_.left, to, frame);
      start && (!best || start->size() + 1 < best->bytes.size()))
    best = Move{Kind::kShort, "\r" + *start, view_.left};
  return best;
}

// The glyphs of the few unchanged cells from one column to another of a row, when they
// can be written again in the current attribute.
std::optional<std::string> PaintPlanner::rewrite(int row, int from, int to,
                                                 const Frame* frame) const {
  if (to - from > kMostRewrittenCells || !view_.attribute ||
      view_.rowState(row) != RowState::kKnown)
    return std::nullopt;
  std::string gap;
  for (int c = from; c < to; ++c) {
    const Cell& shown = view_.shown.at(row, c);
    const Cell& want = frame != nullptr ? frame->at(row, c) : shown;
    // A blank looks the same in any foreground: it can be rewritten in the current one.
    const Cell written{want.byte, *view_.attribute};
    if (!looksSame(shown, want) || !looksSame(written, want)) return std::nullopt;
    glyphs_.appendGlyph(gap, want.byte);
  }
  return gap;
}

}  // namespace kelpo
