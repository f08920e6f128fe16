// A name given from outside (a directory, an argument, an option, TERM) as a one-line
// message shows it: in single quotes, or, when it holds a character that a terminal
// could act on or that the character set cannot show, in the shell's $'...' form with
// that character's bytes escaped. Such characters are the C0 controls, DEL and the C1
// controls, both as raw bytes and in the set's own forms (U+0080..U+009F in UTF-8);
// bytes that are no character of the set are escaped as well. What comes out is safe to
// write to a terminal and, pasted into a shell, gives back the name's bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/character_set.h"

namespace kelpo {

std::string quotedName(std::string_view name, const CharacterSet& set);

// One byte as the $'...' form escapes it: \t, \n, \r, or \xHH.
void appendShellEscape(std::string& out, std::uint8_t byte);

// In the set of the program's messages: the locale's, the C locale meaning UTF-8.
std::string quotedName(std::string_view name);
const CharacterSet& messageCharacterSet();

}  // namespace kelpo
