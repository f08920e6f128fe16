// Each setting's answers through both front doors: typed at its editor screen, and
// given to --set. The same answer must write the same bytes, or be refused by both.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "rules/setting_rules.h"
#include "support/command_run.h"
#include "support/program_run.h"
#include "support/screen_picture.h"
#include "support/storage_fixtures.h"

namespace kelpo {
namespace {

using testing_support::runCommandLine;
using testing_support::runKelpocfg;
using testing_support::TempDirectory;
using testing_support::textPicture;

struct Answer {
  std::string item;  // the menu's number for the setting's editor
  std::string name;  // the setting's name for --set
  std::string answer;
  // Where the editor's rule stores something other than the answer converts to: the
  // line --set tells ("0 is stored as 3") and the reason --strict refuses it for.
  std::string ruleStores = {};
  bool refused = false;  // the screen says "Redo from start"; --set refuses
};

// Typical answers, the answers that fall back, and answers the screen asks again for.
const Answer kAnswers[] = {
    {"1", "sysop-name", "Brin Toller"},
    {"1", "sysop-name", "", "'' is stored as Tamsel"},
    {"1", "sysop-name", "   Brin   "},
    {"1", "sysop-name", "\"Toller, Brin\""},
    {"1", "sysop-name", "\"  Brin\"  "},
    {"1", "sysop-name", "Br\"in"},
    {"1", "sysop-name", std::string(255, 'x')},
    {"1", "sysop-name", "Toller, Brin", "", true},
    {"1", "sysop-name", "\"Toller\" Brin", "", true},
    {"2", "bbs-name", "The Tide Pool"},
    {"2", "bbs-name", "", "'' is stored as Quorvane"},
    {"3", "turns", "5"},
    {"3", "turns", "5.0"},
    {"3", "turns", "+5"},
    {"3", "turns", "&H5"},
    {"3", "turns", "0", "0 is stored as 3"},
    {"3", "turns", "", "0 is stored as 3"},
    {"3", "turns", "-2"},
    {"3", "turns", "2.5"},
    {"3", "turns", "1 000"},
    {"3", "turns", "&HFFFF"},
    {"3", "turns", "abc", "", true},
    {"3", "turns", "32768", "", true},
    {"3", "turns", "1.5%", "", true},
    {"4", "minutes", "60"},
    {"4", "minutes", "", "0 is stored as 30"},
    {"4", "minutes", "7x", "", true},
    {"6", "fast-logon-bypass", "no"},
    {"6", "fast-logon-bypass", "N"},
    {"6", "fast-logon-bypass", "YES"},
    {"6", "fast-logon-bypass", "True", "'True' is stored as N"},
    {"6", "fast-logon-bypass", "yep", "'yep' is stored as Y"},
    {"6", "fast-logon-bypass", "J\xc3\xa4", "'J\xc3\xa4' is stored as N"},
    {"6", "fast-logon-bypass", "x", "'x' is stored as N"},
    {"6", "fast-logon-bypass", "yes"},
    {"6", "fast-logon-bypass", "", "'' is stored as Y"},
    {"6", "fast-logon-bypass", "y,n", "", true},
    {"7", "after-game-program", "c:\\doors\\after.wcx"},
    {"7", "after-game-program", "None"},
    {"7", "after-game-program", "\"none\""},
    {"7", "after-game-program", "", "'' is stored as NONE"},
    {"8", "highest-number", "250"},
    {"8", "highest-number", "5000", "5000 is stored as 1000"},
    {"8", "highest-number", "0.4", "0.4 is stored as 100"},
    {"8", "highest-number", "-7", "-7 is stored as 100"},
    {"8", "highest-number", "999.5", "999.5 is stored as 1000"},
    {"8", "highest-number", "", "0 is stored as 100"},
    {"8", "highest-number", "1E39", "", true},
    {"8", "highest-number", "ten", "", true},
};

TEST(SettingAnswersTest, TheScreenAndSetGiveTheSameBytesAndStrictRefusesWhatTheRuleChanged) {
  for (const Answer& answer : kAnswers) {
    SCOPED_TRACE(answer.name + "=" + answer.answer);
    TempDirectory atScreen;
    TempDirectory bySet;
    TempDirectory byStrictSet;
    const std::string assignment = answer.name + "=" + answer.answer;
    const testing_support::CommandRun set = runCommandLine(bySet.path(), {"--set", assignment});
    const testing_support::CommandRun strict =
        runCommandLine(byStrictSet.path(), {"--strict", "--set", assignment});
    if (answer.refused) {
      // The screen asks again; an empty answer then ends the editor.
      const testing_support::ProgramRun run =
          runKelpocfg(atScreen.path(), {answer.item, answer.answer, "", "0", "Y", "N"});
      ASSERT_GT(run.prompts.size(), 2u);
      EXPECT_NE(textPicture(run.prompts[2]).find("Redo from start"), std::string::npos);
      for (const testing_support::CommandRun& refused : {set, strict}) {
        EXPECT_EQ(refused.status, 2);
        EXPECT_EQ(refused.err.rfind("kelpocfg: " + answer.name + ": '" + answer.answer + "' ", 0),
                  0u)
            << refused.err;
      }
      EXPECT_FALSE(bySet.exists("KELPO.CFG"));
      EXPECT_FALSE(byStrictSet.exists("KELPO.CFG"));
      continue;
    }
    const testing_support::ProgramRun run =
        runKelpocfg(atScreen.path(), {answer.item, answer.answer, "0", "Y", "N"});
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(set.status, 0) << set.err;
    EXPECT_EQ(bySet.read("KELPO.CFG"), atScreen.read("KELPO.CFG"));
    const std::string subject = "kelpocfg: " + answer.name + ": ";
    if (answer.ruleStores.empty()) {
      EXPECT_EQ(set.err, "");
      EXPECT_EQ(strict.status, 0) << strict.err;
      EXPECT_EQ(byStrictSet.read("KELPO.CFG"), atScreen.read("KELPO.CFG"));
      continue;
    }
    EXPECT_EQ(set.err, subject + answer.ruleStores + ", as its screen stores it\n");
    EXPECT_EQ(strict.status, 2);
    std::string reason = answer.ruleStores;
    reason.replace(reason.find(" is "), 4, " would be ");
    EXPECT_EQ(strict.err, subject + reason +
                              ", as its screen stores it; '--strict' takes a value only as given\n");
    EXPECT_FALSE(byStrictSet.exists("KELPO.CFG"));
  }
}

}  // namespace
}  // namespace kelpo

namespace kelpo {
namespace {

// Each setting is a text or a number, never both: asked as the other kind it answers
// with no other setting's field.
TEST(SettingAnswersTest, EachSettingAnswersOnlyAsItsOwnKind) {
  Settings settings;
  for (int i = 0; i < kSettingCount; ++i) {
    const auto setting = static_cast<Setting>(i);
    SCOPED_TRACE(i);
    if (isTextSetting(setting)) {
      EXPECT_NO_THROW(std::ignore = textOf(settings, setting));
      EXPECT_THROW(std::ignore = numberOf(settings, setting), std::invalid_argument);
    } else {
      EXPECT_NO_THROW(std::ignore = numberOf(settings, setting));
      EXPECT_THROW(std::ignore = textOf(settings, setting), std::invalid_argument);
    }
  }
}

}  // namespace
}  // namespace kelpo
