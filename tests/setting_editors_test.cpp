// The seven setting editors, reached from the menu of the whole program: each screen
// as the sysop sees it while it asks, and each editor's fallback rule as saved.
#include "screens/internal/setting_editors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/storage_fixtures.h"
#include "support/program_run.h"
#include "support/screen_picture.h"

namespace kelpo {
namespace {

using testing_support::Picture;
using testing_support::ProgramRun;
using testing_support::runKelpocfg;
using testing_support::shows;
using testing_support::showsRows;
using testing_support::TempDirectory;

// None of these values is an editor's fallback, so a kept old value shows.
const std::vector<std::string> kSetUpLines = {
    "Brin Toller", "The Tide Pool", "4", "45", "65535", "N", "C:\\DOORS\\AFTER.WCX", "250"};

// Joins the lines into the bytes of a whole KELPO.CFG, ending each one, the last included, with CR
// LF. Two lines "a" and "b" give "a\r\nb\r\n", and an empty list gives an empty string. It builds
// both the file an edit starts from and the file expected afterwards.
std::string fileOf(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

// The first drawing is the text, the second has one mark under each visible character of it, with
// blanks left blank. A change of wording therefore has to be made in both, or the columns no
// longer line up. The blank rows at the top count too, since they put the question on row 3.
const Picture kSysopNameScreen = {R"(


 What is the Sysop's First and last name :
)",
                                  R"(


 3333 33 333 3333333 33333 333 3333 3333 3
)"};

// The question mark carries a different mark from the words before it, so the last column of the
// second drawing matters.
const Picture kBbsNameScreen = {R"(
  What is the name of your BBS ?
)",
                                R"(
  3333 33 333 3333 33 3333 333 f
)"};

const Picture kTurnsScreen = {R"(

  If you use a high number of turns then you should award less time
  since the number of winners will also be high.  suggested settings
  are: 5 turns awards 30 minutes
       3 turns awards 60 minutes

 How many turns would you like to give each user?
)",
                              R"(

  33 333 333 3 3333 333333 33 33333 3333 333 333333 33333 3333 3333
  33333 333 333333 33 3333333 3333 3333 33 33333  333333333 33333333
  3333 3 33333 333333 33 3333333
       3 33333 333333 33 3333333

 333 3333 33333 33333 333 3333 33 3333 3333 33333
)"};

// Here the help is marked 3 and the question b, the reverse of the highest-number screen below.
const Picture kMinutesScreen = {R"(


  If you have the number of turns set high you should have the number of
  minutes to awarded set low since you will get lots of winners.  Some
  suggested setting are: 5 turns and 30 minutes
                         3 turns and 60 minutes


  How many minutes would you like to award?
)",
                                R"(


  33 333 3333 333 333333 33 33333 333 3333 333 333333 3333 333 333333 33
  3333333 33 3333333 333 333 33333 333 3333 333 3333 33 33333333  3333
  333333333 3333333 3333 3 33333 333 33 3333333
                         3 33333 333 33 3333333


  bbb bbbb bbbbbbb bbbbb bbb bbbb bb bbbbbf
)"};

// The wording, "bybass" included, is expected screen output, so correcting it here alone would
// make the picture comparison fail.
const Picture kFastLogonScreen = {R"(


  By setting this option to "YES" any user that has FAST-LOGON access
  will bypass the game during logon.  If you want fastlogon users to be
  able to play the game then set this option to "N"

  Allow fast login users to bybass the game [Y/n]?
)",
                                  R"(


  33 3333333 3333 333333 33 33333 333 3333 3333 333 3333333333 333333
  3333 333333 333 3333 333333 333333  33 333 3333 333333333 33333 33 33
  3333 33 3333 333 3333 3333 333 3333 333333 33 333

  bbbbb bbbb bbbbb bbbbb bb bbbbbb bbb bbbb bbbbbf
)"};

