// The whole program on the scripted terminal: the start, the main menu, the
// confirmation, the save, the lock-out question and the end.
#include "screens/configurator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/storage_fixtures.h"
#include "support/program_run.h"
#include "support/screen_picture.h"

namespace kelpo {
namespace {

using testing_support::attributeRuns;
using testing_support::Picture;
using testing_support::ProgramRun;
using testing_support::PromptRecorder;
using testing_support::runKelpocfg;
using testing_support::shows;
using testing_support::showsRows;
using testing_support::TempDirectory;

constexpr const char* kDefaultsFile = "Tamsel\r\nQuorvane\r\n3\r\n30\r\n0\r\nY\r\nNONE\r\n100\r\n";

// An installation set up before, with the turn count given; line 5 is carried through
// without being shown.
std::string setUpFile(const std::string& turns = "4") {
  return "Brin Toller\r\nThe Tide Pool\r\n" + turns +
         "\r\n45\r\n65535\r\nN\r\nC:\\DOORS\\AFTER.WCX\r\n250\r\n";
}
const std::string kSetUpFile = setUpFile();

// A picture has two halves laid out alike: the text, then one mark for the look of each printed
// character. "Tamsel" needs six f's, and a text that changes length needs its marks changed too.
// Rows count from 1 after the opening line break, which puts item 1 on row 8 and the prompt on row
// 18; the calls to with() and showsRows() rely on these numbers.
const Picture kDefaultsMenu = {R"(
                           Kelpo
                          Configuration Utility v1.3


    If you need help with any option... press it's number and you will
   get full information about that option before changing it's default.

 1) Sysop's name : Tamsel
 2) BBS Name : Quorvane
 3) Number of turns :  3
 4) Minutes to award to winner :  30
 6) Allow fast logon to bypass game [Y/N] : Y
 7) Path and name of other WCX program to run after game (or NONE) :
    NONE
 8) Guess a number between 1 and ???? currently set at :   100
 0) Quit and Save

 Which Option would you like to edit [0-8]?
)",
                               R"(
                           eeeee
                          4444444444444 4444444 4444


    bb bbb bbbb bbbb bbbb bbb bbbbbbbbb bbbbb bbbb bbbbbb bbb bbb bbbb
   bbb bbbb bbbbbbbbbbb bbbbb bbbb bbbbbb bbbbbb bbbbbbbb bbbb bbbbbbbb

 eb 2222222 2222 2 ffffff
 eb 222 2222 2 ffffffff
 eb 222222 22 22222 2  f
 eb 2222222 22 22222 22 222222 2  ff
 eb 22222 2222 22222 22 222222 2222 22222 2 f
 eb 2222 222 2222 22 22222 222 2222222 22 222 22222 2222 222 22222 2
    ffff
 eb 22222 2 222222 2222222 2 222 2222 222222222 222 22 2   fff
 eb ffff fff ffff

 22222 222222 22222 222 2222 22 2222 afffaa
)"};

// The menu of setUpFile(): every value but item 7's first row differs from the defaults.
const Picture kSetUpMenu =
    kDefaultsMenu
        .with(8,
              {" 1) Sysop's name : Brin Toller", " 2) BBS Name : The Tide Pool",
               " 3) Number of turns :  4", " 4) Minutes to award to winner :  45",
               " 6) Allow fast logon to bypass game [Y/N] : N"},
              {" eb 2222222 2222 2 ffff ffffff", " eb 222 2222 2 fff ffff ffff",
               " eb 222222 22 22222 2  f", " eb 2222222 22 22222 22 222222 2  ff",
               " eb 22222 2222 22222 22 222222 2222 22222 2 f"})
        .with(14,
              {R"(    C:\DOORS\AFTER.WCX)",
               " 8) Guess a number between 1 and ???? currently set at :   250"},
              {"    ffffffffffffffffff",
               " eb 22222 2 222222 2222222 2 222 2222 222222222 222 22 2   fff"});

