/*
 * Stores the line in a scratch record through takeTypedAnswer, then converts the same line again
 * and compares the two, so that a difference can only come from the setting's fallback or
 * rounding.
 */
#include "rules/rule_changes.h"

#include <charconv>

#include "console/input_conversion.h"
#include "rules/answers.h"

namespace kelpo {
namespace {

bool givesItsOwnFlag(std::string_view converted) {
  const std::string answer = upperCased(converted);
  return answer == "Y" || answer == "N" || answer == "YES" || answer == "NO";
}

std::string decimal(float value) {
  char text[32];
  const auto written = std::to_chars(text, text + sizeof text, value);
  return std::string(text, written.ptr);
}

}  // namespace

std::optional<std::string> answerTheRuleChanges(Setting setting, std::string_view line) {
  Settings stored;
  if (takeTypedAnswer(stored, setting, line)) return std::nullopt;
  if (isTextSetting(setting)) {
    std::string converted = convertText(line).value;
    // The bypass is stored as Y or N, so comparing texts would report "yes" as a change; an empty
    // line is still reported.
    const bool kept = setting == Setting::kFastLogonBypass
                          ? givesItsOwnFlag(converted)
                          : upperCased(converted) == upperCased(textOf(stored, setting));
    if (kept) return std::nullopt;
    return converted;
  }
  if (setting == Setting::kHighestNumber) {
    const float converted = convertReal(line).value;
    // Compared before rounding: 99.5 is stored as 100 and so reported.
    if (static_cast<double>(converted) == numberOf(stored, setting)) return std::nullopt;
    return decimal(converted);
  }
  const std::int16_t converted = convertInteger(line).value;
  if (converted == numberOf(stored, setting)) return std::nullopt;
  return std::to_string(converted);
}

}  // namespace kelpo
