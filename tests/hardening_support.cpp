/*
 * Runs the configurator on a given directory, file system and scripted terminal, and judges the
 * screen it leaves. The overload taking lines types them into a new terminal and passes it to the
 * other, whose outcome holds the last screen that showsFailureReport searches.
 */
#include "hardening_support.h"

#include "console/console.h"
#include "console/program.h"
#include "screens/configurator.h"
#include "storage/game_directory.h"

namespace kelpo::testing {

RunOutcome runConfiguratorIn(const std::filesystem::path& directory, FileSystem& files,
                             PromptRecorder& terminal) {
  Console console(terminal, {1, 1});
  const GameDirectory game(directory, files);
  RunOutcome outcome;
  outcome.status = runProgram(console, [&] { runConfigurator(console, game); });
  outcome.end = terminal.shown();
  outcome.pauses = terminal.pauses();
  return outcome;
}

RunOutcome runConfiguratorIn(const std::filesystem::path& directory, FileSystem& files,
                             const std::vector<std::string>& lines) {
  PromptRecorder terminal;
  for (const std::string& line : lines) terminal.typeLine(line);
  // One Enter beyond the lines, for a run that asks for another key.
  terminal.enter();
  return runConfiguratorIn(directory, files, terminal);
}

::testing::AssertionResult showsFailureReport(const Screen& screen, std::string_view text) {
  const std::string report =
      std::string(text) + " in line No line number in module KELPOCFG at address ";
  int reportRow = 0;
  // No early exit, so the lowest matching row wins: with reports on rows 5 and 12, the pause must
  // follow row 12.
  for (int row = 1; row <= kScreenRows; ++row) {
    if (screen.rowText(row).starts_with(report)) reportRow = row;
  }
  if (reportRow == 0) {
    return ::testing::AssertionFailure() << "no \"" << text << "\" report:" << textPicture(screen);
  }
  for (int row = reportRow + 1; row <= kScreenRows; ++row) {
    if (screen.rowText(row).starts_with("Hit any key to return to system")) {
      return ::testing::AssertionSuccess();
    }
  }
  return ::testing::AssertionFailure() << "no pause after the report:" << textPicture(screen);
}

}  // namespace kelpo::testing