// A sysop name one column too long for the rest of its row starts the next row, and
// every later item moves down with it.
const std::string kLongName = "Brinlow Tollerby-Marchbanks Keeper of the Tidewater Kelp Reefs";
// The caption with its blank takes 19 of the 80 columns and leaves 61, and the name has 62. Row 8
// keeps the caption alone, the name is put in at row 9, and the items below move down one, the BBS
// name from row 9 to row 10.
const Picture kLongNameMenu =
    kSetUpMenu.with(8, {" 1) Sysop's name :"}, {" eb 2222222 2222 2"})
        .withInserted(9, {kLongName},
                      {"fffffff fffffffffffffffffff ffffff ff fff fffffffff ffff fffff"});

class ConfiguratorTest : public ::testing::Test {
 protected:
  // A new directory for each test, but not for each run: in a test that loops, the files of one
  // round are still there in the next unless they are written again or removed.
  TempDirectory directory;

  // The lines have to lead the session to its own end: "0" leaves the menu, "Y" saves and "N"
  // declines the lock-out list. Sessions that would stay at a prompt go through runThenBreak.
  ProgramRun run(const std::vector<std::string>& lines) {
    return runKelpocfg(directory.path(), lines);
  }

  // Ctrl-C at the next prompt, then the key the break's pause waits for.
  ProgramRun runThenBreak(const std::vector<std::string>& lines) {
    PromptRecorder terminal;
    for (const std::string& line : lines) terminal.typeLine(line);
    // The break follows the last typed line, so the run shows one prompt more than there are
    // lines.
    terminal.press(Key::kBreak).type("q");
    return runKelpocfg(directory.path(), terminal);
  }
};

