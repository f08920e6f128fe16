// The lock-out list editor, reached through the whole program: 0 and Y at the menu,
// then Y to the lock-out question.
#include "screens/internal/lockout_editor.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/storage_fixtures.h"
#include "support/program_run.h"
#include "support/screen_picture.h"

namespace kelpo {
namespace {

using testing_support::Picture;
using testing_support::ProgramRun;
using testing_support::PromptRecorder;
using testing_support::runKelpocfg;
using testing_support::shows;
using testing_support::showsRows;
using testing_support::TempDirectory;

// Each line answers one prompt, so these use up prompts 0 to 2 and prompts[3] is the first slot
// prompt. The tests below count from there.
const std::vector<std::string> kToTheEditor = {"0", "Y", "Y"};

// The first string is the text, the second the attribute of each character at the same place. Row
// 1 is the line after the opening delimiter, so slots 1 to 5 are rows 5 to 9 and the question is
// row 11; with() replaces rows from the number it is given.
const Picture kTwoNamesScreen = {R"(
 Up to 5 security levels can be defined not to play.  They must be spelled
 exactly the same as in MAKEWILD.  For example, if you do not want NEWUSER
 to be able to play and win time then enter NEWUSER

 1 GUEST
 2 TWIT
 3
 4
 5

 Edit or add # 1-5 (or 0 to save and exit)
)",
                                 R"(
 dd dd d dddddddd dddddd ddd dd ddddddd ddd dd ddddd  dddd dddd dd ddddddd
 ddddddd ddd dddd dd dd ddddddddd  ddd dddddddd dd ddd dd ddd dddd ddddddd
 dd dd dddd dd dddd ddd ddd dddd dddd ddddd ddddddd

 3 fffff
 3 ffff
 3
 3
 3

 ffff ff fff f fff fff f ff ffff fff fffff
)"};

class LockoutEditorTest : public ::testing::Test {
 protected:
  // The runs of one test share this directory, so a second edit() finds what the first left there,
  // apart from SECURITY.NOT.
  TempDirectory directory;

  // SECURITY.NOT before the run (none when empty), then the lines typed in the editor.
  ProgramRun edit(std::optional<std::string> file, const std::vector<std::string>& typed) {
    // Without this, a file saved by an earlier run in the same test would be loaded even when none
    // is wanted. Removing a missing file is not an error.
    std::filesystem::remove(directory.path() / "SECURITY.NOT");
    if (file) directory.write("SECURITY.NOT", *file);
    std::vector<std::string> lines = kToTheEditor;
    lines.insert(lines.end(), typed.begin(), typed.end());
    return runKelpocfg(directory.path(), lines);
  }

