// The configurator on terminals unlike the PC's screen, judged by libvterm: larger and
// in other colours, smaller, and started below a shell's text.
#include <gtest/gtest.h>

#include <string>

#include "support/pty_session.h"
#include "support/storage_fixtures.h"

namespace kelpo {
namespace {

using testing_support::PtyOptions;
using testing_support::PtySession;
using testing_support::TempDirectory;

PtyOptions configurator(const TempDirectory& game, int rows = 25, int columns = 80) {
  PtyOptions options;
  options.argv = {KELPOCFG};
  options.directory = game.path().string();
  options.rows = rows;
  options.columns = columns;
  return options;
}

// The first cell beyond the 80x25 screen not in the terminal's own colours, or "".
std::string outsideNotInOwnColours(const testing_support::VtermModel& vt) {
  for (int row = 0; row < vt.rows(); ++row) {
    for (int column = row < 25 ? 80 : 0; column < vt.columns(); ++column) {
      if (vt.cell(row, column).background != -1)
        return std::to_string(row + 1) + "," + std::to_string(column + 1);
    }
  }
  return "";
}

int cellsInOwnColours(const testing_support::VtermModel& vt) {
  int count = 0;
  for (int row = 0; row < vt.rows(); ++row) {
    for (int column = 0; column < vt.columns(); ++column)
      count += vt.cell(row, column).background == -1;
  }
  return count;
}

// Black on white, 100x30: whatever the screens draw, everything beyond the screen stays
// in the terminal's own colours; the end leaves all of it in them.
TEST(TerminalSizesTest, BeyondTheScreenStaysInTheTerminalsOwnColours) {
  TempDirectory game;
  PtySession run(configurator(game, 30, 100));
  run.screen().useBlackOnWhite();
  ASSERT_TRUE(run.waitForText(17, "Which Option would you like to edit [0-8]? "));
  run.settle();
  EXPECT_EQ(outsideNotInOwnColours(run.screen()), "") << "menu";
  const char* steps[] = {"1\r", "Tamsel\r", "9\r", "0\r", "N\r"};
  for (const char* keys : steps) {
    run.send(keys);
    run.settle();
    EXPECT_EQ(outsideNotInOwnColours(run.screen()), "")
        << "after " << ::testing::PrintToString(keys);
  }
  ASSERT_TRUE(run.waitForText(17, "Which Option would you like to edit [0-8]? "));
  ASSERT_TRUE(run.quitFromTheMenu());
  EXPECT_EQ(run.waitForExit(), 0);
  // The last clear is the terminal's own: no cell is left black for the shell.
  EXPECT_EQ(cellsInOwnColours(run.screen()), 30 * 100);
  EXPECT_EQ(run.screen().cursorRow(), 0);
  EXPECT_EQ(run.screen().cursorColumn(), 0);
}

// Started on the last row below a shell's lines (seq 1 40), with a settings file that
// fails at once: the shell's lines move up with the screen's rows, as on the PC, and
// the report comes below them.
TEST(TerminalSizesTest, StartOnTheLastRowMovesTheShellsLinesUp) {
  TempDirectory game;
  game.write("KELPO.CFG", "Tamsel\r\nQuorvane\r\n32768\r\n30\r\n0\r\nY\r\nNONE\r\n100\r\n");
  PtySession run(configurator(game));
  std::string shell;
  for (int line = 1; line <= 40; ++line) shell += std::to_string(line) + "\r\n";
  run.screen().write(shell);  // rows 1-24 show 17 to 40, the cursor on row 25
  ASSERT_TRUE(run.waitForText(23, "Hit any key to return to system"));
  run.settle();
  // One row for the start on row 25, one for the empty line printed first, three for
  // the report's and the pause's line ends.
  EXPECT_EQ(run.screen().rowText(0, 0, 3), "22 ");
  EXPECT_EQ(run.screen().rowText(18, 0, 3), "40 ");
  EXPECT_EQ(run.screen().rowText(19).find_first_not_of(' '), std::string::npos);
  EXPECT_EQ(run.screen().rowText(21).find("Overflow in line No line number in module KELPOCFG"),
            0u);
  EXPECT_TRUE(run.pressKeysUntilExit());
  EXPECT_EQ(run.waitForExit(), 1);
}

// An 80x20 terminal: "Redo from start" after "Redo from start" takes the prompt below
// row 20; the terminal's rows follow it, and the next screen starts at the top again.
TEST(TerminalSizesTest, ASmallerTerminalAlwaysShowsTheCursorsRow) {
  TempDirectory game;
  PtySession run(configurator(game, 20, 80));
  ASSERT_TRUE(run.waitForText(17, "Which Option would you like to edit [0-8]? "));
  for (int redo = 1; redo <= 4; ++redo) {
    run.send("x\r");
    ASSERT_TRUE(run.waitUntil([&] {
      return run.screen().rowText(run.screen().cursorRow()).starts_with("? ");
    })) << "redo "
        << redo;
  }
  run.settle();
  // The prompt is on the screen's row 24 since the second redo: the terminal's last row.
  EXPECT_EQ(run.screen().cursorRow(), 19);
  EXPECT_EQ(run.screen().cursorColumn(), 2);
  EXPECT_EQ(run.screen().rowText(18).find("Redo from start"), 0u);
  run.send("typed");
  ASSERT_TRUE(run.waitForText(19, "? typed"));
  run.send(
      "\x15"
      "1\r");  // Ctrl-U, then the sysop's name screen: its prompt is on row 3
  ASSERT_TRUE(run.waitForText(2, " What is the Sysop's First and last name : "));
  run.send("\r");
  ASSERT_TRUE(run.waitForText(17, "Which Option would you like to edit [0-8]? "));
  ASSERT_TRUE(run.quitFromTheMenu());
  EXPECT_EQ(run.waitForExit(), 0);
}

}  // namespace
}  // namespace kelpo
