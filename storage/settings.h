// The game's eight settings and KELPO.CFG, the file that holds them: eight CR LF lines
// in field order.
#pragma once

#include <cstdint>
#include <string>

namespace kelpo {

class GameDirectory;

struct Settings {
  std::string sysopName = "Tamsel";
  std::string bbsName = "Quorvane";
  std::int16_t turnsPerUser = 3;
  std::int16_t minutesAwarded = 30;
  std::int32_t reservedNumber = 0;  // carried through unchanged; no screen shows it
  std::string fastLogonBypass = "Y";
  std::string afterGameProgram = "NONE";
  std::int16_t highestNumber = 100;
  bool operator==(const Settings&) const = default;
};

// Creates an empty KELPO.CFG at once when there is none; an empty file gives the
// defaults. Throws RuntimeFailure for a file that cannot be read as settings.
void loadSettings(Settings& settings, const GameDirectory& directory);

// Replaces KELPO.CFG with the record's eight lines; on a failure the old file stays.
void saveSettings(const Settings& settings, const GameDirectory& directory);

}  // namespace kelpo
