// The names the commands give the settings, in file order.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rules/setting_rules.h"

namespace kelpo {

struct SettingName {
  std::string_view name;
  Setting setting;
};

std::span<const SettingName> settingNames();

std::optional<Setting> settingNamed(std::string_view name);
std::string_view nameOf(Setting setting);

// "sysop-name, bbs-name, ...", with or without the reserved number, which --set does not
// take.
std::string listedNames(bool withReserved);

// The names --get reads and the names --set takes, in file order, for the shells'
// completions.
std::vector<std::string_view> namesGetReads();
std::vector<std::string_view> namesSetTakes();

// The name of the lock-out list's lines in --show and --dry-run.
inline constexpr std::string_view kLockoutName = "lockout";

}  // namespace kelpo