// The last row ends in an example path, so the answer is typed on the row beneath, unlike the
// other screens, where it follows the question.
const Picture kAfterGameScreen = {R"(

 This option allows you to add another WCX program to run right after KELPO.
 This can be usefull if you have another logon file but LOGON2 and LOGON1 are
 already in use.

 Enter the complete DRIVE and PATH for the program you want to run or
 [ENTER] for none. i.e : C:\WILDCAT\PROGRAM.WCX
)",
                                  R"(

 3333 333333 333333 333 33 333 3333333 333 3333333 33 333 33333 33333 333333
 3333 333 33 3333333 33 333 3333 3333333 33333 3333 333 333333 333 333333 333
 3333333 33 3333

 33333 333 33333333 33333 333 3333 333 333 3333333 333 3333 33 333 33
 faaaaaf 333 33333 333 3 ffffffffffffffffffffff
)"};

const Picture kHighestScreen = {R"(

  This option allows you to configure the number guessed, the default is a
  number between 1 and 100.  You may set it to any number between 1 and
  1000.

  What is the highest # you want guessed?
)",
                                R"(

  bbbb bbbbbb bbbbbb bbb bb bbbbbbbbb bbb bbbbbb bbbbbbbb bbb bbbbbbb bb b
  bbbbbb bbbbbbb b bbb bbbb  bbb bbb bbb bb bb bbb bbbbbb bbbbbbb b bbb
  bbbbb

  3333 33 333 3333333 3 333 3333 33333333
)"};

// GoogleTest builds a new fixture for each test, but the cases looped over inside one test share
// its directory.
class SettingEditorsTest : public ::testing::Test {
 protected:
  TempDirectory directory;

  // The editor of the menu number, given the answer, then the save.
  ProgramRun edit(const std::string& number, const std::string& answer) {
    // Rewriting the file before each run keeps the value saved by one case from becoming the old
    // value of the next.
    directory.write("KELPO.CFG", fileOf(kSetUpLines));
    // Five answers make five prompts when nothing is asked again: prompts[0] takes the menu
    // number, prompts[1] is the editor's question, and prompts[2] is the menu after the edit.
    return runKelpocfg(directory.path(), {number, answer, "0", "Y", "N"});
  }
};

TEST_F(SettingEditorsTest, EachEditorShowsItsHelpAndAsks) {
  struct Case {
    const char* number;
    const Picture& screen;
    // Row and column count from 1. The BBS question fills 32 columns of row 1, and the cursor is
    // expected at {1, 34}, one blank further on.
    CursorPosition cursor;  // where the answer will be typed
  };
  // Item 5 has no case here. The screens are held by reference, which is sound because the
  // pictures are namespace constants that outlive this temporary list.
  for (const Case& c : std::vector<Case>{{"1", kSysopNameScreen, {3, 44}},
                                         {"2", kBbsNameScreen, {1, 34}},
                                         {"3", kTurnsScreen, {7, 51}},
                                         {"4", kMinutesScreen, {9, 45}},
                                         {"6", kFastLogonScreen, {7, 52}},
                                         {"7", kAfterGameScreen, {8, 3}},
                                         {"8", kHighestScreen, {6, 43}}}) {
    SCOPED_TRACE(std::string("item ") + c.number);
    // An empty answer is accepted by all seven editors, so one script serves every screen.
    const ProgramRun result = edit(c.number, "");
    // Stops the test before prompts[1] is indexed if the program asked more or fewer questions
    // than the script answers.
    ASSERT_EQ(result.prompts.size(), 5u);
    EXPECT_TRUE(shows(result.prompts[1], c.screen));
    EXPECT_EQ(result.prompts[1].cursor(), c.cursor);
  }
}

