/*
 * Drives a Screen held in memory through prints, moves and scrolls, then compares its cells,
 * attributes, cursor, bells and transcript with values worked out by hand. Steps within a test
 * build on the state the earlier ones left, such as the cursor, the colour or a pending wrap, so
 * their order matters. The first tests use a screen of 25 rows by 80 columns; the later ones
 * repeat the rules about the last row and column over a list of text modes, taking their positions
 * from the mode. Trailing blanks do not count when rows are compared, so texts ending in blanks
 * are checked through rowText as well.
 */
#include "console/screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/failure.h"
#include "support/screen_picture.h"

namespace kelpo {
namespace {

using testing_support::attributeRuns;
using testing_support::showsRows;
using testing_support::showsScreen;

// Fills the scrolling area's rows with their own numbers, so that scrolling shows.
void numberRows(Screen& screen) {
  // Stops above the last row, which does not scroll and is left for a test's own text. No line end
  // is printed, so filling the rows causes no scroll itself.
  for (int row = 1; row <= screen.geometry().scrollingRows(); ++row) {
    screen.locate(row, 1);
    screen.printText("row " + std::to_string(row));
  }
}

TEST(ScreenTest, AttributeIsBackgroundTimesSixteenPlusForegroundWithBlink) {
  struct Case {
    int foreground, background;
    std::uint8_t attribute;
  };
  // 14 on 4 is 4 * 16 + 14 = 0x4E. A foreground from 16 up sets the top bit and keeps its low four
  // bits: 20 on 1 is 0x80 + 0x10 + 4 = 0x94. The background keeps three bits, so 15 gives the same
  // 0x70 as 7.
  for (const Case& c : std::vector<Case>{{7, 0, 0x07},
                                         {15, 1, 0x1F},
                                         {14, 4, 0x4E},
                                         {0, 7, 0x70},
                                         {0, 15, 0x70},  // background bright bit dropped
                                         {16, 0, 0x80},  // 16..31 blink
                                         {20, 1, 0x94},
                                         {31, 15, 0xFF}}) {
    EXPECT_EQ(attributeOf(c.foreground, c.background), c.attribute)
        << c.foreground << " on " << c.background;
  }
}

TEST(ScreenTest, ColourAndPositionOutsideTheirRangesAreFailureFive) {
  Screen screen;
  // Each pair has one value a single step outside its range, 0 to 31 for the foreground and 0 to
  // 15 for the background, so a limit that is off by one shows.
  for (const auto& [foreground, background] :
       std::vector<std::pair<int, int>>{{-1, 0}, {32, 0}, {0, -1}, {0, 16}}) {
    try {
      screen.setColour(foreground, background);
      // Reached only when nothing was thrown; it records the failure without leaving the test, so
      // the remaining pairs still run.
      ADD_FAILURE() << "setColour(" << foreground << ", " << background << ") accepted";
    } catch (const RuntimeFailure& failure) {
      EXPECT_EQ(failure.number(), 5);
    }
  }
  for (const auto& [row, column] :
       std::vector<std::pair<int, int>>{{0, 1}, {26, 1}, {1, 0}, {1, 81}}) {
    try {
      screen.locate(row, column);
      ADD_FAILURE() << "locate(" << row << ", " << column << ") accepted";
    } catch (const RuntimeFailure& failure) {
      EXPECT_EQ(failure.number(), 5);
    }
  }
  // A refused call must change nothing: colour and cursor are still those of a new screen.
  EXPECT_EQ(screen.attribute(), 0x07);
  EXPECT_EQ(screen.cursor(), (CursorPosition{1, 1}));

  screen.setColour(31, 15);
  screen.locate(25, 80);
  EXPECT_EQ(screen.attribute(), 0xFF);
  EXPECT_EQ(screen.cursor(), (CursorPosition{25, 80}));
}

TEST(ScreenTest, ColourAppliesToLaterTextAndBlanksOnly) {
  Screen screen;
  screen.printText("grey");
  screen.setColour(14, 1);
  screen.printText("yellow");
  // The runs read as attribute, then cell count, and add up to the row: 4 + 6 + 70 = 80. Setting a
  // colour repaints nothing, so the untouched cells stay 07.
  EXPECT_EQ(attributeRuns(screen, 1), "07x4 1Ex6 07x70");

  screen.setColour(15, 4);
  // Clearing fills with the current colour, 4 * 16 + 15 = 0x4F, includes row 25 and takes the
  // cursor home.
  screen.clearScreen();
  EXPECT_EQ(attributeRuns(screen, 1), "4Fx80");
  EXPECT_EQ(attributeRuns(screen, 25), "4Fx80");
  EXPECT_EQ(screen.cursor(), (CursorPosition{1, 1}));
}

TEST(ScreenTest, AnItemThatDoesNotFitTheRestOfTheRowStartsTheNextRow) {
  Screen screen;
  // Columns 60 to 80 are 21 cells, too few for 30 letters, so the whole item moves to row 2 and
  // ends with the cursor on column 31.
  screen.locate(1, 60);
  screen.printText(std::string(30, 'a'));
  EXPECT_TRUE(showsRows(screen, 1, {"", std::string(30, 'a')}));
  EXPECT_EQ(screen.cursor(), (CursorPosition{2, 31}));

  // Exactly the rest of the row fits; from column 1 a long item is split.
  screen.locate(5, 71);
  screen.printText(std::string(10, 'b'));
  EXPECT_EQ(screen.rowText(5).substr(70), std::string(10, 'b'));
  screen.locate(10, 1);
  screen.printText(std::string(100, 'c'));
  EXPECT_TRUE(showsRows(screen, 10, {std::string(80, 'c'), std::string(20, 'c')}));

  // The item's length decides, control bytes included; an empty item never moves.
  screen.locate(15, 79);
  screen.printText("");
  EXPECT_EQ(screen.cursor(), (CursorPosition{15, 79}));
  // Two cells are left and the item is three bytes long, so it moves to the next row although
  // bells fill no cell.
  screen.printText("\a\a\a");
  EXPECT_EQ(screen.cursor(), (CursorPosition{16, 1}));
}

TEST(ScreenTest, ARowOfEightyFollowedByALineEndLeavesNoEmptyRow) {
  Screen screen;
  screen.printText(std::string(80, 'x'));
  // The cursor waits on column 80 instead of going on to row 2 at once. Otherwise the line end
  // that follows would go from row 2 to row 3 and leave row 2 empty.
  EXPECT_EQ(screen.cursor(), (CursorPosition{1, 80}));
  EXPECT_TRUE(screen.wrapPending());
  screen.newLine();
  screen.printText("next");
  EXPECT_TRUE(showsScreen(screen, {std::string(80, 'x'), "next"}));

  // A pending wrap is carried out by the next character, and then only once.
  screen.locate(5, 1);
  screen.printText(std::string(80, 'y'));
  screen.printText(std::string(80, 'z'));
  EXPECT_TRUE(showsRows(screen, 5, {std::string(80, 'y'), std::string(80, 'z'), ""}));
  // The z row left a wrap pending in its turn; the line end uses it up, so the cursor reaches row
  // 7 and not row 8.
  screen.printLine("");
  EXPECT_EQ(screen.cursor(), (CursorPosition{7, 1}));

  // locate ends the pending state.
  screen.locate(10, 80);
  // Printing in column 80 leaves a wrap pending. Were it to survive the locate, the b would not
  // stay on row 12.
  screen.printText("a");
  screen.locate(12, 1);
  screen.printText("b");
  EXPECT_TRUE(showsRows(screen, 10, {std::string(79, ' ') + "a", "", "b"}));
}

TEST(ScreenTest, NumbersShowSignPositionDigitsAndATrailingBlank) {
  struct Case {
    std::int32_t number;
    std::string shown;
  };
  // The lowest value is written as a subtraction because 2147483648 does not fit a 32-bit int
  // before the minus sign is applied.
  for (const Case& c : std::vector<Case>{{5, " 5 "},
                                         {-5, "-5 "},
                                         {0, " 0 "},
                                         {32767, " 32767 "},
                                         {-32768, "-32768 "},
                                         {-2147483647 - 1, "-2147483648 "}}) {
    Screen screen;
    screen.printNumber(c.number);
    // Compares one cell beyond the number's own trailing blank, so a stray character after it
    // shows. The cursor check below holds that printNumber also ends the line.
    EXPECT_EQ(screen.rowText(1).substr(0, c.shown.size() + 1), c.shown + " ") << c.number;
    EXPECT_EQ(screen.cursor(), (CursorPosition{2, 1}));
  }

  Screen screen;
  screen.printText("Turns:");
  screen.printNumber(3);
  screen.locate(3, 77);
  screen.printNumber(-123);  // five cells do not fit into four
  EXPECT_TRUE(showsRows(screen, 1, {"Turns: 3", "", "", "-123"}));
  EXPECT_EQ(screen.rowText(1).substr(0, 9), "Turns: 3 ");
}

TEST(ScreenTest, NewLineAtTheBottomScrollsRowsOneToTwentyFourOnly) {
  Screen screen;
  numberRows(screen);
  screen.locate(25, 1);
  screen.printText("status");
  // A colour change just before the scroll tells the new blank row, 1 * 16 + 2 = 0x12, from the
  // moved rows, which keep their 07.
  screen.setColour(2, 1);

  screen.locate(24, 10);
  screen.newLine();
  EXPECT_EQ(screen.cursor(), (CursorPosition{24, 1}));
  EXPECT_TRUE(showsRows(screen, 1, {"row 2"}));
  EXPECT_TRUE(showsRows(screen, 23, {"row 24", "", "status"}));
  EXPECT_EQ(attributeRuns(screen, 24), "12x80");
  EXPECT_EQ(attributeRuns(screen, 23), "07x80");

  // From the last row too the area scrolls and the cursor lands on row 24.
  screen.locate(25, 7);
  screen.newLine();
  EXPECT_EQ(screen.cursor(), (CursorPosition{24, 1}));
  EXPECT_TRUE(showsRows(screen, 22, {"row 24", "", "", "status"}));

  // Text running off the bottom row scrolls one row per wrap.
  screen.locate(24, 1);
  // The first 80 letters fill row 24 and leave a wrap pending; the 81st scrolls them to row 23,
  // and the last five stand on row 24.
  screen.printText(std::string(85, 'w'));
  EXPECT_TRUE(showsRows(screen, 23, {std::string(80, 'w'), "wwwww", "status"}));
}

TEST(ScreenTest, ControlBytesActInsteadOfShowingGlyphs) {
  struct Case {
    const char* name;
    CursorPosition from;
    std::string text;
    CursorPosition to;
  };
  // Tab stops are 1, 9, 17 and so on. From column 75 the next would be 81, so the cursor stops at
  // 80. Up leaves the last row, but down does not enter it.
  for (const Case& c : std::vector<Case>{
           {"tab from 1", {3, 1}, "\t", {3, 9}},
           {"tab from 4", {3, 4}, "\t", {3, 9}},
           {"tab from 9", {3, 9}, "\t", {3, 17}},
           {"tab at the row's end", {3, 75}, "\t", {3, 80}},
           {"line feed", {3, 5}, "\n", {4, 1}},
           {"carriage return", {3, 5}, "\r", {4, 1}},
           {"home", {10, 40}, "\x0b", {1, 1}},
           {"right", {3, 5}, "\x1c", {3, 6}},
           {"right at the edge", {3, 80}, "\x1c", {3, 80}},
           {"left", {3, 5}, "\x1d", {3, 4}},
           {"left at the edge", {3, 1}, "\x1d", {3, 1}},
           {"up", {3, 5}, "\x1e", {2, 5}},
           {"up at the top", {1, 5}, "\x1e", {1, 5}},
           {"up from the last row", {25, 5}, "\x1e", {24, 5}},
           {"down", {3, 5}, "\x1f", {4, 5}},
           {"down at the area's bottom", {24, 5}, "\x1f", {24, 5}},
           {"bell", {3, 5}, "\a", {3, 5}},
       }) {
    Screen screen;
    screen.locate(c.from.row, c.from.column);
    screen.printText(c.text);
    EXPECT_EQ(screen.cursor(), c.to) << c.name;
    // The starting cell must still be blank: a byte that acts must not store its glyph as well.
    EXPECT_EQ(screen.cell(c.from.row, c.from.column).byte, ' ') << c.name;
  }

  Screen screen;
  screen.setColour(0, 7);
  // A tab, a bell, up at the top (no move), left over the b, a glyph byte.
  screen.printText(
      "a\tb\a\x1e\x1d"
      "c\x01");
  // The tab goes from column 2 to 9, b fills column 9, left returns there and c replaces it, then
  // the glyph fills column 10. All ten cells are 70, so the tab's blanks take the colour too. The
  // literal is split before the c because it would otherwise count as a hex digit of the escape.
  EXPECT_EQ(screen.rowText(1).substr(0, 11), "a       c\x01 ");
  EXPECT_EQ(attributeRuns(screen, 1), "70x10 07x70");
  EXPECT_EQ(screen.takeBells(), 1);
  // Taking the bells resets their count.
  EXPECT_EQ(screen.takeBells(), 0);
  screen.locate(2, 1);
  screen.printText("\x01\x1b\x7f");
  EXPECT_EQ(screen.rowText(2).substr(0, 3), "\x01\x1b\x7f");

  // A form feed clears the whole screen in the current colour, as clearScreen does.
  screen.printText("\x0c");
  EXPECT_TRUE(showsScreen(screen, {}));
  EXPECT_EQ(attributeRuns(screen, 25), "70x80");
}

TEST(ScreenTest, AStartOnTheLastRowMovesUpAndScrollsOnceAtTheFirstOperation) {
  Screen screen({25, 12});
  // The cursor already reports row 24, but the scroll waits for the first operation. putCell does
  // not count as one, so C can be placed and then seen to move up to row 23 once, while D stays on
  // row 25.
  EXPECT_EQ(screen.cursor(), (CursorPosition{24, 12}));
  // What the terminal showed before the start (placed without an operation).
  screen.putCell({24, 1}, 'C');
  screen.putCell({25, 1}, 'D');
  screen.printText("x");
  screen.printText("y");
  EXPECT_TRUE(showsRows(screen, 23, {"C", std::string(11, ' ') + "xy", "D"}));

  Screen other({25, 1});
  other.putCell({24, 1}, 'C');
  // A locate counts as the first operation too, even though it takes the cursor elsewhere.
  other.locate(3, 3);
  EXPECT_TRUE(showsRows(other, 23, {"C", ""}));

  Screen elsewhere({10, 5});
  elsewhere.putCell({10, 1}, 'C');
  elsewhere.printText("x");
  EXPECT_TRUE(showsRows(elsewhere, 10, {"C   x"}));
}

TEST(ScreenTest, ConsoleWriteActsOnReturnFeedAndBellAndKeepsTheCellsColours) {
  Screen screen;
  screen.setColour(14, 1);
  screen.printText("abcdef");
  screen.setColour(7, 0);
  screen.locate(1, 3);
  // X and Y replace c and d, the bell is counted, and Z replaces e. The line feed keeps column 6,
  // so q lands at row 2, column 6; the return goes to column 1 for r. Row 1 stays 1E although the
  // current colour is 07.
  screen.consoleWrite("XY\aZ\nq\rr");
  EXPECT_TRUE(showsRows(screen, 1, {"abXYZf", "r    q"}));
  EXPECT_EQ(attributeRuns(screen, 1), "1Ex6 07x74");
  EXPECT_EQ(screen.cursor(), (CursorPosition{2, 2}));
  EXPECT_EQ(screen.takeBells(), 1);

  // A long message wraps like printing; a line feed on row 24 scrolls.
  screen.locate(24, 1);
  // The 81st m wraps and scrolls once, the line feed scrolls again, so the full row ends on row 22
  // and the single m on row 23.
  screen.consoleWrite(std::string(81, 'm') + "\r\n");
  EXPECT_TRUE(showsRows(screen, 22, {std::string(80, 'm'), "m", ""}));
  EXPECT_EQ(screen.cursor(), (CursorPosition{24, 1}));
}

TEST(ScreenTest, TranscriptHoldsPrintedBytesAndALineEndForEveryNewLine) {
  Screen screen;
  screen.setColour(14, 1);
  screen.clearScreen();
  screen.locate(5, 75);
  screen.printText("Name?");
  screen.printText(" ok");                 // does not fit: a line end first
  screen.printLine("\ttab");               // a tab as its blanks
  screen.printText(std::string(85, 'w'));  // wrapping adds no line end
  screen.printNumber(-7);
  screen.printText("\a\x0b\x1c");
  screen.consoleWrite("\r\nmsg\a\r\n");
  // Clearing, locate, bells and cursor bytes leave no trace. The tab starts in column 4, after "
  // ok", and so adds five blanks up to column 9. Taking the transcript empties it.
  EXPECT_EQ(screen.takeTranscript(),
            "Name?\r\n ok     tab\r\n" + std::string(85, 'w') + "-7 \r\n\r\nmsg\r\n");
  EXPECT_EQ(screen.takeTranscript(), "");
}

// The text modes other than the usual one; each rule that names the last row or column
// is checked on all of them.
const std::vector<ScreenGeometry> kEveryTextMode{kUsualGeometry, {43, 80}, {50, 80}, {25, 40}};

// Labels failures inside the loops over modes, columns first, as in 80x25.
std::string nameOf(ScreenGeometry geometry) {
  return std::to_string(geometry.columns) + "x" + std::to_string(geometry.rows);
}

TEST(ScreenGeometryTest, ATerminalGetsTheLargestTextModeItHolds) {
  struct Case {
    int rows, columns;
    ScreenGeometry mode;
  };
  // 80 columns or more give an 80-column mode, fewer give 40. The rows are the largest of 25, 43
  // and 50 that fit, and 25 when none does: 49 rows give 43.
  for (const Case& c : std::vector<Case>{{25, 80, {25, 80}},
                                         {24, 80, {25, 80}},  // shows the rows around the cursor
                                         {42, 120, {25, 80}},
                                         {43, 80, {43, 80}},
                                         {49, 80, {43, 80}},
                                         {50, 80, {50, 80}},
                                         {60, 200, {50, 80}},
                                         {25, 79, {25, 40}},
                                         {25, 40, {25, 40}},
                                         {20, 30, {25, 40}},
                                         {50, 60, {50, 40}}}) {
    EXPECT_EQ(textModeFor(c.rows, c.columns), c.mode) << c.columns << "x" << c.rows;
  }
}

TEST(ScreenGeometryTest, LocateClearAndTheStartReachEveryCellAndNoMore) {
  for (const ScreenGeometry mode : kEveryTextMode) {
    const int last = mode.rows;
    const int columns = mode.columns;
    Screen screen(mode, {1, 1});
    for (const auto& [row, column] :
         std::vector<std::pair<int, int>>{{0, 1}, {last + 1, 1}, {1, 0}, {1, columns + 1}}) {
      try {
        screen.locate(row, column);
        ADD_FAILURE() << nameOf(mode) << ": locate(" << row << ", " << column << ") accepted";
      } catch (const RuntimeFailure& failure) {
        EXPECT_EQ(failure.number(), 5) << nameOf(mode);
      }
    }
    screen.locate(last, columns);
    EXPECT_EQ(screen.cursor(), (CursorPosition{last, columns})) << nameOf(mode);

    screen.setColour(15, 4);
    screen.clearScreen();
    EXPECT_EQ(attributeRuns(screen, last), "4Fx" + std::to_string(columns)) << nameOf(mode);

    // A terminal cursor beyond the screen is taken to its nearest cell; the last row
    // starts one row up.
    EXPECT_EQ(Screen(mode, {7, 12}).cursor(), (CursorPosition{7, 12})) << nameOf(mode);
    EXPECT_EQ(Screen(mode, {last, 3}).cursor(), (CursorPosition{last - 1, 3})) << nameOf(mode);
    // Clamping comes first, then the step up. In 25 rows by 80 columns, {34, 120} becomes {25, 80}
    // and then {24, 80}.
    EXPECT_EQ(Screen(mode, {last + 9, columns + 40}).cursor(), (CursorPosition{last - 1, columns}))
        << nameOf(mode);
    EXPECT_EQ(Screen(mode, {0, 0}).cursor(), (CursorPosition{1, 1})) << nameOf(mode);
  }
}

TEST(ScreenGeometryTest, TheAreaAboveTheLastRowScrollsAndTheLastRowStays) {
  for (const ScreenGeometry mode : kEveryTextMode) {
    const int last = mode.rows;
    const int scrolling = mode.scrollingRows();
    Screen screen(mode, {1, 1});
    numberRows(screen);
    screen.locate(last, 1);
    screen.printText("status");

    screen.locate(scrolling, 10);
    screen.newLine();
    EXPECT_EQ(screen.cursor(), (CursorPosition{scrolling, 1})) << nameOf(mode);
    EXPECT_TRUE(showsRows(screen, 1, {"row 2"})) << nameOf(mode);
    EXPECT_TRUE(
        showsRows(screen, scrolling - 1, {"row " + std::to_string(scrolling), "", "status"}))
        << nameOf(mode);

    screen.locate(last, 7);  // from the last row too
    screen.newLine();
    screen.printText("\x1f\x1f");  // down stops at the area's last row
    EXPECT_EQ(screen.cursor(), (CursorPosition{scrolling, 1})) << nameOf(mode);
    EXPECT_TRUE(showsRows(screen, 1, {"row 3"})) << nameOf(mode);
    EXPECT_TRUE(showsRows(screen, last, {"status"})) << nameOf(mode);
    // One scroll for each newLine; numbering the rows and the two down bytes add none.
    EXPECT_EQ(screen.takeRowMoves().scrolls, 2) << nameOf(mode);

    // The start on the last row makes room above it once, at the first operation.
    Screen started(mode, {last, 1});
    started.putCell({scrolling, 1}, 'S');
    started.printText("x");
    EXPECT_TRUE(showsRows(started, scrolling - 1, {"S", "x", ""})) << nameOf(mode);
  }
}

TEST(ScreenGeometryTest, TextWrapsAndItemsFitAtTheLastColumn) {
  for (const ScreenGeometry mode : kEveryTextMode) {
    const int columns = mode.columns;
    Screen screen(mode, {1, 1});
    const std::string row(static_cast<std::size_t>(columns), 'x');
    screen.printText(row);
    EXPECT_EQ(screen.cursor(), (CursorPosition{1, columns})) << nameOf(mode);
    EXPECT_TRUE(screen.wrapPending()) << nameOf(mode);
    screen.newLine();
    // Longer than a row, but it starts in column 1, so it is split there instead of moved.
    screen.printText(row + "yy");
    EXPECT_TRUE(showsRows(screen, 1, {row, row, "yy"})) << nameOf(mode);

    // The rest of the row takes an item exactly as long; one longer starts the next row.
    screen.locate(5, columns - 9);
    screen.printText(std::string(10, 'a'));
    screen.locate(6, columns - 9);
    // Ten cells are left for eleven letters, so row 6 stays empty and they start row 7.
    screen.printText(std::string(11, 'b'));
    EXPECT_TRUE(
        showsRows(screen, 5,
                  {std::string(static_cast<std::size_t>(columns) - 10, ' ') + std::string(10, 'a'),
                   "", std::string(11, 'b')}))
        << nameOf(mode);

    // The tab stop past the last column leaves a wrap pending, as printing there does.
    screen.locate(10, columns - 5);
    screen.printText("\t");
    EXPECT_EQ(screen.cursor(), (CursorPosition{10, columns})) << nameOf(mode);
    EXPECT_TRUE(screen.wrapPending()) << nameOf(mode);

    // The console service wraps the same way; a line feed in a pending wrap keeps the
    // last column.
    screen.locate(12, 1);
    // The line feed drops the pending wrap and moves down one row only, to 13. Unlike newLine it
    // does not return to column 1.
    screen.consoleWrite(row + "\n");
    EXPECT_EQ(screen.cursor(), (CursorPosition{13, columns})) << nameOf(mode);
  }
}

}  // namespace
}  // namespace kelpo