  // No value means the file is absent, which must stay distinct from a file that exists but is
  // empty.
  std::optional<std::string> saved() const {
    if (!directory.exists("SECURITY.NOT")) return std::nullopt;
    return directory.read("SECURITY.NOT");
  }
};

TEST_F(LockoutEditorTest, ShowsTheListAndAsksForANameInTheChosenSlot) {
  const ProgramRun result = edit("guest\r\ntwit\r\n", {"3", "", "0"});

  // Three prompts lead to the editor, then come slot, name and slot again. prompts[n] is the
  // screen as it stood when line n was awaited, so prompts[4] already shows the 3 typed before it.
  ASSERT_EQ(result.prompts.size(), 6u);
  EXPECT_TRUE(shows(result.prompts[3], kTwoNamesScreen));
  EXPECT_TRUE(
      shows(result.prompts[4],
            kTwoNamesScreen.with(
                11, {" Edit or add # 1-5 (or 0 to save and exit) 3", " Security name to lock out?"},
                {" ffff ff fff f fff fff f ff ffff fff fffff f", " eeeeeeee eeee ee eeee eeee"})));
  // The empty name leads back to the slot question, whose 42 columns and a blank put the first
  // typed character in column 44.
  EXPECT_EQ(result.prompts[5].cursor(), (CursorPosition{11, 44}));
  EXPECT_EQ(result.status, 0);
}

TEST_F(LockoutEditorTest, WithoutAFileTheListIsEmptyAndNoFileIsLeft) {
  PromptRecorder terminal;
  for (const std::string& line : kToTheEditor) terminal.typeLine(line);
  terminal.typeLine("0");
  std::optional<std::string> whileShown;
  // The file exists only between the load and the exit, so it has to be read while the slot prompt
  // is up. If it were missing then, whileShown would keep no value and the comparison with ""
  // would fail.
  terminal.onPrompt([&](int prompt) {
    if (prompt == 3 && directory.exists("SECURITY.NOT"))
      whileShown = directory.read("SECURITY.NOT");
  });
  const ProgramRun result = runKelpocfg(directory.path(), terminal);

  EXPECT_TRUE(shows(result.prompts.at(3), kTwoNamesScreen.with(5, {" 1", " 2"}, {" 3", " 3"})));
  EXPECT_EQ(whileShown, "");  // created empty by the load
  EXPECT_FALSE(directory.exists("SECURITY.NOT"));
}

TEST_F(LockoutEditorTest, OnlyTheFilledPrefixIsShownUpperCasedAndSaved) {
  struct Case {
    const char* name;
    std::optional<std::string> file;
    std::vector<std::string> typed;
    std::vector<std::string> shown;  // rows 5 to 9 at the last slot prompt
    std::optional<std::string> saved;
  };
  const std::vector<std::string> kNone = {" 1", " 2", " 3", " 4", " 5"};
  // Names behind an empty slot stay in memory: emptying slot 2 hides TWIT in slot 3, and refilling
  // slot 2 shows it again. Leaving the editor with the gap still there drops them from the file.
  // Byte 0x84 stays as it is because upper-casing touches only a to z.
  for (const Case& c : std::vector<Case>{
           {"nothing typed, no file", std::nullopt, {"0"}, kNone, std::nullopt},
           {"a name typed in lower case",
            std::nullopt,
            {"1", "newuser", "0"},
            {" 1 NEWUSER", " 2", " 3", " 4", " 5"},
            "NEWUSER\r\n"},
           {"emptying slot 2 hides slot 3",
            "guest\r\nnewuser\r\ntwit\r\n",
            {"2", "", "0"},
            {" 1 GUEST", " 2", " 3", " 4", " 5"},
            "GUEST\r\n"},
           {"refilling slot 2 brings slot 3 back",
            "guest\r\nnewuser\r\ntwit\r\n",
            {"2", "", "2", "level two", "0"},
            {" 1 GUEST", " 2 LEVEL TWO", " 3 TWIT", " 4", " 5"},
            "GUEST\r\nLEVEL TWO\r\nTWIT\r\n"},
           {"a name after a gap",
            std::nullopt,
            {"1", "guest", "4", "twit", "0"},
            {" 1 GUEST", " 2", " 3", " 4", " 5"},
            "GUEST\r\n"},
           {"five names",
            "a1\r\nb2\r\nc3\r\nd4\r\ne5\r\n",
            {"0"},
            {" 1 A1", " 2 B2", " 3 C3", " 4 D4", " 5 E5"},
            "A1\r\nB2\r\nC3\r\nD4\r\nE5\r\n"},
           {"a file of seven names",
            "a\r\nb\r\nc\r\nd\r\ne\r\nf\r\ng\r\n",
            {"0"},
            {" 1 A", " 2 B", " 3 C", " 4 D", " 5 E"},
            "A\r\nB\r\nC\r\nD\r\nE\r\n"},
           {"a file whose first line is empty", "\r\nguest\r\n", {"0"}, kNone, std::nullopt},
           {"only the letters a to z change",
            "lev_2-z\x84q\r\n",
            {"0"},
            {" 1 LEV_2-Z\x84Q", " 2", " 3", " 4", " 5"},
            "LEV_2-Z\x84Q\r\n"},
       }) {
    SCOPED_TRACE(c.name);
    const ProgramRun result = edit(c.file, c.typed);
    // Every typed line must have met its own prompt; refilling slot 2 takes 3 + 5 = 8. The last
    // screen is then the one where 0 was typed, with the earlier edits drawn.
    ASSERT_EQ(result.prompts.size(), kToTheEditor.size() + c.typed.size());
    EXPECT_TRUE(showsRows(result.prompts.back(), 5, c.shown));
    EXPECT_EQ(saved(), c.saved);
  }
}

TEST_F(LockoutEditorTest, SlotNumbersAreRoundedHalfToEvenAndOthersRedraw) {
  // 2.5 is slot 2, 4.7 slot 5 and 5 itself the last slot; -0 is 0.
  EXPECT_EQ(edit("a\r\nb\r\nc\r\nd\r\ne\r\n", {"2.5", "x", "4.7", "y", "5", "z", "-0"}).status, 0);
  // Z in slot 5 has replaced Y, so 4.7 and 5 reached the same slot, and D shows that 4.7 was not
  // cut down to 4.
  EXPECT_EQ(saved(), "A\r\nX\r\nC\r\nD\r\nZ\r\n");

  // Above 5, or rounding to no slot: the list again, not the name prompt.
  const std::vector<std::string> redraws = {"6", "5.2", "5.5", "1E9", "0.3", "0.5", "-1", "-0.7"};
  // The upper limit applies to the number as typed: 5.2 is refused although it would round to 5.
  // Likewise 0.3 and 0.5 round to 0 but do not leave the editor.
  std::vector<std::string> typed = redraws;
  typed.push_back("0");
  const ProgramRun result = edit("guest\r\n", typed);
  ASSERT_EQ(result.prompts.size(), kToTheEditor.size() + typed.size());
  for (std::size_t i = 0; i < redraws.size(); ++i) {
    SCOPED_TRACE("after " + redraws[i]);
    // redraws[i] is typed at index 3 + i, so its effect is on the screen after that: "6" goes in
    // at prompts[3] and is judged by prompts[4].
    EXPECT_TRUE(shows(result.prompts[kToTheEditor.size() + i + 1],
                      kTwoNamesScreen.with(6, {" 2"}, {" 3"})));
  }
  EXPECT_EQ(saved(), "GUEST\r\n");
}

}  // namespace
}  // namespace kelpo
