// How the screens read a typed answer: a yes, and the upper case the game's names use.
#pragma once

#include <string>
#include <string_view>

namespace kelpo {

// Only the letters a to z change; every other byte stays as it is.
std::string upperCased(std::string_view text);

// A yes is an answer whose first character, upper-cased, is "Y" (y, Yes, yep); an empty
// answer is not one.
bool startsWithYes(std::string_view answer);

}  // namespace kelpo
