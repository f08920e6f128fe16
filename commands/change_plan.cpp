/*
 * Works out, without writing anything, whether a save is due for the settings file and the
 * lock-out file, and the lines that tell what it changes. Settings are compared by file bytes, the
 * lock-out list by its names, so a list with unchanged names is left alone whatever form its file
 * has. Each plan tells the changed values first. It then gives formLine the bytes the loaded
 * values would be saved as, which keeps changes of form apart from changes of value.
 */
#include "commands/internal/change_plan.h"

#include <algorithm>
#include <functional>
#include <span>

#include "commands/internal/form_changes.h"
#include "commands/internal/shown_values.h"
#include "commands/setting_names.h"
#include "rules/answers.h"
#include "rules/lockout_rules.h"
#include "storage/dos_names.h"

namespace kelpo {
namespace {

// The line for a file the save makes or rewrites whatever its values: created, or
// rewritten in the form the menu saves, naming what the rewrite changes.
// `lineNow` gives a line's number in the file saved, or 0 for a line the save drops, whose
// form is then not told.
std::optional<std::string> formLine(std::string_view name, const std::optional<std::string>& file,
                                    const std::string& savedAsLoaded,
                                    const std::function<int(int line)>& lineNow = {}) {
  std::string line(name);
  if (!file) return line + ": created\n";
  if (*file == savedAsLoaded) return std::nullopt;
  line += ": rewritten as the menu saves it";
  std::vector<FormChange> told = file->empty()
                                     ? std::vector<FormChange>{{"the defaults an empty file gives"}}
                                     : formChanges(*file, savedAsLoaded);
  if (lineNow) {
    std::vector<FormChange> kept;
    for (FormChange change : told) {
      if (change.line != 0 && (change.line = lineNow(change.line)) == 0) continue;
      kept.push_back(std::move(change));
    }
    // Nothing is told when all the changes sat on dropped lines. If there were none to begin with,
    // the bare rewritten line still stands.
    if (kept.empty() && !told.empty()) return std::nullopt;
    told = std::move(kept);
  }
  const std::string changes = joinedChanges(told);
  if (!changes.empty()) line += ": " + changes;
  return line + "\n";
}

std::span<const std::string> namesOf(const LockoutList& list) {
  // The span points into the list's own slots, so the list must outlive it.
  return std::span(list.slots).first(static_cast<std::size_t>(filledLength(list)));
}

bool listed(std::span<const std::string> names, const std::string& name) {
  return std::any_of(names.begin(), names.end(),
                     [&](const std::string& slot) { return sameLevel(slot, name); });
}

bool sameNames(std::span<const std::string> a, std::span<const std::string> b) {
  // Given both ends, std::equal also finds lists of different lengths unequal.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const std::string& x, const std::string& y) { return sameLevel(x, y); });
}

std::string joinedLevels(std::span<const std::string> names, const CharacterSet& set) {
  std::string joined;
  for (const std::string& name : names) {
    if (!joined.empty()) joined += ',';
    joined += shownLevel(upperCased(name), set);
  }
  return joined;
}

}  // namespace

FilePlan planSettings(const std::optional<std::string>& file, const Settings& loaded,
                      const Settings& changed, const CharacterSet& set) {
  FilePlan plan;
  // A file that is not there is written even when no value changes.
  plan.write = !file || *file != settingsFileBytes(changed);
  if (!plan.write) return plan;
  for (const SettingName& entry : settingNames()) {
    const std::string old = shownValue(loaded, entry.setting, set);
    const std::string now = shownValue(changed, entry.setting, set);
    if (old != now)
      plan.lines.push_back(std::string(entry.name) + ": " + old + " -> " + now + "\n");
  }
  if (auto line = formLine(kSettingsFileName, file, settingsFileBytes(loaded))) {
    plan.lines.push_back(std::move(*line));
  }
  // Reached when the bytes differ but the values are shown alike and the form is already the
  // menu's; a plan that writes thus has at least one line.
  if (plan.lines.empty()) plan.lines.push_back(std::string(kSettingsFileName) + ": rewritten\n");
  return plan;
}

FilePlan planLockoutList(const std::optional<std::string>& file, const LockoutList& loaded,
                         const LockoutList& changed, const CharacterSet& set) {
  const auto before = namesOf(loaded);
  const auto after = namesOf(changed);
  FilePlan plan;
  plan.write = !sameNames(before, after);
  if (!plan.write) return plan;
  const std::string name(kLockoutName);
  // Taking names out and adding new ones after the rest, as the editor does, gives
  // `expected`; any other order is told as a whole.
  std::vector<std::string> expected;
  // From A,B,C to A,C,D, `expected` becomes A,C and then A,C,D, so only the removal and the
  // addition are told. Had the new list been D,A,C, an order line would follow them.
  for (const std::string& level : before) {
    if (listed(after, level)) {
      expected.push_back(level);
    } else {
      plan.lines.push_back(name + ": - " + shownLevel(upperCased(level), set) + "\n");
    }
  }
  for (const std::string& level : after) {
    if (listed(before, level)) continue;
    expected.push_back(level);
    plan.lines.push_back(name + ": + " + shownLevel(upperCased(level), set) + "\n");
  }
  if (!sameNames(expected, after)) {
    plan.lines.push_back(name + ": order " + joinedLevels(expected, set) + " -> " +
                         joinedLevels(after, set) + "\n");
  }
  // For a list left empty, the removals above tell everything.
  if (!after.empty()) {
    LockoutList savedAsLoaded = loaded;
    // The save upper-cases the names too, so the comparison must.
    upperCaseFilledPrefix(savedAsLoaded);
    // A line of the list loaded is, in the list saved, where its name now stands.
    const auto lineNow = [&](int line) {
      // Lines count from 1, slots from 0; a line past the loaded names has no place in the new
      // list.
      if (line > static_cast<int>(before.size())) return 0;
      const auto now = std::find_if(after.begin(), after.end(), [&](const std::string& level) {
        return sameLevel(level, before[line - 1]);
      });
      return now == after.end() ? 0 : static_cast<int>(now - after.begin()) + 1;
    };
    if (auto line = formLine(kLockoutFileName, file, lockoutFileBytes(savedAsLoaded), lineNow)) {
      plan.lines.push_back(std::move(*line));
    }
  }
  return plan;
}

}  // namespace kelpo
