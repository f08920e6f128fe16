// Whole runs of the program for the tests of faults and hostile files: the configurator
// on a scripted terminal, in a game directory reached through any file system.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "console/screen.h"
#include "storage/file_system_seam.h"
#include "support/program_run.h"

namespace kelpo::testing_support {

struct RunOutcome {
  int status = -1;
  Screen end;      // the screen as the program left it
  int pauses = 0;  // "Hit any key" waits
};

RunOutcome runConfiguratorIn(const std::filesystem::path& directory, FileSystem& files,
                             PromptRecorder& terminal);
// Each line typed and ended with Enter, then one more Enter for the pause after a failure.
RunOutcome runConfiguratorIn(const std::filesystem::path& directory, FileSystem& files,
                             const std::vector<std::string>& lines);

// Some row starts with the failure report of the text, and the pause follows it.
::testing::AssertionResult showsFailureReport(const std::vector<std::string>& rows,
                                              std::string_view text);
::testing::AssertionResult showsFailureReport(const Screen& screen, std::string_view text);

// A run in a child process, for what only a process of its own shows: how far its
// memory grew, and that it ends at all (it is killed by SIGALRM after the limit, so a
// run that would never end fails instead of hanging the suite).
struct ChildRun {
  int status = -1;  // the run's exit status, or -1 when the child was killed
  int signal = 0;   // the signal that killed it
  long memoryGrowthKb = 0;
  std::vector<std::string> rows;  // the screen as the run left it
};
ChildRun runConfiguratorInChild(const std::filesystem::path& directory,
                                const std::vector<std::string>& lines, unsigned limitSeconds);

}  // namespace kelpo::testing_support
