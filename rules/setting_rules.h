// How an answer becomes a setting's value: the console's conversion of the typed line
// (a text, a 16-bit integer or a single-precision real), then the setting's fallback
// rule. The editor screens read their answer through the console and apply the rule
// here; the commands hand a given line to takeTypedAnswer, which converts it exactly as
// the console does. Either way the same answer gives the same value.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "storage/settings.h"

namespace kelpo {

// The settings in file order.
enum class Setting {
  kSysopName,
  kBbsName,
  kTurnsPerUser,
  kMinutesAwarded,
  kReservedNumber,  // carried through; no editor sets it
  kFastLogonBypass,
  kAfterGameProgram,
  kHighestNumber,
};
inline constexpr int kSettingCount = 8;

bool isTextSetting(Setting setting);
// The field of a text setting; the number of a number setting. Asked of a setting of the
// other kind, each throws std::invalid_argument.
const std::string& textOf(const Settings& settings, Setting setting);
std::string& textOf(Settings& settings, Setting setting);
std::int32_t numberOf(const Settings& settings, Setting setting);

// Each editor's fallback, applied to the answer the console took.
std::string sysopNameFromAnswer(std::string answer);
std::string bbsNameFromAnswer(std::string answer);
std::int16_t turnsPerUserFromAnswer(std::int16_t answer);
std::int16_t minutesAwardedFromAnswer(std::int16_t answer);
std::string fastLogonBypassFromAnswer(std::string_view answer);
std::string afterGameProgramFromAnswer(std::string answer);
std::int16_t highestNumberFromAnswer(float answer);

// Why an answer is not taken.
enum class Refusal {
  kCannotBeTyped,   // a control byte: no key of the line editor gives one
  kTooLong,         // longer than the line editor takes
  kRedoText,        // the screen's "Redo from start": a comma outside double quotes, or
                    // text after the closing quote
  kRedoNumber,      // the screen's "Redo from start": not a number
  kOverflow,        // "Overflow", then "Redo from start"
  kTypeMismatch,    // "Type mismatch", then "Redo from start"
  kNotEditable,     // the reserved number: no editor sets it
  kFileCannotHold,  // exact bytes that KELPO.CFG cannot give back as they are
  kNotDecimal,      // a number restored from --show's form: not written as it writes one
  kBeyondField,     // a number restored from --show's form: outside its field's range
};

// The line (code page 437 bytes) as if typed at the setting's editor and ended with
// Enter: stored in the record after the editor's conversion and fallback, or refused
// where the screen would not take it, with the record untouched.
std::optional<Refusal> takeTypedAnswer(Settings& settings, Setting setting, std::string_view line);

// The bytes stored as they are in a text setting, without the editor's conversion (a
// number setting takes them as a typed answer). Refused when the file could not give
// them back.
std::optional<Refusal> takeExactText(Settings& settings, Setting setting, std::string_view bytes);

// A value restored from the form --show writes it in, without the editor's fallback:
// a number as written in decimal, within its field's range; a text as the console reads
// the line (plainly, or in double quotes), or, `exact`, the bytes as they are. Refused
// when the file could not give the value back; the reserved number is not restored.
std::optional<Refusal> takeRestoredValue(Settings& settings, Setting setting,
                                         std::string_view written, bool exact);

// Some line typed at the text setting's editor gives exactly this value: the value
// itself, or the value in double quotes.
bool anAnswerGives(Setting setting, std::string_view value);
// This line does.
bool answerGives(Setting setting, std::string_view line, std::string_view value);

// The line editor can type the line: no control byte, and no longer than it takes.
std::optional<Refusal> typingRefusal(std::string_view line);

// A text line of the game's files reads back as exactly this text.
bool fileCanHold(std::string_view text);

}  // namespace kelpo
