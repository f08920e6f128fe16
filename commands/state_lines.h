// The lines of a --set-from input as changes: each NAME=VALUE line in the order given,
// a lockout-list= line making the list, a lockout= line adding a name. Blank lines and
// lines that start with '#' are skipped, and so are reserved= lines, since that number
// is the game's own. Each change names its line, for the messages about it.
#pragma once

#include <string>
#include <vector>

#include "commands/command_request.h"

namespace kelpo {

std::vector<Change> stateChanges(const StateInput& input);

// The input as messages name it: the file as given, or standard input.
std::string stateInputName(const StateInput& input);

}  // namespace kelpo
