// The built program at a terminal that hangs up (SIGHUP) in the middle of a run: it
// ends at once with 128 + SIGHUP, puts the terminal back, and leaves each game file as
// it stood at that moment: whole, never half written, with no temporary file beside it.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/pty_session.h"
#include "support/storage_fixtures.h"

namespace kelpo {
namespace {

namespace fs = std::filesystem;
using testing_support::PtyOptions;
using testing_support::PtySession;

constexpr std::string_view kOldSettings =
    "Old Name\r\nThe Tide Pool\r\n4\r\n45\r\n65535\r\nN\r\nNONE\r\n250\r\n";
constexpr std::string_view kNineTurns =
    "Old Name\r\nThe Tide Pool\r\n9\r\n45\r\n65535\r\nN\r\nNONE\r\n250\r\n";

TEST(TerminalHangupTest, AHangUpMidRunEndsItWithEachFileAsItStoodThen) {
  struct Step {
    std::string send;
    std::string waitFor;  // shown once the program reads the next line
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::string_view settingsAfter;
  };
  const Case cases[] = {
      {"while a name is typed",
       {{"1\r", "What is the Sysop's First and last name"}, {"New Na", "New Na"}},
       kOldSettings},
      {"after a change, before the save",
       {{"3\r", "How many turns"}, {"9\r", "Which Option"}, {"0\r", "Is all the above"}},
       kOldSettings},
      {"at the lock-out question after the save",
       {{"3\r", "How many turns"},
        {"9\r", "Which Option"},
        {"0\r", "Is all the above"},
        {"Y\r", "Would you Like to edit the SECURITY.NOT file?"}},
       kNineTurns},
      {"in the lock-out list, a name half typed",
       {{"3\r", "How many turns"},
        {"9\r", "Which Option"},
        {"0\r", "Is all the above"},
        {"Y\r", "Would you Like to edit the SECURITY.NOT file?"},
        {"Y\r", "Edit or add # 1-5"},
        {"1\r", "Security name to lock out?"},
        {"twi", "twi"}},
       kNineTurns},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const testing_support::TempDirectory scratch;
    const fs::path& directory = scratch.path();
    scratch.write("KELPO.CFG", kOldSettings);
    scratch.write("SECURITY.NOT", "GUEST\r\n");
    PtyOptions options;
    options.argv = {KELPOCFG};
    options.directory = directory.string();
    PtySession run(options);
    const auto showing = [&](const std::string& text) {
      return run.waitUntil([&] {
        for (int row = 0; row < 25; ++row) {
          if (run.screen().rowText(row).find(text) != std::string::npos) return true;
        }
        return false;
      });
    };
    ASSERT_TRUE(showing("Which Option would you like to edit [0-8]? "));
    for (const Step& step : c.steps) {
      run.send(step.send);
      ASSERT_TRUE(showing(step.waitFor)) << step.waitFor;
    }
    ::kill(run.programPid(), SIGHUP);
    EXPECT_EQ(run.waitForExit(), 128 + SIGHUP);
    EXPECT_FALSE(run.terminalInRawMode());
    EXPECT_EQ(scratch.entries(),
              (std::map<std::string, std::string>{{"KELPO.CFG", std::string(c.settingsAfter)},
                                                  {"SECURITY.NOT", "GUEST\r\n"}}));
  }
}

}  // namespace
}  // namespace kelpo