TEST_F(ConfiguratorTest, TypicalRunChangesTheTurnsSavesAndRestoresTheScreen) {
  directory.write("KELPO.CFG", kSetUpFile);
  const ProgramRun result = run({"3", "5", "0", "Y", "N"});

  // prompts[i] is the screen as it stood before answer i was typed. The indexes below need all
  // five, so a wrong count stops the test.
  ASSERT_EQ(result.prompts.size(), 5u);
  EXPECT_TRUE(shows(result.prompts[0], kSetUpMenu));
  EXPECT_TRUE(
      showsRows(result.prompts[1], 7, {" How many turns would you like to give each user?"}));
  const Picture menuWithFive =
      kSetUpMenu.with(10, {" 3) Number of turns :  5"}, {" eb 222222 22 22222 2  f"});
  EXPECT_TRUE(shows(result.prompts[2], menuWithFive));
  EXPECT_TRUE(
      shows(result.prompts[3], menuWithFive.with(18,
                                                 {" Which Option would you like to edit [0-8]? 0",
                                                  " Is all the above information correct?"},
                                                 {" 22222 222222 22222 222 2222 22 2222 afffaa a",
                                                  " aa aaa aaa aaaaa aaaaaaaaaaa aaaaaaaa"})));
  EXPECT_TRUE(shows(result.prompts[4], {R"(

  Would you Like to edit the SECURITY.NOT file?
)",
                                        R"(

  aaaaa aaa aaaa aa aaaa aaa aaaaaaaaaaaa aaaaa
)"}));

  EXPECT_EQ(result.status, 0);
  for (int row = 1; row <= result.end.geometry().rows; ++row) {
    // One run of attribute 07 over all 80 columns means that no colour of the program is left on
    // the row.
    EXPECT_EQ(attributeRuns(result.end, row), "07x80") << "row " << row;
  }
  EXPECT_TRUE(shows(result.end, {"\n", "\n"}));
  EXPECT_EQ(result.end.cursor(), (CursorPosition{1, 1}));
  EXPECT_EQ(result.end.attribute(), 0x07);

  EXPECT_EQ(directory.read("KELPO.CFG"), setUpFile("5"));
  EXPECT_FALSE(directory.exists("SECURITY.NOT"));
}

TEST_F(ConfiguratorTest, FirstRunCreatesAnEmptyFileShowsTheDefaultsAndSavesThem) {
  PromptRecorder terminal;
  terminal.typeLine("0").typeLine("Y").typeLine("N");
  std::vector<std::string> filesAtPrompts;
  // Read at each prompt, since a look after the run could not tell when the file was filled: the
  // menu and the confirmation still find it empty, the lock-out question finds it saved.
  terminal.onPrompt([&](int) { filesAtPrompts.push_back(directory.read("KELPO.CFG")); });
  const ProgramRun result = runKelpocfg(directory.path(), terminal);

  EXPECT_TRUE(shows(result.prompts.at(0), kDefaultsMenu));
  // Nothing is written before the confirmed save; the file only has to exist.
  EXPECT_EQ(filesAtPrompts, (std::vector<std::string>{"", "", kDefaultsFile}));
  EXPECT_EQ(directory.names(), (std::set<std::string>{"KELPO.CFG"}));
  EXPECT_EQ(directory.read("KELPO.CFG"), kDefaultsFile);
  EXPECT_EQ(result.status, 0);
}

TEST_F(ConfiguratorTest, OnlyAYesToTheConfirmationSaves) {
  struct Case {
    const char* answer;
    bool saves;
  };
  // The first character that is not a blank decides, in upper or lower case: "  Y" and "Yep" save,
  // "x Yes" does not.
  for (const Case& c : std::vector<Case>{{"n", false},
                                         {"", false},
                                         {"no", false},
                                         {"x Yes", false},
                                         {"y", true},
                                         {"yes", true},
                                         {"  Y", true},
                                         {"Yep", true}}) {
    SCOPED_TRACE(std::string("answer \"") + c.answer + "\"");
    directory.write("KELPO.CFG", kSetUpFile);
    const std::vector<std::string> lines = {"3", "7", "0", c.answer};
    // A yes goes on to the lock-out question, which takes the "N"; the other answers return to the
    // menu, where the break ends the run without saving. Either way there are five prompts.
    const ProgramRun result = c.saves ? run({"3", "7", "0", c.answer, "N"}) : runThenBreak(lines);

    ASSERT_EQ(result.prompts.size(), 5u);
    if (c.saves) {
      EXPECT_TRUE(
          showsRows(result.prompts[4], 2, {"  Would you Like to edit the SECURITY.NOT file?"}));
      EXPECT_EQ(directory.read("KELPO.CFG"), setUpFile("7"));
    } else {
      // Back at the menu, which still holds the edit.
      EXPECT_TRUE(shows(result.prompts[4], kSetUpMenu.with(10, {" 3) Number of turns :  7"},
                                                           {" eb 222222 22 22222 2  f"})));
      EXPECT_EQ(directory.read("KELPO.CFG"), kSetUpFile);
    }
  }
}

TEST_F(ConfiguratorTest, ChoicesNamingNoEditorRedrawTheMenuAndChangeNothing) {
  // Fractions must not be rounded: 0.001 taken as 0 would ask for the confirmation, and 1.5 taken
  // as 2 would open the BBS name. 1E9 is a number too large for 16 bits.
  for (const char* choice : {"5", "9", "1.5", "-1", "2.5", "0.001", "1E9"}) {
    SCOPED_TRACE(std::string("choice ") + choice);
    directory.write("KELPO.CFG", kSetUpFile);
    const ProgramRun result = run({choice, "0", "Y", "N"});

    ASSERT_EQ(result.prompts.size(), 4u);
    EXPECT_TRUE(shows(result.prompts[1], kSetUpMenu));
    EXPECT_EQ(directory.read("KELPO.CFG"), kSetUpFile);
  }
}

// "1!" and "&H1" are BASIC's single-precision and hexadecimal ways to write 1.
TEST_F(ConfiguratorTest, AChoiceIsComparedAsANumber) {
  // Whatever form the number is typed in, the value 1 opens item 1.
  for (const char* choice : {"1.0", "1E0", " 1", "+1", "1!", "&H1"}) {
    SCOPED_TRACE(std::string("choice ") + choice);
    // The empty line answers the name question, and the rest saves. No file is written beforehand,
    // so the first round starts from the defaults and later rounds read what the one before saved.
    const ProgramRun result = run({choice, "", "0", "Y", "N"});
    ASSERT_EQ(result.prompts.size(), 5u);
    EXPECT_TRUE(showsRows(result.prompts[1], 3, {" What is the Sysop's First and last name :"}));
  }
}

TEST_F(ConfiguratorTest, AChoiceThatIsNoNumberIsAskedAgainBelowWithoutARedraw) {
  const ProgramRun result = run({"abc", "0", "Y", "N"});

  // The second question is the bare "?" on row 21 and counts as a prompt of its own; the "0" typed
  // there leads to the confirmation just as at the menu.
  ASSERT_EQ(result.prompts.size(), 4u);
  EXPECT_TRUE(
      shows(result.prompts[1],
            kDefaultsMenu.with(
                18, {" Which Option would you like to edit [0-8]? abc", "", "Redo from start", "?"},
                {" 22222 222222 22222 222 2222 22 2222 afffaa aaa", "", "aaaa aaaa aaaaa", "a"})));
  EXPECT_EQ(directory.read("KELPO.CFG"), kDefaultsFile);
}

TEST_F(ConfiguratorTest, ASysopNameTooLongForItsRowMovesTheLaterItemsDown) {
  const std::string rest =
      "\r\nThe Tide Pool\r\n4\r\n45\r\n65535\r\nN\r\nC:\\DOORS\\AFTER.WCX\r\n250\r\n";

  directory.write("KELPO.CFG", kLongName + rest);
  EXPECT_TRUE(shows(run({"0", "Y", "N"}).prompts.at(0), kLongNameMenu));
  EXPECT_EQ(directory.read("KELPO.CFG"), kLongName + rest);

  // One character shorter, it just fills row 8 and nothing moves.
  const std::string fitting = kLongName.substr(0, kLongName.size() - 1);
  directory.write("KELPO.CFG", fitting + rest);
  // A copy, not a reference: the ProgramRun that holds the prompts is gone at the end of this
  // statement.
  const Screen menu = run({"0", "Y", "N"}).prompts.at(0);
  EXPECT_TRUE(
      showsRows(menu, 8, {" 1) Sysop's name : " + fitting, " 2) BBS Name : The Tide Pool"}));
  // Row 16 is the last item's usual place; a name carried over to a second row would push it to
  // 17.
  EXPECT_TRUE(showsRows(menu, 16, {" 0) Quit and Save"}));
}

TEST_F(ConfiguratorTest, CtrlBreakAtTheMenuLeavesTheFileAsItWasAtTheStart) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    bool setUp;  // KELPO.CFG existed before the run
  };
  for (const Case& c : std::vector<Case>{{"first run", {}, false},
                                         {"after an edit", {"3", "9"}, true},
                                         {"after a no", {"3", "9", "0", "N"}, true}}) {
    SCOPED_TRACE(c.name);
    // Clears what the round before left; remove() does not mind a missing file, as in the first
    // round.
    std::filesystem::remove(directory.path() / "KELPO.CFG");
    if (c.setUp) directory.write("KELPO.CFG", kSetUpFile);
    const ProgramRun result = runThenBreak(c.lines);

    // 130 is 128 plus 2, the number of SIGINT, as shells report a command ended by Ctrl-C.
    EXPECT_EQ(result.status, 130);
    EXPECT_TRUE(showsRows(result.end, 18, {" Which Option would you like to edit [0-8]? *Break*"}));
    EXPECT_EQ(directory.read("KELPO.CFG"), c.setUp ? kSetUpFile : "");
    EXPECT_EQ(directory.names(), (std::set<std::string>{"KELPO.CFG"}));
  }
}

TEST_F(ConfiguratorTest, OnlyAYesToTheLockoutQuestionOpensTheLockoutList) {
  struct Case {
    const char* answer;
    bool opens;
  };
  for (const Case& c : std::vector<Case>{{"N", false},
                                         {"", false},
                                         {"no", false},
                                         {"maybe", false},
                                         {"y", true},
                                         {"Yes", true}}) {
    SCOPED_TRACE(std::string("answer \"") + c.answer + "\"");
    // A hand-written list in lower case: only the lock-out editor upper-cases it.
    directory.write("SECURITY.NOT", "twit\r\n");
    std::vector<std::string> lines = {"0", "Y", c.answer};
    // The opened list asks a question of its own and 0 leaves it, so each answer still has one
    // prompt.
    if (c.opens) lines.push_back("0");
    const ProgramRun result = run(lines);

    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.prompts.size(), lines.size());
    // The upper case is the sign that the editor ran and saved; a declined question leaves the
    // bytes alone.
    EXPECT_EQ(directory.read("SECURITY.NOT"), c.opens ? "TWIT\r\n" : "twit\r\n");
    EXPECT_EQ(directory.read("KELPO.CFG"), kDefaultsFile);
  }
}

}  // namespace
}  // namespace kelpo
