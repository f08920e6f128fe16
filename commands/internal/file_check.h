// --check: where the game reads KELPO.CFG or SECURITY.NOT differently from what a person
// sees in it, one line each, "FILE: line N: what the game reads, and why". Nothing is
// created, changed or locked.
#pragma once

#include "commands/commands.h"

namespace kelpo {

// kExitSuccess when nothing was reported, kExitCheckReported otherwise.
int checkGameFiles(const GameDirectory& directory, const CharacterSet& set, CommandOutput& output);

}  // namespace kelpo