TEST_F(SettingEditorsTest, AnswersAndFallbacksAsSaved) {
  struct Case {
    const char* number;
    const char* answer;
    const char* saved;
  };
  // Entries 0 and 5 are placeholders, as no case uses those numbers. A case for either would turn
  // into index -1 below, far outside the list of lines.
  const int kLineOf[] = {0, 1, 2, 3, 4, 0, 6, 7, 8};  // menu number -> file line
  // The halves show that ties round to the even number: 2.5 becomes 2, 999.5 becomes 1000, and 0.5
  // becomes 0 and so falls back to 100, while 0.6 becomes 1 and stays. Rounding before the limits
  // is also why -0.4 ends as 100.
  for (const Case& c : std::vector<Case>{
           // An empty answer always gives the fallback, never the old value.
           {"1", "", "Tamsel"},
           {"2", "", "Quorvane"},
           {"3", "", "3"},
           {"4", "", "30"},
           {"6", "", "Y"},
           {"7", "", "NONE"},
           {"8", "", "100"},
           // Texts as the line input gives them.
           {"1", "  Mara Quillfeather  ", "Mara Quillfeather"},
           {"1", "\"Quillfeather, Mara\"", "\"Quillfeather, Mara\""},
           {"2", "the Kelp Bed", "the Kelp Bed"},
           // Turns and minutes: only 0 falls back; negative values stay.
           {"3", "0", "3"},
           {"3", "-2", "-2"},
           {"3", "32767", "32767"},
           {"3", "2.5", "2"},
           {"4", "0", "30"},
           {"4", "-15", "-15"},
           {"4", "90", "90"},
           // Fast logon: always exactly Y or N.
           {"6", "yes", "Y"},
           {"6", "Y", "Y"},
           {"6", "y", "Y"},
           {"6", "no", "N"},
           {"6", "N", "N"},
           {"6", "x", "N"},
           // After-game program: the word none in any case, else the path as typed.
           {"7", "none", "NONE"},
           {"7", "None", "NONE"},
           {"7", "c:\\wildcat\\lotto.wcx", "c:\\wildcat\\lotto.wcx"},
           {"7", "NONEX", "NONEX"},
           // Highest number: rounded first, then capped at 1000, and 0 or below is 100.
           {"8", "250", "250"},
           {"8", "5000", "1000"},
           {"8", "-7", "100"},
           {"8", "0", "100"},
           {"8", "0.4", "100"},
           {"8", "-0.4", "100"},
           {"8", "0.5", "100"},
           {"8", "0.6", "1"},
           {"8", "2.5", "2"},
           {"8", "999.5", "1000"},
           {"8", "1000.4", "1000"},
           {"8", "1E30", "1000"},
           {"8", "-1E30", "100"},
       }) {
    SCOPED_TRACE(std::string("item ") + c.number + ", answer \"" + c.answer + "\"");
    const ProgramRun result = edit(c.number, c.answer);
    EXPECT_EQ(result.status, 0);
    std::vector<std::string> lines = kSetUpLines;
    lines[static_cast<std::size_t>(kLineOf[std::stoi(c.number)] - 1)] = c.saved;
    // Comparing the whole file also proves that the other seven lines, the fifth with its 65535
    // among them, came through the load and save unchanged.
    EXPECT_EQ(directory.read("KELPO.CFG"), fileOf(lines));
  }
}

// Checks the menu drawn straight after the editor, before the save is answered, so the fallback or
// limit must already be applied by then: 5000 has to appear as 1000.
TEST_F(SettingEditorsTest, TheMenuShowsTheNewValueAtOnce) {
  struct Case {
    const char* number;
    const char* answer;
    int row;
    const char* shown;
  };
  // The spacing is part of the expected text: -2 follows its colon after one blank, 30 after two.
  // Item 7 is looked for on row 14, where its value stands without the item number.
  for (const Case& c : std::vector<Case>{
           {"1", "", 8, " 1) Sysop's name : Tamsel"},
           {"2", "Harbour Light", 9, " 2) BBS Name : Harbour Light"},
           {"3", "-2", 10, " 3) Number of turns : -2"},
           {"4", "", 11, " 4) Minutes to award to winner :  30"},
           {"6", "", 12, " 6) Allow fast logon to bypass game [Y/N] : Y"},
           {"7", "none", 14, "    NONE"},
           {"8", "5000", 15, " 8) Guess a number between 1 and ???? currently set at :   1000"},
       }) {
    SCOPED_TRACE(std::string("item ") + c.number);
    const ProgramRun result = edit(c.number, c.answer);
    ASSERT_EQ(result.prompts.size(), 5u);
    // Index 2 is the menu's second appearance; prompts[0] would still show the set-up values.
    EXPECT_TRUE(showsRows(result.prompts[2], c.row, {c.shown}));
  }
}

}  // namespace
}  // namespace kelpo
