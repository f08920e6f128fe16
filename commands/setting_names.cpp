/*
 * Ties each setting to its command name in one table and answers lookups both ways from it. The
 * lists for reading and for setting are built from the same rows, so a new row shows up in both,
 * with the lock-out names after the settings.
 */
#include "commands/setting_names.h"

namespace kelpo {
namespace {

constexpr SettingName kNames[] = {
    {"sysop-name", Setting::kSysopName},
    {"bbs-name", Setting::kBbsName},
    {"turns", Setting::kTurnsPerUser},
    {"minutes", Setting::kMinutesAwarded},
    {"reserved", Setting::kReservedNumber},
    {"fast-logon-bypass", Setting::kFastLogonBypass},
    {"after-game-program", Setting::kAfterGameProgram},
    {"highest-number", Setting::kHighestNumber},
};
// Catches a missing or extra row when building, but not a repeated one.
static_assert(std::size(kNames) == kSettingCount);

}  // namespace

std::span<const SettingName> settingNames() { return kNames; }

std::optional<Setting> settingNamed(std::string_view name) {
  for (const SettingName& entry : kNames) {
    if (entry.name == name) return entry.setting;
  }
  return std::nullopt;
}

std::string_view nameOf(Setting setting) {
  for (const SettingName& entry : kNames) {
    if (entry.setting == setting) return entry.name;
  }
  // Empty when no row has the setting.
  return {};
}

std::vector<std::string_view> namesGetReads() {
  std::vector<std::string_view> names;
  for (const SettingName& entry : kNames) names.push_back(entry.name);
  names.push_back(kLockoutListName);
  return names;
}

std::vector<std::string_view> namesSetTakes() {
  std::vector<std::string_view> names;
  for (const SettingName& entry : kNames) {
    if (entry.setting != Setting::kReservedNumber) names.push_back(entry.name);
  }
  names.push_back(kLockoutListName);
  names.push_back(kLockoutName);
  return names;
}

std::string listedNames(bool withReserved) {
  std::string listed;
  // The names view constants, so they stay valid after the temporary list is gone.
  for (const std::string_view name : withReserved ? namesGetReads() : namesSetTakes()) {
    if (!listed.empty()) listed += ", ";
    listed += name;
  }
  return listed;
}

}  // namespace kelpo
