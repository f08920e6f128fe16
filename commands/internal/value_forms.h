// How the commands write a value for a person or a script, and read one back: code page
// 437 bytes in the locale's character set, plainly where the editor would take them so,
// in double quotes where it needs them, and otherwise in the shell's $'...' form, whose
// C escapes (\t, \r, \n, \\, \', \xHH for a code page byte) give any bytes at all.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "console/character_set.h"

namespace kelpo {

// Whether typing this line (code page bytes) at the value's editor gives the value.
using TypedGivesValue = std::function<bool(std::string_view line)>;

// The value as it would be typed at its editor, or in $'...' form where no typed line
// gives it.
std::string typedForm(std::string_view bytes, const CharacterSet& set,
                      const TypedGivesValue& gives);

// The $'...' form of the bytes: printable glyphs the set has as themselves.
std::string shellQuoted(std::string_view bytes, const CharacterSet& set);

// The bytes as the glyphs the screen shows for them, control bytes included; nothing
// when the set lacks one of them.
std::optional<std::string> glyphText(std::string_view bytes, const CharacterSet& set);

// A value given on the command line, in code page bytes.
struct GivenValue {
  enum class Fault {
    kNone,
    kControl,        // a control character outside the $'...' form
    kNotInSet,       // bytes that are not text in the locale's character set
    kNotInCodePage,  // a character code page 437 has no byte for
    kUnknownEscape,  // a backslash the $'...' form does not know
  };
  std::string bytes;
  bool exact = false;  // given wholly in the $'...' form: the bytes as they are
  Fault fault = Fault::kNone;
};
GivenValue readGivenValue(std::string_view text, const CharacterSet& set);

// A command-line text shown back in a message, as every message quotes a name given
// from outside (console/quoted_name.h), and cut short when it is long.
std::string messageQuoted(std::string_view text, const CharacterSet& set);

}  // namespace kelpo
