// The game's eight settings and KELPO.CFG, the file that holds them: eight CR LF lines
// in field order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kelpo {

class GameDirectory;

// The number to guess lies between 1 and the highest number, which is at most the
// largest; a highest number that is not set, or not usable, is the fallback.
inline constexpr std::int16_t kFallbackHighestNumber = 100;
inline constexpr std::int16_t kLargestHighestNumber = 1000;

// A highest number read from the file that the game cannot use (0, or above the
// largest), and so takes as the fallback.
constexpr bool highestNumberFallsBack(std::int32_t read) {
  return read == 0 || read > kLargestHighestNumber;
}

// Each member starts at the setting's default.
struct Settings {
  std::string sysopName = "Tamsel";
  std::string bbsName = "Quorvane";
  std::int16_t turnsPerUser = 3;
  std::int16_t minutesAwarded = 30;
  std::int32_t reservedNumber = 0;  // carried through unchanged; no screen shows it
  std::string fastLogonBypass = "Y";
  std::string afterGameProgram = "NONE";
  std::int16_t highestNumber = kFallbackHighestNumber;
  bool operator==(const Settings&) const = default;
};

// Creates an empty KELPO.CFG at once when there is none; an empty file gives the
// defaults. Throws RuntimeFailure for a file that cannot be read as settings.
void loadSettings(Settings& settings, GameDirectory& directory);

// The record as the load reads it, without creating a missing file: nothing when there
// is no KELPO.CFG, the defaults when it is empty. Throws RuntimeFailure as the load does.
std::optional<Settings> readSettingsIfPresent(const GameDirectory& directory);

// The bytes a save writes for the record: its eight lines.
std::string settingsFileBytes(const Settings& settings);

// Replaces KELPO.CFG with the record's eight lines; on a failure the old file stays.
void saveSettings(const Settings& settings, GameDirectory& directory);

}  // namespace kelpo
