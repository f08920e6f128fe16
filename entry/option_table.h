// The command line's options, one row each. getopt_long's table, --help's lines and the
// shell completions (made at build time by completions/) are all read from these rows,
// so an option added here is parsed, documented and completed at once.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "entry/command_line.h"

namespace kelpo {

// What the options have said so far, before the run's action is chosen from it.
struct OptionsTaken {
  CommandLine line;
  bool help = false;
  bool version = false;
};

enum class OptionValue { kNone, kRequired, kOptional };

// The block of --help an option is listed in.
enum class OptionGroup { kGeneral, kCommands };

// What a shell offers for the option's value.
enum class ValueCompletion {
  kNothing,
  kDirectory,
  kFile,
  kSettingName,        // a name --get reads
  kSettingAssignment,  // NAME= of a name --set takes, then nothing for the value
};

struct OptionRow {
  std::string_view name = {};  // the long name, without "--"
  char letter = 0;        // the short one, or 0 for none
  OptionValue value = OptionValue::kNone;
  // The value as --help writes it after the name, with its separator: "=DIR",
  // " NAME=VALUE", "[=SECONDS]". A space says the shells offer the name without '='.
  std::string_view shownValue = {};
  std::string_view needs = {};  // what a missing value is, worded: "a directory"
  // --help's description; each '\n' starts a line of its own under the first.
  std::string_view help = {};
  OptionGroup group = OptionGroup::kCommands;
  ValueCompletion completion = ValueCompletion::kNothing;
  bool repeatable = false;
  // The options it does not go with, in zsh's exclusion form: "--show --get", or "- *"
  // for one that ends the run on its own.
  std::string_view excludes = {};
  // Takes the option (value is null for none); returns a mistake, or empty.
  std::string (*take)(OptionsTaken& taken, const char* value) = nullptr;
};

std::span<const OptionRow> optionRows();

}  // namespace kelpo
