// Whole runs of the program that end in a save, with every file call of the run made to
// fail in turn with each of four errors: the run ends with the failure's report and
// status 1 (or, for the few calls whose failure cannot matter, ends normally), and the
// game directory is always as it stood at one step of the run: each file either as it
// was or wholly rewritten, and no temporary file left behind.
#include <gtest/gtest.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "console/failure.h"
#include "support/hardening_support.h"
#include "support/storage_fixtures.h"

namespace kelpo {
namespace {

using testing_support::FaultyFileSystem;
using testing_support::FileCall;
using testing_support::fileCallName;
using testing_support::PromptRecorder;
using testing_support::TempDirectory;

using Snapshot = std::map<std::string, std::string>;

constexpr std::string_view kOldSettings =
    "Old Name\r\nThe Tide Pool\r\n4\r\n45\r\n65535\r\nN\r\nNONE\r\n250\r\n";

struct Scenario {
  const char* name;
  std::map<std::string, std::string> files;           // the game directory before the run
  std::vector<std::string> lines;                     // typed, each ended with Enter
  std::map<std::string, std::string> links = {};      // name: where the link leads
  std::map<std::string, std::string> hardLinks = {};  // name: the file it is a link of
};

const Scenario kScenarios[] = {
    {"first run: both files created and written",
     {},
     {"1", "Ost Tamsel", "0", "Y", "Y", "1", "newuser", "2", "twit", "0"}},
    {"both files rewritten",
     {{"KELPO.CFG", std::string(kOldSettings)}, {"SECURITY.NOT", "GUEST\r\n"}},
     {"3", "7", "0", "Y", "Y", "2", "twit", "0"}},
    {"the lock-out list emptied, so its file is deleted",
     {{"kelpo.cfg", std::string(kOldSettings)}, {"SECURITY.NOT", "GUEST\r\nTWIT\r\n"}},
     {"0", "Y", "Y", "1", "", "0"}},
    {"KELPO.CFG rewritten in place, since it has a second link",
     {{"KELPO.CFG", std::string(kOldSettings)}},
     {"3", "7", "0", "Y", "N"},
     {},
     {{"KELPO.BAK", "KELPO.CFG"}}},
    {"KELPO.CFG reached through a link",
     {{"settings.dat", std::string(kOldSettings)}},
     {"4", "15", "0", "Y", "N"},
     {{"KELPO.CFG", "settings.dat"}}},
};

// What the sysop reads for each error.
const std::pair<int, std::string_view> kErrors[] = {
    {ENOSPC, "Disk full"},
    {EIO, "Device I/O error"},
    {EACCES, "Path/File access error"},
    {EROFS, "Permission denied"},
};

struct Outcome {
  testing_support::RunOutcome run;
  Snapshot files;
};

// One run of the scenario through the given file calls. With `steps`, the directory
// is also kept as it stood before the run, at each prompt, and at the end.
Outcome runScenario(const Scenario& scenario, FaultyFileSystem& files,
                    std::vector<Snapshot>* steps = nullptr) {
  TempDirectory directory;
  for (const auto& [name, bytes] : scenario.files) directory.write(name, bytes);
  for (const auto& [name, target] : scenario.links) {
    std::filesystem::create_symlink(target, directory.path() / name);
  }
  for (const auto& [name, file] : scenario.hardLinks) {
    std::filesystem::create_hard_link(directory.path() / file, directory.path() / name);
  }
  PromptRecorder terminal;
  for (const std::string& line : scenario.lines) terminal.typeLine(line);
  terminal.enter();  // the key that ends the pause after a failure
  if (steps != nullptr) {
    steps->push_back(directory.snapshot());
    terminal.onPrompt([&](int) { steps->push_back(directory.snapshot()); });
  }
  Outcome outcome;
  outcome.run = testing_support::runConfiguratorIn(directory.path(), files, terminal);
  outcome.files = directory.snapshot();
  if (steps != nullptr) steps->push_back(outcome.files);
  return outcome;
}

TEST(WholeRunFaultsTest, EveryFailedFileCallEndsTheRunWithTheOldOrTheWholeNewFiles) {
  constexpr std::size_t kTransfer = 8;  // many short reads and writes, each able to fail
  int runs = 0;
  int callsFailed = 0;
  for (const Scenario& scenario : kScenarios) {
    SCOPED_TRACE(scenario.name);
    FaultyFileSystem unfaulted;
    unfaulted.limitTransfers(kTransfer);
    std::vector<Snapshot> steps;
    const Outcome normal = runScenario(scenario, unfaulted, &steps);
    ASSERT_EQ(normal.run.status, kExitSuccess);

    std::map<FileCall, int> calls;
    for (const FileCall call : unfaulted.log()) ++calls[call];
    for (const auto& [call, count] : calls) {
      for (int nth = 1; nth <= count; ++nth) {
        ++callsFailed;
        for (const auto& [error, text] : kErrors) {
          ++runs;
          const std::string where = std::string(fileCallName(call)) + " #" + std::to_string(nth) +
                                    " failing with " + std::strerror(error);
          FaultyFileSystem files;
          files.limitTransfers(kTransfer);
          files.failOn(call, nth, error);
          const Outcome outcome = runScenario(scenario, files);
          ASSERT_TRUE(files.fired()) << where;

          EXPECT_NE(std::find(steps.begin(), steps.end(), outcome.files), steps.end())
              << where << ": the directory matches no step of the run";
          if (outcome.run.status == kExitFailure) {
            EXPECT_TRUE(testing_support::showsFailureReport(outcome.run.end, text)) << where;
          } else {
            // Only a close after reading, flushing the directory once the new file is
            // in place, or a new file's own trouble, after which the file is rewritten
            // in place, may fail unreported; the run then ends as it would have.
            // Only a rewrite in place seeks.
            const bool inPlace = std::ranges::count(files.log(), FileCall::kLseek) > 0;
            EXPECT_EQ(outcome.run.status, kExitSuccess) << where;
            EXPECT_TRUE(call == FileCall::kClose || call == FileCall::kFsync ||
                        call == FileCall::kOpen || (inPlace && error != EIO))
                << where << ": a failure went unreported";
            EXPECT_EQ(outcome.files, normal.files) << where;
          }
        }
      }
    }
  }
  std::cout << "fault matrix: " << callsFailed << " file calls x " << std::size(kErrors)
            << " errors = " << runs << " runs\n";
}

}  // namespace
}  // namespace kelpo
