// The input of --set-from, read whole before any game file is touched (and before -C
// changes directory, so that FILE is named from where the command was given).
#pragma once

#include <string>

#include "commands/command_request.h"

namespace kelpo {

// More than any --show prints, many times over; a larger input is no state of the game.
inline constexpr std::size_t kLongestStateInput = std::size_t{1} << 20;

// Fills input.text from the file, or from standard input for "-". A failure is returned
// as a message's one line, naming the input; empty on success.
std::string readStateInput(StateInput& input);

}  // namespace kelpo
