// Settings without the menu, for scripts and configuration management: --show and --get
// print what the game reads, --set and the lock-out options change the files by the
// editors' own rules, --check says where the game reads a file differently from what a
// person sees in it. No terminal is opened and no screen drawn.
#pragma once

#include <string>

#include "commands/command_request.h"
#include "console/character_set.h"

namespace kelpo {

class GameDirectory;

struct CommandOutput {
  std::string out;  // for standard output
  std::string err;  // for standard error: whole lines, each starting "kelpocfg: "
};

inline constexpr int kCommandDone = 0;
inline constexpr int kCommandFailed =
    1;  // a file failure, another editor, or --check found something
inline constexpr int kCommandRefused = 2;  // a value or name refused: nothing was written

// Runs what the request asks in the game directory, with values in the character set
// given, and returns the exit status.
int runCommands(const CommandRequest& request, const GameDirectory& directory,
                const CharacterSet& set, CommandOutput& output);

}  // namespace kelpo
