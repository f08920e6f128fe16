// A setting's value and a lock-out name as --show, --dry-run and --check write them: as
// typed at the screen that gives them, or in $'...' form where no typing does.
#pragma once

#include <string>

#include "console/character_set.h"
#include "rules/setting_rules.h"
#include "storage/lockout_list.h"

namespace kelpo {

// Numbers in decimal; texts by typedForm, judged by the setting's own editor rule.
std::string shownValue(const Settings& settings, Setting setting, const CharacterSet& set);

// Judged by the lock-out editor's name prompt.
std::string shownLevel(const std::string& name, const CharacterSet& set);

// The list's names in slot order, each as shownLevel gives it, between commas: a name
// that holds a comma is in double quotes or $'...' form, so listItems splits it back.
std::string shownList(const LockoutList& list, const CharacterSet& set);

}  // namespace kelpo
