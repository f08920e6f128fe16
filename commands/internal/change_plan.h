// What a run's changes do to each game file, decided in one place: a file is written
// exactly when the bytes its save would write differ from the file's, and the lines
// --dry-run and --verbose print for it are derived from the same comparison, so that
// nothing printed means nothing written. The lock-out list counts as changed only when
// its names in slot order differ, letter case aside, from those loaded.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "console/character_set.h"
#include "storage/lockout_list.h"
#include "storage/settings.h"

namespace kelpo {

struct FilePlan {
  bool write = false;
  std::vector<std::string> lines;  // each ends with '\n'; empty exactly when !write
};

// `file`: KELPO.CFG's bytes (nothing when there is none); `loaded`: what they read as.
FilePlan planSettings(const std::optional<std::string>& file, const Settings& loaded,
                      const Settings& changed, const CharacterSet& set);

// `file`: SECURITY.NOT's bytes (nothing when there is none).
FilePlan planLockoutList(const std::optional<std::string>& file, const LockoutList& loaded,
                         const LockoutList& changed, const CharacterSet& set);

}  // namespace kelpo
