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
    return !typed.refusal && typed.name == name;
  });
}

}  // namespace kelpo
