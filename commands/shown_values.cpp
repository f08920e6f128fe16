/*
 * Writes values so that they can be given back unchanged. Each text goes to typedForm with a test
 * that runs a candidate line through the value's own rule.
 */
#include "commands/internal/shown_values.h"

#include "console/value_forms.h"
#include "rules/lockout_rules.h"

namespace kelpo {

std::string shownValue(const Settings& settings, Setting setting, const CharacterSet& set) {
  if (!isTextSetting(setting)) return std::to_string(numberOf(settings, setting));
  const std::string& value = textOf(settings, setting);
  return typedForm(value, set,
                   [&](std::string_view line) { return answerGives(setting, line, value); });
}

std::string shownLevel(const std::string& name, const CharacterSet& set) {
  return typedForm(name, set, [&](std::string_view line) {
    const TypedLevel typed = typedLevelName(line);
    // Being accepted is not enough: a line that the prompt turns into another name does not count.
    return !typed.refusal && typed.name == name;
  });
}

std::string shownList(const LockoutList& list, const CharacterSet& set) {
  std::string shown;
  for (int slot = 0; slot < filledLength(list); ++slot) {
    if (slot > 0) shown += ',';
    shown += shownLevel(list.slots[slot], set);
  }
  return shown;
}

}  // namespace kelpo
