/*
 * Edits the slots as a packed list: the names in use run from index 0 to the first empty slot, and
 * whatever follows is ignored. Adding writes at filledLength() and removing closes the gap, so the
 * names stay together, while comparison and storage share upperCased().
 */
#include "rules/lockout_rules.h"

#include <algorithm>

#include "console/input_conversion.h"
#include "rules/answers.h"

namespace kelpo {

int filledLength(const LockoutList& list) {
  int length = 0;
  while (length < kLockoutSlots && !list.slots[length].empty()) ++length;
  return length;
}

void upperCaseFilledPrefix(LockoutList& list) {
  for (int slot = 0; slot < filledLength(list); ++slot) {
    list.slots[slot] = upperCased(list.slots[slot]);
  }
}

TypedLevel typedLevelName(std::string_view line) {
  TypedLevel typed;
  if ((typed.refusal = typingRefusal(line))) return typed;
  Conversion<std::string> text = convertText(line);
  if (!text.accepted()) {
    typed.refusal = Refusal::kRedoText;
  } else {
    typed.name = std::move(text.value);
  }
  return typed;
}

bool sameLevel(std::string_view a, std::string_view b) { return upperCased(a) == upperCased(b); }

Addition addLevel(LockoutList& list, std::string_view name) {
  const int filled = filledLength(list);
  const auto begin = list.slots.begin();
  // Tested before the room, so a name already in a full list gives kAlreadyListed, not kFull.
  if (std::any_of(begin, begin + filled,
                  [&](const std::string& slot) { return sameLevel(slot, name); })) {
    return Addition::kAlreadyListed;
  }
  if (filled == kLockoutSlots) return Addition::kFull;
  list.slots[filled] = upperCased(name);
  return Addition::kAdded;
}

bool removeLevel(LockoutList& list, std::string_view name) {
  const int filled = filledLength(list);
  for (int slot = 0; slot < filled; ++slot) {
    if (!sameLevel(list.slots[slot], name)) continue;
    // With A, B and C filled, removing A moves B and C to indexes 0 and 1; index 2 is then cleared
    // so that the prefix ends there.
    std::move(list.slots.begin() + slot + 1, list.slots.begin() + filled,
              list.slots.begin() + slot);
    list.slots[filled - 1].clear();
    return true;
  }
  return false;
}

}  // namespace kelpo
