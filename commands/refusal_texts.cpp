/*
 * Words the messages for a value the commands turn down. Each text starts with a verb, so the
 * caller has to put the value or its name in front. whyRefused speaks of lines that a rule
 * rejected, whyNotRead of values that never became code page bytes, and both use one wording for
 * control characters.
 */
#include "commands/internal/refusal_texts.h"

namespace kelpo {
namespace {

constexpr std::string_view kControl =
    "holds a control character, which the editor cannot take; give it as $'...'";

}  // namespace

std::string whyRefused(Refusal refusal, std::string_view line) {
  switch (refusal) {
    case Refusal::kCannotBeTyped:
      return std::string(kControl);
    case Refusal::kTooLong:
      return "is longer than the 255 characters the editor takes";
    case Refusal::kRedoText: {
      // One refusal has two causes, told apart by the first character after blanks: "a" b opens
      // with a quote and gets the closing-quote text, a,b gets the comma text.
      const auto first = line.find_first_not_of(" \t");
      if (first != std::string_view::npos && line[first] == '"') {
        return "has text after its closing double quote";
      }
      return "has a comma outside double quotes";
    }
    case Refusal::kRedoNumber:
      return "is not a number";
    case Refusal::kOverflow:
      return "is out of range (Overflow)";
    case Refusal::kTypeMismatch:
      return "does not fit its type character (Type mismatch)";
    case Refusal::kNotEditable:
      return "cannot be set: no screen edits this number";
    case Refusal::kFileCannotHold:
      return "cannot be written so that the game reads it back";
    case Refusal::kNotDecimal:
      return "is not a whole number in decimal, as '--show' writes one";
    case Refusal::kBeyondField:
      return "is outside its field's range, -32768 to 32767";
  }
  return "is refused";
}

std::string whyNotRead(GivenValue::Fault fault, const CharacterSet& set) {
  switch (fault) {
    case GivenValue::Fault::kControl:
      return std::string(kControl);
    case GivenValue::Fault::kNotInSet:
      return "is not text in " + set.name();
    case GivenValue::Fault::kNotInCodePage:
      return "holds a character that code page 437 does not have";
    case GivenValue::Fault::kUnknownEscape:
      return "has an escape that $'...' does not know";
    case GivenValue::Fault::kNone:
      // No fault gives an empty text.
      break;
  }
  return {};
}

}  // namespace kelpo
