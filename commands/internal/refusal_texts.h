// Why the commands refuse a value, in the words of a refusal's message.
#pragma once

#include <string>
#include <string_view>

#include "console/value_forms.h"
#include "console/character_set.h"
#include "rules/setting_rules.h"

namespace kelpo {

// Why the line (code page bytes, as given) is not taken.
std::string whyRefused(Refusal refusal, std::string_view line);

// Why a command-line value could not be read as text at all.
std::string whyNotRead(GivenValue::Fault fault, const CharacterSet& set);

}  // namespace kelpo
