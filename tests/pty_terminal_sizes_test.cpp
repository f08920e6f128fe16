// The configurator on terminals unlike the PC's screen, judged by libvterm: larger and
// in other colours, smaller, and started below a shell's text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/failure.h"
#include "console/screen.h"
#include "support/program_run.h"
#include "support/pty_session.h"
#include "support/storage_fixtures.h"

namespace kelpo {
namespace {

using testing_support::ProgramRun;
using testing_support::PromptRecorder;
using testing_support::PtyOptions;
using testing_support::PtySession;
using testing_support::TempDirectory;
using testing_support::VtermModel;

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
  // Each redo's own prompt awaited: the last one's looks the same as the one before.
  const auto atPrompt = [&](const std::string& typed) {
    return run.waitUntil([&] {
      return run.screen().rowText(run.screen().cursorRow()).starts_with("? " + typed) &&
             run.screen().cursorColumn() == 2 + static_cast<int>(typed.size());
    });
  };
  for (int redo = 1; redo <= 4; ++redo) {
    run.send("x");
    if (redo > 1) {
      ASSERT_TRUE(atPrompt("x")) << "redo " << redo;
    }
    run.send("\r");
    ASSERT_TRUE(atPrompt("")) << "redo " << redo;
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

std::string nameOf(ScreenGeometry mode) {
  return std::to_string(mode.columns) + "x" + std::to_string(mode.rows);
}

// The terminal shows the screen's text on every cell the screen has, and the cursor
// where the screen has it unless told otherwise. The screens' texts are ASCII: a row's
// bytes are its UTF-8.
::testing::AssertionResult showsText(const VtermModel& vt, const Screen& screen,
                                     bool andCursor = true) {
  const ScreenGeometry mode = screen.geometry();
  for (int row = 1; row <= mode.rows; ++row) {
    const std::string shown = vt.rowText(row - 1, 0, mode.columns);
    if (shown != screen.rowText(row)) {
      return ::testing::AssertionFailure()
             << "row " << row << ": \"" << shown << "\", wanted \"" << screen.rowText(row) << "\"";
    }
  }
  const CursorPosition at = screen.cursor();
  if (andCursor && (vt.cursorRow() != at.row - 1 || vt.cursorColumn() != at.column - 1)) {
    return ::testing::AssertionFailure()
           << "cursor at " << vt.cursorRow() + 1 << "," << vt.cursorColumn() + 1 << ", wanted "
           << at.row << "," << at.column;
  }
  return ::testing::AssertionSuccess();
}

// A terminal of a PC text mode's size gets that mode: it shows what the screen of that
// mode shows, line by line through ten "Redo from start" answers at the menu, an
// editor, the confirmation and the end. In 50 rows the ten answers leave the menu's
// title in view; in 40 columns the menu's lines wrap at column 40 and the prompt is in
// view whole.
TEST(TerminalSizesTest, ATerminalOfAPcTextModeShowsTheScreenOfThatMode) {
  const std::vector<std::string> lines{"x", "x", "x", "x",      "x", "x", "x", "x",
                                       "x", "x", "1", "Tamsel", "0", "Y", "N"};
  for (const ScreenGeometry mode : {ScreenGeometry{50, 80}, ScreenGeometry{25, 40}}) {
    SCOPED_TRACE(nameOf(mode));
    TempDirectory headless;
    PromptRecorder script;
    for (const std::string& line : lines) script.typeLine(line);
    const ProgramRun meant = testing_support::runKelpocfg(headless.path(), script, mode);
    ASSERT_EQ(meant.prompts.size(), lines.size());

    TempDirectory game;
    PtySession run(configurator(game, mode.rows, mode.columns));
    for (std::size_t line = 0; line < lines.size(); ++line) {
      const Screen& prompt = meant.prompts[line];
      ASSERT_TRUE(run.waitUntil([&] { return showsText(run.screen(), prompt); }))
          << "line " << line << showsText(run.screen(), prompt).message();
      const VtermModel& vt = run.screen();
      if (mode.rows == 50 && line == 10) {
        EXPECT_EQ(vt.rowText(0).find("Kelpo"), 27u) << "the title after ten answers";
      }
      if (mode.columns == 40 && line == 0) {
        // The menu is longer than the screen in 40 columns: it has scrolled by a row.
        EXPECT_EQ(vt.rowText(3), "    If you need help with any option... ");
        EXPECT_EQ(vt.rowText(4), "press it's number and you will          ");
        // "0-8" does not fit after "[": it starts the next row, the cursor after "? ".
        const int row = vt.cursorRow();
        EXPECT_EQ(vt.rowText(row - 1), " Which Option would you like to edit [  ");
        EXPECT_EQ(vt.rowText(row, 0, vt.cursorColumn()), "0-8]? ");
      }
      run.send(lines[line] + "\r");
    }
    EXPECT_EQ(run.waitForExit(), 0);
    EXPECT_TRUE(showsText(run.screen(), meant.end));
  }
}

// A failure report in the mode's rows and columns: it wraps at the mode's last column
// and the pause follows it, as the screen of that mode has them.
TEST(TerminalSizesTest, AFailureReportWrapsInTheModesColumns) {
  for (const ScreenGeometry mode : {ScreenGeometry{50, 80}, ScreenGeometry{25, 40}}) {
    SCOPED_TRACE(nameOf(mode));
    const std::string settings = "Tamsel\r\nQuorvane\r\n32768\r\n30\r\n0\r\nY\r\nNONE\r\n100\r\n";
    TempDirectory headless;
    headless.write("KELPO.CFG", settings);
    PromptRecorder script;
    script.type("k");
    const ProgramRun meant = testing_support::runKelpocfg(headless.path(), script, mode);
    ASSERT_EQ(meant.status, 1);

    TempDirectory game;
    game.write("KELPO.CFG", settings);
    PtySession run(configurator(game, mode.rows, mode.columns));
    // At the pause: the report and the pause's text, the cursor after them.
    ASSERT_TRUE(run.waitUntil([&] { return showsText(run.screen(), meant.end, false); }))
        << showsText(run.screen(), meant.end, false).message();
    EXPECT_TRUE(run.pressKeysUntilExit());
    EXPECT_EQ(run.waitForExit(), 1);
  }
}

// The text mode is the start's for the whole run: a 40x25 window made 100x30 later
// shows the same 40-column screen, the rest in the terminal's own colours, and one made
// 80x50 later still scrolls at row 24.
TEST(TerminalSizesTest, AWindowResizedLaterKeepsTheTextModeOfTheStart) {
  const std::vector<std::string> lines{"x", "x", "0", "Y", "N"};
  TempDirectory headless;
  PromptRecorder script;
  for (const std::string& line : lines) script.typeLine(line);
  const ProgramRun meant = testing_support::runKelpocfg(headless.path(), script, {25, 40});
  ASSERT_EQ(meant.prompts.size(), lines.size());

  TempDirectory game;
  PtySession run(configurator(game, 25, 40));
  ASSERT_TRUE(run.waitUntil([&] { return showsText(run.screen(), meant.prompts[0]); }));
  // The first cell beyond the 40x25 screen that is not blank in the terminal's colours.
  const auto shownBeyond = [&]() -> std::string {
    for (int row = 0; row < 30; ++row) {
      for (int column = row < 25 ? 40 : 0; column < 100; ++column) {
        const testing_support::ShownCell cell = run.screen().cell(row, column);
        if (cell.background != -1 || (cell.character != 0 && cell.character != U' '))
          return std::to_string(row) + "," + std::to_string(column);
      }
    }
    return "";
  };
  run.resize(30, 100);
  // The terminal's picture before the repaint that the resize brings may already pass.
  ASSERT_TRUE(run.waitUntil([&] {
    return showsText(run.screen(), meant.prompts[0]) && shownBeyond().empty();
  })) << showsText(run.screen(), meant.prompts[0]).message()
      << shownBeyond();
  run.settle();
  EXPECT_TRUE(showsText(run.screen(), meant.prompts[0]));
  EXPECT_EQ(shownBeyond(), "");
  run.resize(50, 80);
  for (std::size_t line = 0; line < lines.size(); ++line) {
    ASSERT_TRUE(run.waitUntil([&] { return showsText(run.screen(), meant.prompts[line]); }))
        << "line " << line << showsText(run.screen(), meant.prompts[line]).message();
    run.send(lines[line] + "\r");
  }
  EXPECT_EQ(run.waitForExit(), 0);
}

// A terminal narrower than 40 columns shows the columns around the cursor: typing past
// its right edge moves the view right, and the next screen starts at the left again.
TEST(TerminalSizesTest, ANarrowerTerminalShowsTheColumnsAroundTheCursor) {
  TempDirectory game;
  PtySession run(configurator(game, 25, 30));
  ASSERT_TRUE(run.waitUntil([&] { return run.screen().rowText(23).starts_with("0-8]? "); }));
  const std::string typed = "1234567890123456789012345678";
  run.send(typed);
  // The prompt row of the 40-column screen, from column 11: the view moved by half its
  // width when the cursor passed column 30.
  const std::string row = "0-8]? " + typed + "      ";
  ASSERT_TRUE(run.waitForText(23, row.substr(10, 30)));
  EXPECT_EQ(run.screen().cursorColumn(), 6 + 28 - 10);
  run.send(
      "\x15"
      "1\r");  // Ctrl-U, then the sysop's name screen
  ASSERT_TRUE(run.waitForText(2, " What is the Sysop's First"));
  run.send("\x03");
  EXPECT_TRUE(run.pressKeysUntilExit());
  EXPECT_EQ(run.waitForExit(), kExitBreak);
}

}  // namespace
}  // namespace kelpo
