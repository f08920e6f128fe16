// Writing the lines of the game's text files so that FieldReader (and the game, which
// reads them by the same rules) gets back exactly what was written.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kelpo {

// The text, then CR LF. A text that would not read back the same unquoted (a comma, a
// line end or NUL in it, a blank, tab or LF first, a blank last) is written in double
// quotes; every other text is written as it is.
void appendTextLine(std::string& bytes, std::string_view text);

// The value in plain decimal, then CR LF.
void appendNumberLine(std::string& bytes, std::int32_t value);

}  // namespace kelpo
