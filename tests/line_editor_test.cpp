#include "console/line_editor.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/screen_picture.h"

namespace kelpo {
namespace {

using testing_support::attributeRuns;
using testing_support::showsRows;

// Keys written as text: plain bytes are typed characters, <Name> is a key.
std::vector<KeyEvent> keys(std::string_view script) {
  static const std::map<std::string, KeyEvent> kNamed{
      {"Enter", {Key::kEnter}},
      {"BS", {Key::kBackspace}},
      {"Del", {Key::kDelete}},
      {"Ins", {Key::kInsert}},
      {"Left", {Key::kLeft}},
      {"Right", {Key::kRight}},
      {"Up", {Key::kUp}},
      {"Down", {Key::kDown}},
      {"Home", {Key::kHome}},
      {"End", {Key::kEnd}},
      {"PgUp", {Key::kPageUp}},
      {"PgDn", {Key::kPageDown}},
      {"CtrlLeft", {Key::kCtrlLeft}},
      {"CtrlRight", {Key::kCtrlRight}},
      {"CtrlEnd", {Key::kCtrlEnd}},
      {"Tab", {Key::kTab}},
      {"Esc", {Key::kEscape}},
      {"F1", {Key::kFunction, 1}},
      {"F12", {Key::kFunction, 12}},
      {"Other", {Key::kOther}},
      {"^A", {Key::kControl, 0x01}},
      {"^E", {Key::kControl, 0x05}},
      {"^R", {Key::kControl, 0x12}},
      {"^U", {Key::kControl, 0x15}},
  };
  std::vector<KeyEvent> events;
  for (std::size_t i = 0; i < script.size(); ++i) {
    if (script[i] == '<') {
      const std::size_t close = script.find('>', i);
      events.push_back(kNamed.at(std::string(script.substr(i + 1, close - i - 1))));
      i = close;
    } else {
      events.push_back({Key::kCharacter, static_cast<std::uint8_t>(script[i])});
    }
  }
  return events;
}

void feedAll(LineEditor& editor, std::string_view script) {
  for (const KeyEvent& key : keys(script)) {
    ASSERT_EQ(editor.feed(key), EditResult::kEditing) << script;
  }
}

TEST(LineEditorTest, KeysEditTheText) {
  struct Case {
    std::string keys;
    std::string text;
    std::size_t cursor;
    bool insert = false;
    int bells = 0;
  };
  const std::string full(255, 'a');
  const std::vector<Case> cases{
      {"abc", "abc", 3},
      // Overwrite at the start of every input; Ins and Ctrl-R toggle insert.
      {"abc<Home>X", "Xbc", 1},
      {"abc<Home><Ins>X", "Xabc", 1, true},
      {"abc<Home><^R>X", "Xabc", 1, true},
      {"abc<Home><Ins><^R>X", "Xbc", 1},
      // Keys that move the cursor end insert mode.
      {"abc<Home><Ins><Right>X", "aXc", 2},
      {"abc<Ins><Left>X", "abX", 3},
      {"abc<Ins><End>X", "abcX", 4},
      {"ab cd<Ins><CtrlLeft>X", "ab Xd", 4},
      // Insert mode survives editing that does not move over the text.
      {"abc<Left><Ins><BS>X", "aXc", 2, true},
      // Right moves, and at the end of the text appends a blank.
      {"abc<Left><Left><Right>", "abc", 2},
      {"ab<Right><Right>c", "ab  c", 5},
      // Backspace: left of the cursor; at the start, under it.
      {"abc<BS>", "ab", 2},
      {"abc<Left><BS>", "ac", 1},
      {"abc<Home><BS>", "bc", 0},
      {"<BS><Del><Left>", "", 0},
      {"abc<Left><Del>", "ab", 2},
      {"abc<Del>", "abc", 3},
      // Erase to the end, erase all.
      {"abcdef<Home><Right><Right><CtrlEnd>", "ab", 2},
      {"abcdef<Left><Left><Left><^E>", "abc", 3},
      {"abc<Left><Esc>", "", 0},
      {"abc<^U>x", "x", 1},
      // Word moves: a word is a run of letters and digits.
      {"one two<CtrlLeft>", "one two", 4},
      {"one two<Left><CtrlLeft>", "one two", 4},
      {"one, two<CtrlLeft><CtrlLeft>", "one, two", 0},
      {"one, two<CtrlLeft><CtrlLeft><CtrlLeft>", "one, two", 0},
      {"a1-b2 c3<Home><CtrlRight>", "a1-b2 c3", 3},
      {"a1-b2 c3<Home><CtrlRight><CtrlRight><CtrlRight>", "a1-b2 c3", 8},
      {"  x<Home><CtrlRight>", "  x", 2},
      // Tab: blanks up to the next multiple of eight characters.
      {"<Tab>", "        ", 8},
      {"abc<Tab>x", "abc     x", 9},
      {"abcdefgh<Tab>", "abcdefgh        ", 16},
      {"abcdefghij<Home><Tab>", "        ij", 8},
      // Function keys are ignored; keys without an action beep.
      {"a<F1><F12>b", "ab", 2},
      {"a<Up><Down><PgUp><PgDn><Other><^A>b", "ab", 2, false, 6},
      // At most 255 characters; what would make the line longer is refused.
      {full + "x", full, 255, false, 1},
      {full + "<Home>x", "x" + full.substr(1), 1},
      {full + "<Home><Ins>x", full, 0, true, 1},
      {full + "<Right>", full, 255, false, 1},
      {full.substr(3) + "<Tab>", full.substr(3) + "   ", 255, false, 1},
  };
  for (const Case& c : cases) {
    Screen screen;
    LineEditor editor(screen);
    feedAll(editor, c.keys);
    EXPECT_EQ(editor.text(), c.text) << c.keys;
    EXPECT_EQ(editor.cursor(), c.cursor) << c.keys;
    EXPECT_EQ(editor.insertMode(), c.insert) << c.keys;
    EXPECT_EQ(screen.takeBells(), c.bells) << c.keys;
  }
}

// Whatever a paste brings past the line's end, and what it holds that code page 437
// lacks, sounds one bell for the whole paste; a second paste has its own, and keys typed
// one by one keep a bell each.
TEST(LineEditorTest, APasteRefusedRingsOneBellForTheWholePaste) {
  const auto pasted = [](std::uint32_t paste, std::string_view script) {
    std::vector<KeyEvent> events = keys(script);
    for (KeyEvent& key : events) key.paste = paste;
    return events;
  };
  Screen screen;
  LineEditor editor(screen);
  for (const KeyEvent& key : pasted(1, "<Other>" + std::string(300, 'a') + "<Other>b")) {
    editor.feed(key);
  }
  EXPECT_EQ(editor.text(), std::string(255, 'a'));
  EXPECT_EQ(screen.takeBells(), 1);
  feedAll(editor, "xy");
  EXPECT_EQ(screen.takeBells(), 2);
  for (const KeyEvent& key : pasted(2, "cd")) editor.feed(key);
  EXPECT_EQ(screen.takeBells(), 1);
  EXPECT_EQ(editor.text(), std::string(255, 'a'));
}

TEST(LineEditorTest, EnterTakesTheLineWhereverTheCursorIs) {
  Screen screen;
  LineEditor editor(screen);
  feedAll(editor, "Smith<Home>");
  EXPECT_EQ(editor.feed({Key::kEnter}), EditResult::kAccepted);
  EXPECT_EQ(editor.text(), "Smith");
  EXPECT_EQ(screen.cursor(), (CursorPosition{1, 1}));
  editor.moveToEnd();
  EXPECT_EQ(screen.cursor(), (CursorPosition{1, 6}));
}

TEST(LineEditorTest, CtrlCMovesToTheEndOfTheTextAndBreaksOff) {
  Screen screen;
  screen.printText("Name? ");
  LineEditor editor(screen);
  feedAll(editor, "abcdef<Home><Right>");
  EXPECT_EQ(editor.feed({Key::kBreak}), EditResult::kBrokenOff);
  EXPECT_EQ(screen.cursor(), (CursorPosition{1, 13}));
}

TEST(LineEditorTest, CursorIsAnUnderlineInOverwriteAndABlockInInsert) {
  Screen screen;
  LineEditor editor(screen);
  EXPECT_EQ(editor.cursorStyle(), CursorStyle::kUnderline);
  feedAll(editor, "<Ins>");
  EXPECT_EQ(editor.cursorStyle(), CursorStyle::kBlock);
  feedAll(editor, "<^R>");
  EXPECT_EQ(editor.cursorStyle(), CursorStyle::kUnderline);
}

TEST(LineEditorTest, EchoesAtTheCursorInTheCurrentColourAndWrapsAtTheEdge) {
  Screen screen;
  screen.locate(3, 70);
  screen.printText("Name? ");
  screen.setColour(14, 1);
  LineEditor editor(screen);
  feedAll(editor, "abcdefghijkl");
  EXPECT_TRUE(showsRows(screen, 3, {std::string(69, ' ') + "Name? abcde", "fghijkl"}));
  EXPECT_EQ(attributeRuns(screen, 3), "07x75 1Ex5");
  EXPECT_EQ(attributeRuns(screen, 4), "1Ex7 07x73");
  EXPECT_EQ(screen.cursor(), (CursorPosition{4, 8}));
  // The screen's transcript is for printed output: the echo is not in it.
  EXPECT_EQ(screen.takeTranscript(), "Name? ");

  // Shorter text leaves no stale characters; inserting shifts the rest on screen.
  feedAll(editor, "<Home><Del><Del><Del><Ins>XY");
  EXPECT_TRUE(showsRows(screen, 3, {std::string(69, ' ') + "Name? XYdef", "ghijkl"}));
  EXPECT_EQ(screen.cursor(), (CursorPosition{3, 78}));
  feedAll(editor, "<Esc>");
  EXPECT_TRUE(showsRows(screen, 3, {std::string(69, ' ') + "Name?", ""}));
  EXPECT_EQ(screen.cursor(), (CursorPosition{3, 76}));
}

TEST(LineEditorTest, ALineThatPassesTheBottomScrollsTheAreaAndMovesUpWithIt) {
  Screen screen;
  screen.locate(25, 1);
  screen.printText("status");
  screen.locate(24, 1);
  screen.printText("? ");
  LineEditor editor(screen);
  feedAll(editor, std::string(78, 'a'));
  // The 78th character fills column 80; the cursor after it needs the next row.
  EXPECT_TRUE(showsRows(screen, 23, {"? " + std::string(78, 'a'), "", "status"}));
  EXPECT_EQ(screen.cursor(), (CursorPosition{24, 1}));
  feedAll(editor, "bc<Home>");
  EXPECT_TRUE(showsRows(screen, 23, {"? " + std::string(78, 'a'), "bc", "status"}));
  EXPECT_EQ(screen.cursor(), (CursorPosition{23, 3}));

  // At the end: the cursor is after column 80 only as a pending wrap.
  Screen exact;
  LineEditor filled(exact);
  feedAll(filled, std::string(80, 'x'));
  filled.moveToEnd();
  EXPECT_EQ(exact.cursor(), (CursorPosition{1, 80}));
  EXPECT_TRUE(exact.wrapPending());
}

TEST(LineEditorTest, ALineStartsWhereThePendingWrapWouldPutTheNextCharacter) {
  Screen screen;
  screen.printText(std::string(80, 'p'));
  LineEditor editor(screen);
  feedAll(editor, "ab");
  EXPECT_TRUE(showsRows(screen, 1, {std::string(80, 'p'), "ab"}));
}

TEST(LineEditorTest, OnTheLastRowTheLineKeepsToTheRestOfTheRow) {
  Screen screen;
  screen.locate(25, 75);
  LineEditor editor(screen);
  feedAll(editor, "abcdefg");
  EXPECT_EQ(editor.text(), "abcde");
  EXPECT_EQ(screen.takeBells(), 2);
  EXPECT_TRUE(showsRows(screen, 24, {"", std::string(74, ' ') + "abcde"}));
  EXPECT_EQ(screen.cursor(), (CursorPosition{25, 80}));
}

// In 40 columns the echo wraps at column 40, the end of a full row is a pending wrap,
// and on the last row the line keeps to the rest of that row.
TEST(LineEditorTest, InFortyColumnsTheLineWrapsAndEndsAtColumnForty) {
  Screen screen({25, 40}, {3, 35});
  LineEditor editor(screen);
  feedAll(editor, "abcdefghij");
  EXPECT_TRUE(showsRows(screen, 3, {std::string(34, ' ') + "abcdef", "ghij"}));
  EXPECT_EQ(screen.cursor(), (CursorPosition{4, 5}));

  Screen exact({25, 40}, {1, 1});
  LineEditor filled(exact);
  feedAll(filled, std::string(40, 'x'));
  filled.moveToEnd();
  EXPECT_EQ(exact.cursor(), (CursorPosition{1, 40}));
  EXPECT_TRUE(exact.wrapPending());

  Screen bottom({25, 40}, {1, 1});
  bottom.locate(25, 36);
  LineEditor last(bottom);
  feedAll(last, "abcdef");
  EXPECT_EQ(last.text(), "abcd");
  EXPECT_EQ(bottom.takeBells(), 2);
}

}  // namespace
}  // namespace kelpo
