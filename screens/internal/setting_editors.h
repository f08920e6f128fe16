// One screen per setting: a help text, one typed value, the setting's fallback rule.
#pragma once

namespace kelpo {

class Console;
struct Settings;

void editSysopName(Console& console, Settings& settings);
void editBbsName(Console& console, Settings& settings);
void editTurnsPerUser(Console& console, Settings& settings);
void editMinutesAwarded(Console& console, Settings& settings);
void editFastLogonBypass(Console& console, Settings& settings);
void editAfterGameProgram(Console& console, Settings& settings);
void editHighestNumber(Console& console, Settings& settings);

}  // namespace kelpo
