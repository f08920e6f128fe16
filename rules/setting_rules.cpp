/*
 * Turns a line of text into a field of Settings, or into a Refusal that leaves the record as it
 * was. A typed line passes typingRefusal, then the console's conversion for the field's kind, then
 * the setting's FromAnswer rule, which the editor screens call directly. Restored numbers skip
 * those rules and are checked against the field's range, while exact and restored texts must
 * survive fileCanHold, a trial write and read. The switches over Setting name all eight values and
 * have no default branch, so a new setting has to be added to each of them.
 */
#include "rules/setting_rules.h"

#include <cstdint>
#include <stdexcept>
#include <string>

#include "console/failure.h"
#include "console/input_conversion.h"
#include "console/line_editor.h"
#include "console/number_syntax.h"
#include "console/value_forms.h"
#include "rules/answers.h"
#include "storage/field_reader.h"
#include "storage/field_writer.h"

// No editor shows the old value or keeps it on a bare Enter: an empty answer always
// gives the setting's fallback, its default.

namespace kelpo {
namespace {

// The fallbacks read from this default-constructed record, so a default changed in Settings
// carries over to them; the highest number has its own constant instead.
const Settings kDefaults;

Refusal refusalFor(RedoReason reason, bool text) {
  switch (reason) {
    case RedoReason::kOverflow:
      return Refusal::kOverflow;
    case RedoReason::kTypeMismatch:
      return Refusal::kTypeMismatch;
    case RedoReason::kNone:
    case RedoReason::kPlain:
      break;
  }
  return text ? Refusal::kRedoText : Refusal::kRedoNumber;
}

// A setting asked for as the other kind: a fault of the caller, never a value.
[[noreturn]] void wrongKind(Setting setting, const char* asked) {
  throw std::invalid_argument(std::string(asked) + " of setting " +
                              std::to_string(static_cast<int>(setting)));
}

// The field for either constness of the record.
template <typename Record>
auto& textField(Record& settings, Setting setting) {
  switch (setting) {
    case Setting::kSysopName:
      return settings.sysopName;
    case Setting::kBbsName:
      return settings.bbsName;
    case Setting::kFastLogonBypass:
      return settings.fastLogonBypass;
    case Setting::kAfterGameProgram:
      return settings.afterGameProgram;
    case Setting::kTurnsPerUser:
    case Setting::kMinutesAwarded:
    case Setting::kReservedNumber:
    case Setting::kHighestNumber:
      break;
  }
  wrongKind(setting, "the text");
}

// The typed line converted as the console converts it, then stored by `store`.
template <typename Convert, typename Store>
std::optional<Refusal> takeConverted(std::string_view line, Convert convert, bool text,
                                     Store store) {
  auto converted = convert(line);
  // Returns before store runs, so a failed conversion leaves the field alone.
  if (!converted.accepted()) return refusalFor(converted.redo, text);
  store(std::move(converted.value));
  return std::nullopt;
}

std::optional<Refusal> takeText(std::string_view line, std::string& field,
                                std::string (*fallback)(std::string)) {
  return takeConverted(line, convertText, true,
                       [&](std::string value) { field = fallback(std::move(value)); });
}

std::optional<Refusal> takeInteger(std::string_view line, std::int16_t& field,
                                   std::int16_t (*fallback)(std::int16_t)) {
  return takeConverted(line, convertInteger, false,
                       [&](std::int16_t value) { field = fallback(value); });
}

}  // namespace

bool isTextSetting(Setting setting) {
  switch (setting) {
    case Setting::kSysopName:
    case Setting::kBbsName:
    case Setting::kFastLogonBypass:
    case Setting::kAfterGameProgram:
      return true;
    case Setting::kTurnsPerUser:
    case Setting::kMinutesAwarded:
    case Setting::kReservedNumber:
    case Setting::kHighestNumber:
      break;
  }
  return false;
}

std::string& textOf(Settings& settings, Setting setting) { return textField(settings, setting); }

const std::string& textOf(const Settings& settings, Setting setting) {
  return textField(settings, setting);
}

std::int32_t numberOf(const Settings& settings, Setting setting) {
  switch (setting) {
    case Setting::kTurnsPerUser:
      return settings.turnsPerUser;
    case Setting::kMinutesAwarded:
      return settings.minutesAwarded;
    case Setting::kReservedNumber:
      return settings.reservedNumber;
    case Setting::kHighestNumber:
      return settings.highestNumber;
    case Setting::kSysopName:
    case Setting::kBbsName:
    case Setting::kFastLogonBypass:
    case Setting::kAfterGameProgram:
      break;
  }
  wrongKind(setting, "the number");
}

std::string sysopNameFromAnswer(std::string answer) {
  return answer.empty() ? kDefaults.sysopName : answer;
}

std::string bbsNameFromAnswer(std::string answer) {
  return answer.empty() ? kDefaults.bbsName : answer;
}

// Only 0 (a bare Enter included) falls back; negative counts are kept as typed.
std::int16_t turnsPerUserFromAnswer(std::int16_t answer) {
  return answer == 0 ? kDefaults.turnsPerUser : answer;
}

std::int16_t minutesAwardedFromAnswer(std::int16_t answer) {
  return answer == 0 ? kDefaults.minutesAwarded : answer;
}

// Always exactly Y or N; a bare Enter is the Y that "[Y/n]" offers.
std::string fastLogonBypassFromAnswer(std::string_view answer) {
  return (answer.empty() || startsWithYes(answer)) ? "Y" : "N";
}

// The path is kept in the case typed; only the word "none", in any case, means none.
std::string afterGameProgramFromAnswer(std::string answer) {
  return (answer.empty() || upperCased(answer) == "NONE") ? kDefaults.afterGameProgram : answer;
}

// Rounded before the rules, so an answer such as 0.4 cannot leave the game no number to
// guess, and a huge one is capped while still a real: neither 0 nor an overflow reaches
// the 16-bit field.
std::int16_t highestNumberFromAnswer(float answer) {
  double highest = roundHalfEven(answer);
  // The cap must precede the cast, because converting a double outside the 16-bit range is
  // undefined: 40000 becomes kLargestHighestNumber first.
  if (highest > kLargestHighestNumber) highest = kLargestHighestNumber;
  if (highest == 0) highest = kFallbackHighestNumber;
  // -3 is replaced here, not raised to 1; -0.4 rounds to negative zero, which equals 0 and was
  // caught by the line above.
  if (highest < 0) highest = kFallbackHighestNumber;
  return static_cast<std::int16_t>(highest);
}

std::optional<Refusal> typingRefusal(std::string_view line) {
  for (const char c : line) {
    // The cast matters where char is signed: code page 437 bytes from 0x80 up would be negative
    // there and all be refused as control bytes.
    if (static_cast<unsigned char>(c) < 0x20) return Refusal::kCannotBeTyped;
  }
  if (line.size() > LineEditor::kMaxLength) return Refusal::kTooLong;
  return std::nullopt;
}

std::optional<Refusal> takeTypedAnswer(Settings& settings, Setting setting, std::string_view line) {
  // Tested before the line, so the reserved number gives kNotEditable whatever was typed.
  if (setting == Setting::kReservedNumber) return Refusal::kNotEditable;
  if (const auto refused = typingRefusal(line)) return refused;
  switch (setting) {
    case Setting::kSysopName:
      return takeText(line, settings.sysopName, sysopNameFromAnswer);
    case Setting::kBbsName:
      return takeText(line, settings.bbsName, bbsNameFromAnswer);
    case Setting::kFastLogonBypass:
      return takeConverted(line, convertText, true, [&](const std::string& value) {
        settings.fastLogonBypass = fastLogonBypassFromAnswer(value);
      });
    case Setting::kAfterGameProgram:
      return takeText(line, settings.afterGameProgram, afterGameProgramFromAnswer);
    case Setting::kTurnsPerUser:
      return takeInteger(line, settings.turnsPerUser, turnsPerUserFromAnswer);
    case Setting::kMinutesAwarded:
      return takeInteger(line, settings.minutesAwarded, minutesAwardedFromAnswer);
    case Setting::kHighestNumber:
      // Converted as a real so that 40000 or 99.5 reaches the rule, which rounds and caps it
      // before it becomes 16 bits.
      return takeConverted(line, convertReal, false, [&](float value) {
        settings.highestNumber = highestNumberFromAnswer(value);
      });
    case Setting::kReservedNumber:
      break;
  }
  return Refusal::kNotEditable;
}

// Tries the line on a scratch record. The order of the two tests matters: after a refusal the
// record still holds defaults, and one of them could equal the value by chance. The setting must
// be a text one, or textOf throws once a line is accepted.
bool answerGives(Setting setting, std::string_view line, std::string_view value) {
  Settings typed;
  return !takeTypedAnswer(typed, setting, line) && textOf(typed, setting) == value;
}

// Each candidate line runs through the whole rule, so a value that the rule rewrites is not
// reported as reachable: "True" for the bypass is stored as N.
bool anAnswerGives(Setting setting, std::string_view value) {
  return typedLineGiving(value, [&](std::string_view line) {
           return answerGives(setting, line, value);
         }).has_value();
}

std::optional<Refusal> takeExactText(Settings& settings, Setting setting, std::string_view bytes) {
  // A number still takes the editor's conversion and fallback here, so 0 turns becomes the
  // default; takeRestoredValue is the way that keeps 0.
  if (!isTextSetting(setting)) return takeTypedAnswer(settings, setting, bytes);
  if (!fileCanHold(bytes)) return Refusal::kFileCannotHold;
  textOf(settings, setting) = std::string(bytes);
  return std::nullopt;
}

namespace {

// "-12" as --show writes a number: an optional minus and decimal digits, nothing else.
std::optional<Refusal> takeWrittenNumber(std::string_view written, std::int32_t lowest,
                                         std::int32_t highest, std::int32_t& number) {
  const bool negative = written.starts_with('-');
  const std::string_view digits = written.substr(negative ? 1 : 0);
  // A lone minus leaves no digits and is refused, as are "+5" and "1.0"; "007" and "-0" are taken
  // as 7 and 0.
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) {
    return Refusal::kNotDecimal;
  }
  std::int64_t value = 0;
  for (const char digit : digits) {
    value = value * 10 + (digit - '0');
    // Checked at each digit, so a string of any length cannot overflow the 64-bit value. The bound
    // is the width of the range, 65535 for a 16-bit field, which lets the 32768 of "-32768"
    // through to the exact test after the sign is applied.
    if (value > std::int64_t{highest} - lowest) return Refusal::kBeyondField;
  }
  if (negative) value = -value;
  if (value < lowest || value > highest) return Refusal::kBeyondField;
  number = static_cast<std::int32_t>(value);
  return std::nullopt;
}

std::optional<Refusal> takeWrittenField(std::int16_t& field, std::string_view written) {
  // Parsed into a local first, so a refusal leaves the field unwritten and the cast cannot lose
  // bits.
  std::int32_t number = 0;
  if (const auto refused = takeWrittenNumber(written, INT16_MIN, INT16_MAX, number)) return refused;
  field = static_cast<std::int16_t>(number);
  return std::nullopt;
}

}  // namespace

