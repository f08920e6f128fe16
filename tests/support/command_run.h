// The commands run as a command line would run them, in a game directory, without the
// program around them: the words are read by the entry's option parser, and what the
// run prints is kept.
//
//   CommandRun run = runCommandLine(directory.path(), {"--set", "turns=5"});
//   run.status, run.out, run.err
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "console/character_set.h"

namespace kelpo::testing_support {

struct CommandRun {
  int status = -1;
  std::string out;
  std::string err;
};

// A usage mistake gives status 2 and the mistake as err, as the program says it.
CommandRun runCommandLine(const std::filesystem::path& directory, std::vector<std::string> words,
                          const CharacterSet& set = CharacterSet::utf8());

// The lines of what a run printed, each without its LF.
std::vector<std::string> linesOf(const std::string& printed);

}  // namespace kelpo::testing_support
