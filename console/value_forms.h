// The forms a value takes outside the game's files, in one home: code page 437 bytes
// written for a person or a script and read back, and a name given from outside quoted
// in a message.
//
// A value is shown plainly where typing it at its editor gives it back, in double quotes
// where the editor needs them, and otherwise in the shell's $'...' form, whose C escapes
// (\t, \r, \n, \\, \', \xHH for a code page byte) give any bytes at all.
//
// A name given from outside (a directory, an argument, an option, TERM) is quoted in
// single quotes, or, when it holds a character that a terminal could act on or that the
// character set cannot show, in $'...' form with that character's bytes escaped. Such
// characters are the C0 controls, DEL and the C1 controls, both as raw bytes and in the
// set's own forms (U+0080..U+009F in UTF-8); bytes that are no character of the set are
// escaped as well. What comes out is safe to write to a terminal and, pasted into a
// shell, gives back the name's bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/character_set.h"

namespace kelpo {

// Whether typing this line (code page bytes) at the value's editor gives the value.
using TypedGivesValue = std::function<bool(std::string_view line)>;

// The rule of plain or quoted: the line that, typed at the editor, gives the value (the
// value itself, else the value in double quotes); nothing when neither does.
std::optional<std::string> typedLineGiving(std::string_view value, const TypedGivesValue& gives);

// The value as it would be typed at its editor, or in $'...' form where no typed line
// gives it or where the typed line would itself read as that form.
std::string typedForm(std::string_view bytes, const CharacterSet& set,
                      const TypedGivesValue& gives);

// The $'...' form of the bytes: the glyphs the set has as themselves.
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

// The items of a list of values, each in the form a value is shown in, split at the
// commas between them: a comma inside an item that opens with a double quote (after
// blanks) or with $' belongs to the item, up to the quote that closes it. An empty text
// is no item at all.
std::vector<std::string_view> listItems(std::string_view list);

// Bytes of a game file quoted in a report: their glyphs in single quotes, or the $'...'
// form where they hold controls or glyphs the set lacks.
std::string quotedFileBytes(std::string_view bytes, const CharacterSet& set);

// A name given from outside, quoted for a message (see above).
std::string quotedName(std::string_view name, const CharacterSet& set);
// In the set of the program's messages: the locale's, the C locale meaning UTF-8.
std::string quotedName(std::string_view name);
const CharacterSet& messageCharacterSet();

// A command-line text shown back in a message, quoted as a name and cut short when it
// is long.
std::string messageQuoted(std::string_view text, const CharacterSet& set);

}  // namespace kelpo
