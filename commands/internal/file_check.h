// --check: where the game reads KELPO.CFG or SECURITY.NOT differently from what a person
// sees in it, one line each, "FILE: line N: what the game reads, and why". Nothing is
// created, changed or locked.
#pragma once

#include "commands/commands.h"

namespace kelpo {

// kExitSuccess when nothing was reported, kExitCheckReported otherwise. A missing or empty
// KELPO.CFG, which the game reads as the defaults, is no report; verbose says so.
int checkGameFiles(const GameDirectory& directory, const CharacterSet& set, bool verbose,
                   CommandOutput& output);

}  // namespace kelpo
