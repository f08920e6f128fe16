// What a save changes in a game file's form alone: the file read as the game reads it
// against the bytes the menu's save writes for the same values. "CR LF line ends",
// "line 3's quotes", "the Ctrl-Z at its end": whatever a person comparing the two files
// would see, each named once, lines counted
// as the values are, one to a line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kelpo {

struct FormChange {
  std::string text;  // after "line N" for a line's change: "'s quotes"
  int line = 0;      // the line it is about, from 1; 0 for the file as a whole
};

// The differences, in the file's order; empty when the description finds none to name.
std::vector<FormChange> formChanges(std::string_view file, std::string_view saved);

// "CR LF line ends, line 3's quotes".
std::string joinedChanges(const std::vector<FormChange>& changes);

}  // namespace kelpo
