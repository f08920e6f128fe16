/*
 * Turns an input text into a list of changes, one for each line that is not skipped. Later lines
 * stay later in the list, and each change carries the input's name and line number for messages.
 */
#include "commands/state_lines.h"

#include <string_view>

#include "commands/setting_names.h"
#include "console/value_forms.h"
#include "rules/setting_rules.h"

namespace kelpo {

std::string stateInputName(const StateInput& input) {
  return input.path == "-" ? "standard input" : quotedName(input.path);
}

std::vector<Change> stateChanges(const StateInput& input) {
  std::vector<Change> changes;
  const std::string name = stateInputName(input);
  const std::string listLine = std::string(kLockoutListName) + "=";
  const std::string lockoutLine = std::string(kLockoutName) + "=";
  const std::string reservedLine =
      std::string(nameOf(Setting::kReservedNumber)) + "=";
  std::string_view text = input.text;
  // Skipped lines are counted too, so the number matches what an editor shows.
  for (int number = 1; !text.empty(); ++number) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A last line without LF is still taken, and an LF at the very end adds no empty line.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // A file kept with CR LF line ends reads as the lines --show wrote.
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.empty() || line.starts_with('#') || line.starts_with(reservedLine)) continue;
    // A plain setting keeps its whole NAME=VALUE; the two lock-out kinds below keep only the
    // value, so lockout=BOB leaves BOB.
    Change change{Change::Kind::kRestore, std::string(line),
                  name + " line " + std::to_string(number)};
    if (line.starts_with(listLine)) {
      change.kind = Change::Kind::kLockoutList;
      change.argument.erase(0, listLine.size());
    } else if (line.starts_with(lockoutLine)) {
      change.kind = Change::Kind::kLockoutAdd;
      change.argument.erase(0, lockoutLine.size());
    }
    changes.push_back(std::move(change));
  }
  return changes;
}

}  // namespace kelpo