std::optional<Refusal> takeRestoredValue(Settings& settings, Setting setting,
                                         std::string_view written, bool exact) {
  // Number settings return from inside the switch without their fallback, so 0 turns is restored
  // as 0; text settings break out to the code below.
  switch (setting) {
    case Setting::kSysopName:
    case Setting::kBbsName:
    case Setting::kFastLogonBypass:
    case Setting::kAfterGameProgram:
      break;
    case Setting::kTurnsPerUser:
      return takeWrittenField(settings.turnsPerUser, written);
    case Setting::kMinutesAwarded:
      return takeWrittenField(settings.minutesAwarded, written);
    case Setting::kHighestNumber:
      return takeWrittenField(settings.highestNumber, written);
    case Setting::kReservedNumber:
      return Refusal::kNotEditable;
  }
  if (exact) return takeExactText(settings, setting, written);
  const Conversion<std::string> text = convertText(written);
  if (!text.accepted()) return refusalFor(text.redo, true);
  // Stored through the exact path, which skips the fallback but still refuses what the file could
  // not give back.
  return takeExactText(settings, setting, text.value);
}

bool fileCanHold(std::string_view text) {
  if (text.size() > kMaxTextLength) return false;
  std::string line;
  appendTextLine(line, text);
  try {
    FieldReader reader(line);
    // Both tests are needed: the text may come back altered, or come back equal with bytes left
    // over that the next read would take for another field.
    return reader.readText() == text && reader.atEnd();
  } catch (const RuntimeFailure&) {
    return false;
  }
}

}  // namespace kelpo
