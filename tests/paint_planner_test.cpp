// The renderer's planning on its own: what a move, an attribute change or an erase
// would send from a known terminal state, with no terminal and nothing painted.
#include "terminal/internal/paint_planner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace kelpo {
namespace {

TerminalCapabilities xterm() {
  auto caps = loadTerminalCapabilities("xterm-256color", -1);
  EXPECT_TRUE(caps);
  return caps.value_or(TerminalCapabilities{});
}

// An 80x25 terminal known to show row 5 as "abcdefghij" in grey on black, the rest
// blank, with the cursor at 5,11 and that attribute set.
struct KnownTerminal {
  explicit KnownTerminal(int rows = 25, int columns = 80)
      : caps(xterm()), view(kUsualGeometry, rows, columns), frame(kUsualGeometry) {
    std::ranges::fill(view.rowStates, RowState::kKnown);
    std::ranges::fill(view.shown.cells, Cell{' ', 0x07});
    const std::string text = "abcdefghij";
    for (int i = 0; i < 10; ++i)
      view.shown.at(5, 1 + i) = {static_cast<std::uint8_t>(text[i]), 0x07};
    frame = view.shown;
    view.attribute = 0x07;
    view.cursor = CursorPosition{5, 11};
  }
  PaintPlanner planner() const { return {caps, glyphs, view}; }

