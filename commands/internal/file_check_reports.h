// The reports of --check on one game file: where the game reads it differently from what
// a person sees in it, one line each, "FILE: line N: what the game reads, and why", in
// line order.
#pragma once

#include <string>
#include <string_view>

#include "commands/internal/file_check_layout.h"
#include "commands/internal/file_check_reading.h"
#include "console/character_set.h"

namespace kelpo {

// The reports on KELPO.CFG and on SECURITY.NOT, each line ended by LF; empty when there
// is nothing to report.
std::string settingsFileReports(std::string_view fileName, const TakenFile& taken,
                                const FileLayout& layout, const CharacterSet& set);
std::string lockoutFileReports(std::string_view fileName, const TakenFile& taken,
                               const FileLayout& layout, const CharacterSet& set);

}  // namespace kelpo
