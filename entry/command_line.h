// The command line: what the run is asked to do, read with getopt_long before anything
// else is touched. -C DIR (--directory=DIR) may be given more than once; each is taken
// from the one before, as make -C and git -C take theirs.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "commands/command_request.h"
#include "console/exit_status.h"

namespace kelpo {

struct CommandLine {
  enum class Action {
    kRun,       // edit the game files
    kHelp,      // print the usage, status 0
    kVersion,   // print the version, status 0
    kMistake,   // print the mistake and the hint, status 2
    kCommands,  // the commands, without the menu
  };
  Action action = Action::kRun;
  std::vector<std::string> directories;  // the -C arguments, in order
  std::string mistake;                   // what is wrong, in one line without the program name
  CommandRequest commands;               // what the commands are asked, for kCommands
};

// Every option is read first: a mistake anywhere wins over --help and --version.
CommandLine parseCommandLine(int argc, char* const argv[]);

// The directory the next -C leads to, named from where the chain of -C started: an
// absolute one on its own, a relative one after the one before. An empty one names
// nothing and stays empty, so that a message shows what was given.
std::string joinedDirectory(std::string_view before, std::string_view next);

std::string_view usageText();
std::string versionText();
// Follows a mistake on standard error.
inline constexpr std::string_view kTryHelp = "Try 'kelpocfg --help'.\n";

}  // namespace kelpo