  TerminalCapabilities caps;
  CharacterSet glyphs = CharacterSet::utf8();
  TerminalView view;
  Frame frame;
};

TEST(PaintPlannerTest, MovesTakeTheShortestWay) {
  struct Case {
    const char* what;
    CursorPosition from;
    CursorPosition to;
    std::string bytes;
    Move::Kind kind;
  };
  const Case cases[] = {
      {"no move", {5, 11}, {5, 11}, "", Move::Kind::kStay},
      {"a few columns back", {5, 11}, {5, 9}, "\b\b", Move::Kind::kShort},
      {"to the left edge", {5, 11}, {5, 1}, "\r", Move::Kind::kShort},
      {"down to the left edge", {3, 40}, {5, 1}, "\n\n\r", Move::Kind::kShort},
      {"forward over cells already right", {5, 4}, {5, 8}, "defg", Move::Kind::kShort},
      {"CR and the cells before it", {5, 11}, {5, 3}, "\rab", Move::Kind::kShort},
      {"far back", {5, 70}, {5, 20}, "\x1b[5;20H", Move::Kind::kAddress},
      {"up", {9, 1}, {5, 1}, "\x1b[5;1H", Move::Kind::kAddress},
      {"too far down", {5, 1}, {12, 1}, "\x1b[12;1H", Move::Kind::kAddress},
      // A line feed on the last row scrolls.
      {"down onto the last row", {24, 1}, {25, 1}, "\x1b[25;1H", Move::Kind::kAddress},
  };
  KnownTerminal terminal;
  for (const Case& c : cases) {
    terminal.view.cursor = c.from;
    const PaintPlanner planner = terminal.planner();
    const Move move = planner.move(c.to.row, c.to.column, &terminal.frame);
    const std::string sent =
        move.kind == Move::Kind::kAddress ? planner.address(c.to.row, c.to.column) : move.bytes;
    EXPECT_EQ(sent, c.bytes) << c.what;
    EXPECT_EQ(move.size, c.bytes.size()) << c.what;
    EXPECT_EQ(move.kind, c.kind) << c.what;
  }
}

TEST(PaintPlannerTest, CellsAreRewrittenOnlyWhenTheyWouldShowTheSame) {
  KnownTerminal terminal;
  terminal.view.cursor = CursorPosition{5, 4};
  // The frame changes a cell on the way: it cannot be written again as it was.
  terminal.frame.at(5, 6) = {'X', 0x07};
  EXPECT_EQ(terminal.planner().move(5, 8, &terminal.frame).kind, Move::Kind::kAddress);
  terminal.frame = terminal.view.shown;
  // Another colour is set: the cells would come out in it.
  terminal.view.attribute = 0x1F;
  EXPECT_EQ(terminal.planner().move(5, 8, &terminal.frame).kind, Move::Kind::kAddress);
  // A row of unknown content is never written again.
  terminal.view.attribute = 0x07;
  terminal.view.rowState(5) = RowState::kUnknown;
  EXPECT_EQ(terminal.planner().move(5, 8, &terminal.frame).kind, Move::Kind::kAddress);
  // No position known: only cup will do.
  terminal.view.cursor.reset();
  EXPECT_EQ(terminal.planner().move(5, 11, &terminal.frame).kind, Move::Kind::kAddress);
}

TEST(PaintPlannerTest, AttributeChangesSendOnlyWhatTheCellShows) {
  KnownTerminal terminal;
  const auto sent = [&](std::optional<std::uint8_t> from, std::uint8_t to) {
    terminal.view.attribute = from;
    return terminal.caps.attributes(terminal.planner().attributeChange(to));
  };
  EXPECT_EQ(sent(0x07, 0x07), "");
  EXPECT_EQ(sent(0x07, 0x0F), "\x1b[97m");                    // bright: the 16-colour foreground
  EXPECT_EQ(sent(0x07, 0x17), "\x1b[44m");                    // only the background changes
  EXPECT_EQ(sent(0x87, 0x07), "\x1b[0;37;40m");               // blink goes only with a reset
  EXPECT_EQ(sent(std::nullopt, 0x07).substr(0, 2), "\x1b(");  // unknown: sgr0 in full first

  // A blank is written in the current foreground, on its own background.
  terminal.view.attribute = 0x0E;
  EXPECT_EQ(terminal.planner().writtenAttribute({' ', 0x17}), 0x1E);
  EXPECT_EQ(terminal.planner().writtenAttribute({'x', 0x17}), 0x17);
  terminal.view.attribute.reset();
  EXPECT_EQ(terminal.planner().writtenAttribute({' ', 0x17}), 0x17);
}

TEST(PaintPlannerTest, ErasesOnlyWhereTheTerminalErasesInTheFramesColours) {
  KnownTerminal terminal;
  // The frame's row 5 ends in blue blanks from column 6; the rows below stay blank.
  for (int c = 6; c <= 80; ++c) terminal.frame.at(5, c) = {' ', 0x17};
  terminal.view.findBlankTails(terminal.frame);
  const PaintPlanner planner = terminal.planner();
  EXPECT_TRUE(planner.mayErase(terminal.frame, 5, 6));
  EXPECT_FALSE(planner.mayErase(terminal.frame, 5, 5));  // not a blank
  const Erase toLineEnd = planner.rowErase(5, 6);
  EXPECT_EQ(toLineEnd.bytes, "\x1b[K");
  // cup, the background, el.
  EXPECT_EQ(planner.erasedBytes(terminal.frame, toLineEnd, 5, 6),
            std::string("\x1b[5;6H\x1b[44m\x1b[K").size());
  EXPECT_EQ(planner.changedCells(terminal.frame, 5, 6), 75);
  // The rows below are black, not blue: an erase to the screen's end would be wrong.
  EXPECT_FALSE(planner.mayEraseBelow(terminal.frame, 5, 6));

  // A terminal wider than the screen keeps its own colours beyond it: ech, not el.
  KnownTerminal wide(25, 100);
  wide.frame = terminal.frame;
  wide.view.findBlankTails(wide.frame);
  EXPECT_EQ(wide.planner().rowErase(5, 6).bytes, "\x1b[75X");

  // Without bce an erase leaves the terminal's own background.
  terminal.caps.backgroundColourErase = false;
  EXPECT_FALSE(terminal.planner().mayErase(terminal.frame, 5, 6));
  EXPECT_FALSE(terminal.planner().mayClear());
}

TEST(PaintPlannerTest, EraseBelowAndClearWhereNothingOfTheShellsIsInTheWay) {
  KnownTerminal terminal;
  for (int r = 5; r <= 25; ++r) {
    for (int c = r == 5 ? 11 : 1; c <= 80; ++c) terminal.frame.at(r, c) = {' ', 0x17};
  }
  terminal.view.findBlankTails(terminal.frame);
  EXPECT_TRUE(terminal.planner().mayEraseBelow(terminal.frame, 5, 11));
  EXPECT_TRUE(terminal.planner().mayClear());
  // The clear takes the background most blanks have, in the current foreground.
  terminal.view.attribute = 0x0E;
  EXPECT_EQ(terminal.planner().clearBlank(terminal.frame), (Cell{' ', 0x1E}));

  // A row the shell left stays: neither erase may go over it.
  terminal.view.rowState(20) = RowState::kForeign;
  EXPECT_FALSE(terminal.planner().mayEraseBelow(terminal.frame, 5, 11));
  EXPECT_FALSE(terminal.planner().mayClear());
}

TEST(PaintPlannerTest, TheLastCellIsUnwritableOnlyWhereWritingItScrolls) {
  KnownTerminal terminal;
  EXPECT_FALSE(terminal.planner().isUnwritable(25, 80));  // xterm has xenl
  terminal.caps.newlineGlitch = false;
  EXPECT_TRUE(terminal.planner().isUnwritable(25, 80));
  EXPECT_FALSE(terminal.planner().isUnwritable(25, 79));
  EXPECT_FALSE(terminal.planner().isUnwritable(24, 80));
}

}  // namespace
}  // namespace kelpo
