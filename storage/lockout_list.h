// The security levels whose callers may not play, and SECURITY.NOT, the file that lists
// them one per CR LF line. Only the filled prefix (slot 1 up to the first empty slot)
// counts.
#pragma once

#include <array>
#include <optional>
#include <string>

namespace kelpo {

class GameDirectory;

inline constexpr int kLockoutSlots = 5;

struct LockoutList {
  std::array<std::string, kLockoutSlots> slots;  // slot k is slots[k - 1]; empty = free
  bool operator==(const LockoutList&) const = default;
};

// Creates SECURITY.NOT empty when there is none, then reads up to five names.
void loadLockoutList(LockoutList& list, GameDirectory& directory);

// The list as the load reads it, without creating a missing file: nothing when there is
// no SECURITY.NOT. Throws RuntimeFailure as the load does.
std::optional<LockoutList> readLockoutListIfPresent(const GameDirectory& directory);

// The bytes a save writes for the list: a line for each name of the filled prefix.
// Empty for an empty prefix, whose save leaves no file.
std::string lockoutFileBytes(const LockoutList& list);

// Writes the filled prefix; an empty prefix leaves no SECURITY.NOT behind.
void saveLockoutList(const LockoutList& list, GameDirectory& directory);

}  // namespace kelpo
