// Where an editor's fallback or rounding stores an answer as something other than what
// the console converts it to: turns 0 stored as 3, a highest number of 5000 as 1000, an
// empty name as the default, "True" for the fast-logon bypass as N. A script that gave
// the value is told, or, where it asked for strictness, refused.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "rules/setting_rules.h"

namespace kelpo {

// The console's conversion of the line (a number in decimal, a text as its bytes) when
// the setting's rule stores something else; nothing when the line is stored as it
// converts or is refused. Letter case (none for NONE) and yes or no for Y or N are the
// value as given, not a change.
std::optional<std::string> answerTheRuleChanges(Setting setting, std::string_view line);

}  // namespace kelpo
