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

// The whole lock-out list, as one line of --show: its names in slot order.
inline constexpr std::string_view kLockoutListName = "lockout-list";
// One lock-out name: --set adds it; the lines of --dry-run name it.
inline constexpr std::string_view kLockoutName = "lockout";

// The names --get reads (the settings in file order, then the list) and the names --set
// takes (those but the reserved number, and a lock-out name).
std::vector<std::string_view> namesGetReads();
std::vector<std::string_view> namesSetTakes();

// "sysop-name, bbs-name, ...": the names --get reads, or, withReserved false, --set takes.
std::string listedNames(bool withReserved);

}  // namespace kelpo
