/*
 * Runs a Console on scripted keys and checks what it leaves behind: rows, cursor, colours,
 * transcript and what the terminal was last shown. Keys are queued before the input call that
 * reads them, and a refused answer makes the same call go on to the next queued line. Rows build
 * up over a test, so an expected picture also holds what earlier calls printed. The later tests
 * cover Ctrl+Break, which ends a call with an exception, and a start position that is asked for
 * late.
 */
#include "console/console.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "console/failure.h"
#include "support/screen_picture.h"
#include "support/scripted_terminal.h"

namespace kelpo {
namespace {

using testing_support::ScriptedTerminal;
using testing_support::showsRows;
using testing_support::showsScreen;

// The order of the members matters: the console is built on the terminal and screen refers into
// the console, so each must be declared after the one it uses.
class ConsoleTest : public ::testing::Test {
 protected:
  ScriptedTerminal terminal;
  Console console{terminal, {1, 1}};
  Screen& screen = console.screen();

  // Everything written so far, shown or not.
  std::string transcript() { return terminal.transcript() + screen.takeTranscript(); }
};

// Enter moves to row 2 and the message begins with a line end of its own, which leaves row 2
// blank. With kQuestionStay the cursor is still on row 1, so that same line end leads straight to
// row 2. The integers are 16 bits wide: 32768 and -32769 lie one past either end and add an
// Overflow row before the redo. After "Turns? 5", eight characters, a staying cursor is in column
// 9.
TEST_F(ConsoleTest, RedoCycleRowsInEachStyle) {
  struct Case {
    const char* name;
    PromptStyle style;
    std::string bad;
    std::vector<std::string> rows;
    CursorPosition after;
  };
  const std::vector<Case> cases{
      {"question, no number",
       PromptStyle::kQuestion,
       "abc",
       {"Turns? abc", "", "Redo from start", "Turns? 5"},
       {5, 1}},
      {"plain, no number",
       PromptStyle::kPlain,
       "abc",
       {"Turnsabc", "", "Redo from start", "Turns5"},
       {5, 1}},
      {"question, overflow",
       PromptStyle::kQuestion,
       "32768",
       {"Turns? 32768", "", "Overflow", "Redo from start", "Turns? 5"},
       {6, 1}},
      {"plain, type mismatch",
       PromptStyle::kPlain,
       "1.5%",
       {"Turns1.5%", "", "Type mismatch", "Redo from start", "Turns5"},
       {6, 1}},
      // Without the line end after Enter there is no blank row.
      {"stay, no number",
       PromptStyle::kQuestionStay,
       "abc",
       {"Turns? abc", "Redo from start", "Turns? 5"},
       {3, 9}},
      {"stay, overflow",
       PromptStyle::kQuestionStay,
       "-32769",
       {"Turns? -32769", "Overflow", "Redo from start", "Turns? 5"},
       {4, 9}},
  };
  for (const Case& c : cases) {
    ScriptedTerminal keys;
    // A new console for each case, because the rows and the cursor are counted from the top of an
    // empty screen.
    Console asking(keys, {1, 1});
    keys.typeLine(c.bad).typeLine("5");
    EXPECT_EQ(asking.inputInteger("Turns", c.style), 5) << c.name;
    EXPECT_TRUE(showsScreen(asking.screen(), c.rows)) << c.name;
    EXPECT_EQ(asking.screen().cursor(), c.after) << c.name;
  }
}

// Seven lines answer five calls, since two are refused. The unquoted comma makes two values where
// one is wanted, and 1E39 is beyond single precision, which ends near 3.4E38. Blanks around an
// answer are dropped from the value but stay on the screen, and an empty line is a valid empty
// text.
TEST_F(ConsoleTest, TypedLinesConvertToTheValueAskedFor) {
  terminal.typeLine("Smith, John").typeLine("\"Smith, John\"");
  terminal.typeLine("  Smith  ").typeLine("");
  terminal.typeLine("2.5E1").typeLine("1E39").typeLine("-0.5");
  EXPECT_EQ(console.inputText("Name", PromptStyle::kQuestion), "Smith, John");
  EXPECT_EQ(console.inputText("Name", PromptStyle::kQuestion), "Smith");
  EXPECT_EQ(console.inputText("Name", PromptStyle::kQuestion), "");
  EXPECT_EQ(console.inputReal("", PromptStyle::kQuestion), 25.0f);
  EXPECT_EQ(console.inputReal("", PromptStyle::kQuestion), -0.5f);
  EXPECT_TRUE(showsScreen(
      screen, {"Name? Smith, John", "", "Redo from start", "Name? \"Smith, John\"", "Name?   Smith",
               "Name?", "? 2.5E1", "? 1E39", "", "Overflow", "Redo from start", "? -0.5"}));
  EXPECT_EQ(terminal.stepsLeft(), 0u);
}

// The 100 characters fill row 1 and 20 columns of row 2. Although Home put the cursor back at the
// start, "next" must land on row 3 and overwrite nothing.
TEST_F(ConsoleTest, EnterEndsTheLineAfterAllOfTheTextWhereverTheCursorIs) {
  const std::string longText(100, 'a');
  terminal.type(longText).press(Key::kHome).enter();
  terminal.type(std::string(80, 'b')).press(Key::kLeft).enter();
  EXPECT_EQ(console.inputText("", PromptStyle::kPlain), longText);
  console.printLine("next");
  // A line of exactly 80 characters leaves no empty row after it.
  EXPECT_EQ(console.inputText("", PromptStyle::kPlain), std::string(80, 'b'));
  console.printText("last");
  EXPECT_TRUE(showsScreen(
      screen, {std::string(80, 'a'), std::string(20, 'a'), "next", std::string(80, 'b'), "last"}));
}

// The second prompt and answer, "x? abc", end at column 6 with the cursor in column 7. Two steps
// left put it on the b in column 5, so Z replaces the b, while the value returned is still the
// whole line.
TEST_F(ConsoleTest, QuestionStayLeavesTheCursorWhereEnterWasPressed) {
  terminal.typeLine("Kelpo BBS");
  terminal.type("abc").press(Key::kLeft).press(Key::kLeft).enter();
  console.printText("BBS is");
  EXPECT_EQ(console.inputText("", PromptStyle::kQuestionStay), "Kelpo BBS");
  console.printText("!");
  console.locate(3, 1);
  EXPECT_EQ(console.inputText("x", PromptStyle::kQuestionStay), "abc");
  console.printText("Z");
  EXPECT_TRUE(showsScreen(screen, {"BBS is? Kelpo BBS!", "", "x? aZc"}));
}

// Four keys, a, b, Insert and Enter, give four shows. The last one comes before Enter is read, so
// it has the insert mode's block cursor and no line end yet: "First? ab" is nine characters and
// the cursor is in column 10.
TEST_F(ConsoleTest, TheTerminalIsShownBeforeEveryKeyWithTheModesCursor) {
  terminal.type("ab").press(Key::kInsert).enter();
  terminal.typeLine("c");
  console.inputText("First", PromptStyle::kQuestion);
  EXPECT_EQ(terminal.shows(), 4);
  EXPECT_EQ(terminal.cursorStyle(), CursorStyle::kBlock);
  EXPECT_TRUE(showsScreen(terminal.shown(), {"First? ab"}));
  EXPECT_EQ(terminal.shown().cursor(), (CursorPosition{1, 10}));

  // Every input starts in overwrite mode again.
  console.inputText("Second", PromptStyle::kQuestion);
  // The keys c and Enter add two shows to the four before.
  EXPECT_EQ(terminal.shows(), 6);
  EXPECT_EQ(terminal.cursorStyle(), CursorStyle::kUnderline);
}

// The refused answer and its messages are kept as well. No line end follows Bob, because
// kQuestionStay writes none.
TEST_F(ConsoleTest, TheTranscriptHoldsPromptsAnswersAndMessages) {
  terminal.typeLine("x").typeLine("7").typeLine("Bob");
  console.printLine("Menu");
  console.inputInteger("Choice", PromptStyle::kQuestion);
  console.inputText("Name: ", PromptStyle::kQuestionStay);
  EXPECT_EQ(transcript(), "Menu\r\nChoice? x\r\n\r\nRedo from start\r\nChoice? 7\r\nName: ? Bob");
}

// The break is pending before the call, so the operation must throw before it changes anything.
// The cursor and attribute are checked besides the rows because locate and setColour leave no text
// that would give them away.
TEST_F(ConsoleTest, CtrlBreakIsLookedForBeforeEveryStep) {
  using Operation = std::function<void(Console&)>;
  const std::vector<std::pair<const char*, Operation>> operations{
      {"clearScreen", [](Console& c) { c.clearScreen(); }},
      {"setColour", [](Console& c) { c.setColour(14, 1); }},
      {"locate", [](Console& c) { c.locate(5, 5); }},
      {"printText", [](Console& c) { c.printText("x"); }},
      {"printLine", [](Console& c) { c.printLine("x"); }},
      {"printNumber", [](Console& c) { c.printNumber(1); }},
      {"newLine", [](Console& c) { c.newLine(); }},
      {"inputText", [](Console& c) { c.inputText("Name", PromptStyle::kQuestion); }},
  };
  for (const auto& [name, operation] : operations) {
    ScriptedTerminal keys;
    Console broken(keys, {1, 1});
    keys.pressCtrlBreak().typeLine("never read");
    EXPECT_THROW(operation(broken), Break) << name;
    EXPECT_TRUE(showsScreen(broken.screen(), {})) << name;
    EXPECT_EQ(broken.screen().cursor(), (CursorPosition{1, 1})) << name;
    EXPECT_EQ(broken.screen().attribute(), 0x07) << name;
  }
}

// Home had moved the cursor back to the start of the answer. The break must still leave it after
// the text, in column 10 behind "Name? abc" and in column 5 behind "abcd", so that later output
// does not overwrite what was typed.
TEST_F(ConsoleTest, ABreakWhileTypingEndsTheInputAfterTheText) {
  // Ctrl+Break between two keys, and Ctrl-C typed into the line.
  terminal.type("abc").press(Key::kHome).pressCtrlBreak();
  EXPECT_THROW(console.inputText("Name", PromptStyle::kQuestion), Break);
  EXPECT_TRUE(showsScreen(screen, {"Name? abc"}));
  EXPECT_EQ(screen.cursor(), (CursorPosition{1, 10}));

  console.locate(3, 1);
  terminal.type("abcd").press(Key::kHome).press(Key::kBreak);
  EXPECT_THROW(console.inputInteger("", PromptStyle::kPlain), Break);
  EXPECT_EQ(screen.cursor(), (CursorPosition{3, 5}));
}

// Where the terminal's cursor started is asked for only when output before the first
// clear is wanted: then everything done so far is done again from there, failures too.
TEST(ConsoleStartTest, TheStartIsAskedForOnlyWhenOutputBeforeTheFirstClearIsWanted) {
  int asked = 0;
  const StartCursor start = [&asked] {
    ++asked;
    return CursorPosition{24, 70};
  };
  ScriptedTerminal terminal;
  // Clearing makes the start irrelevant, so reading the screen afterwards must not ask for it. The
  // colour set before the clear still has to hold.
  Console cleared(terminal, kUsualGeometry, start);
  cleared.setColour(14, 1);
  cleared.printLine("");
  cleared.clearScreen();
  cleared.printText("menu");
  EXPECT_EQ(cleared.screen().rowText(1).substr(0, 4), "menu");
  EXPECT_EQ(cleared.screen().attribute(), attributeOf(14, 1));
  EXPECT_EQ(asked, 0);

  // The same steps run on both consoles, one told its start and one that has to ask. The refused
  // colour is among them on purpose: its failure reaches the caller here and must not come out
  // again when the steps are repeated.
  const auto before = [](Console& console) {
    console.setColour(14, 1);
    console.printLine("");
    EXPECT_THROW(console.setColour(40, 0), RuntimeFailure);
    console.printText("a report too long for the rest of the row");
  };
  Console deferred(terminal, kUsualGeometry, start);
  before(deferred);
  Console known(terminal, kUsualGeometry, CursorPosition{24, 70});
  before(known);
  // Nothing was cleared, so this look at the screen needs the real start. By now it must have been
  // asked for exactly once.
  Screen& shown = deferred.screen();
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(shown.cursor(), known.screen().cursor());
  EXPECT_EQ(shown.takeRowMoves().scrolls, known.screen().takeRowMoves().scrolls);
  EXPECT_EQ(shown.takeTranscript(), known.screen().takeTranscript());
  // Stops at the first cell that differs, since one shifted row would otherwise report a failure
  // for each of its columns.
  for (int row = 1; row <= kUsualGeometry.rows; ++row) {
    for (int column = 1; column <= kUsualGeometry.columns; ++column)
      ASSERT_EQ(shown.cell(row, column), known.screen().cell(row, column)) << row << "," << column;
  }
  // A second call must give the same screen without asking again, so a reference taken earlier
  // stays good.
  EXPECT_EQ(&deferred.screen(), &shown);
  EXPECT_EQ(asked, 1);
}

}  // namespace
}  // namespace kelpo
