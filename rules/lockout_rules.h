// The lock-out list editor's rules, for its screen and for the commands: only the
// filled prefix counts, its names are kept in upper case, and a name is typed as any
// text answer is.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "rules/setting_rules.h"
#include "storage/lockout_list.h"

namespace kelpo {

// Slot 1 up to the slot before the first empty one.
int filledLength(const LockoutList& list);

// What makes a saved list hold upper-case names only.
void upperCaseFilledPrefix(LockoutList& list);

// The name a line typed at the name prompt gives (empty: the slot is emptied), or why
// the screen would not take it.
struct TypedLevel {
  std::string name;
  std::optional<Refusal> refusal;
};
TypedLevel typedLevelName(std::string_view line);

// Names are the same when letters a to z are taken as A to Z.
bool sameLevel(std::string_view a, std::string_view b);

enum class Addition { kAdded, kAlreadyListed, kFull };
// Into the first empty slot, upper-cased, unless the filled prefix holds it already.
Addition addLevel(LockoutList& list, std::string_view name);

// Takes the name out of the filled prefix and moves the later names up; false when it
// was not listed.
bool removeLevel(LockoutList& list, std::string_view name);

}  // namespace kelpo
