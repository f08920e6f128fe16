// Settings without the menu, for scripts and configuration management: --show and --get
// print what the game reads, --set and the lock-out options change the files by the
// editors' own rules, --check says where the game reads a file differently from what a
// person sees in it. No terminal is opened and no screen drawn.
#pragma once

#include <string>

#include "commands/command_request.h"
#include "console/character_set.h"
#include "console/exit_status.h"

namespace kelpo {

class GameDirectory;

struct CommandOutput {
  std::string out;  // for standard output
  std::string err;  // for standard error: whole lines, each starting "kelpocfg: "
};

// Runs what the request asks in the game directory, with values in the character set
// given, and returns the exit status.
int runCommands(const CommandRequest& request, GameDirectory& directory,
                const CharacterSet& set, CommandOutput& output);

}  // namespace kelpo
