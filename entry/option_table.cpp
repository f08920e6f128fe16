/*
 * Pairs each option's texts and traits with a small function that records the option in
 * OptionsTaken. parseCommandLine finds a row by getopt's code and calls its `take` with optarg; a
 * non-empty string coming back ends the parse as a mistake. The functions only record, and the
 * action is chosen after the last option, so a flag counts the same wherever it stands, while
 * directories and changes keep the order they were given in.
 */
#include "entry/option_table.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>

#include "console/value_forms.h"

namespace kelpo {
namespace {

// Sets, additions and removals share one list, so their order across kinds survives. The value
// goes in as typed and is not judged here, hence the empty result.
std::string addChange(OptionsTaken& taken, Change::Kind kind, const char* value) {
  taken.line.commands.changes.push_back({kind, value});
  return {};
}

// --wait, or --wait=SECONDS: a whole or decimal number of seconds, at most a year.
std::string takeWait(OptionsTaken& taken, const char* value) {
  LockWait& wait = taken.line.commands.wait;
  wait.waits = true;
  // A bare --wait leaves the limit alone, so after --wait=5 the five seconds still hold.
  if (value == nullptr) return {};
  const std::string_view text(value);
  constexpr int kLongest = 366 * 24 * 60 * 60;
  char* end = nullptr;
  const double seconds = std::strtod(value, &end);
  // strtod alone would accept blanks, signs, exponents, hex, "inf" and "nan", so only digits and
  // points pass. The end test then refuses "1.2.3", where strtod stops after 1.2, and ".", where
  // it converts nothing. An empty text would pass the end test and needs its own; a run of digits
  // too long for a double becomes infinite.
  if (text.empty() || text.find_first_not_of("0123456789.") != std::string_view::npos ||
      end != value + text.size() || !std::isfinite(seconds)) {
    return "option '--wait' takes a number of seconds, not " + quotedName(text);
  }
  // The limit is 31622400 seconds: that number passes, 31622400.5 does not. Testing before the
  // conversion also keeps the milliseconds well within llround's range.
  if (seconds > kLongest) {
    return "option '--wait' waits at most " + std::to_string(kLongest) + " seconds (a year), not " +
           quotedName(text);
  }
  // Rounded to the nearest millisecond: 0.25 gives 250, and 0.0004 gives 0.
  wait.limit = std::chrono::milliseconds(std::llround(seconds * 1000));
  return {};
}

// A row without a letter gets 256 plus its index as getopt's code, so "show", at index 3, is 259.
// Names must be string literals, since getopt is handed name.data() and needs the terminating
// null. Row order is also the order of --help within a group.
constexpr OptionRow kRows[] = {
    {.name = "directory",
     .letter = 'C',
     .value = OptionValue::kRequired,
     .shownValue = "=DIR",
     .needs = "a directory",
     .help = "edit the game files in DIR",
     .group = OptionGroup::kGeneral,
     .completion = ValueCompletion::kDirectory,
     .repeatable = true,
     .take = [](OptionsTaken& taken, const char* value) {
       // Kept one by one, not joined: -C a -C b leaves two entries.
       taken.line.directories.emplace_back(value);
       return std::string();
     }},
    {.name = "help",
     .letter = 'h',
     .help = "show this help and exit",
     .group = OptionGroup::kGeneral,
     .excludes = "- *",
     .take = [](OptionsTaken& taken, const char*) {
       // Parsing goes on after this, so a mistake further along is still reported.
       taken.help = true;
       return std::string();
     }},
    {.name = "version",
     .letter = 'V',
     .help = "show the version and exit",
     .group = OptionGroup::kGeneral,
     .excludes = "- *",
     .take = [](OptionsTaken& taken, const char*) {
       // When both are given, chosen() tests help first, whichever came first.
       taken.version = true;
       return std::string();
     }},
    {.name = "show",
     .help = "print the settings and lock-out names, NAME=VALUE",
     .excludes = "--get --check",
     .take = [](OptionsTaken& taken, const char*) {
       // The parser does not read `excludes`; combinationMistake judges the whole request once
       // every option is in.
       taken.line.commands.show = true;
       return std::string();
     }},
    {.name = "get",
     .value = OptionValue::kRequired,
     .shownValue = "=NAME",
     .needs = "a setting's name",
     .help = "print one setting's value alone",
     .completion = ValueCompletion::kSettingName,
     .excludes = "--show --get --check",
     .take = [](OptionsTaken& taken, const char* value) {
       // There is room for one name, so a second --get is refused rather than replacing the first.
       if (taken.line.commands.get) return std::string("option '--get' may be given once");
       taken.line.commands.get = value;
       return std::string();
     }},
    {.name = "set",
     .value = OptionValue::kRequired,
     .shownValue = " NAME=VALUE",
     .needs = "NAME=VALUE",
     .help = "set a value as if typed at its screen; repeatable",
     .completion = ValueCompletion::kSettingAssignment,
     .repeatable = true,
     .excludes = "--check",
     .take = [](OptionsTaken& taken, const char* value) {
       return addChange(taken, Change::Kind::kSet, value);
     }},
    {.name = "set-from",
     .value = OptionValue::kRequired,
     .shownValue = "=FILE",
     .needs = "a file ('-' for standard input)",
     .help = "set every NAME=VALUE line of FILE (- for standard\n"
             "input) exactly as --show writes it, all or none",
     .completion = ValueCompletion::kFile,
     .excludes = "--check",
     .take = [](OptionsTaken& taken, const char* value) {
       CommandRequest& request = taken.line.commands;
       if (request.setFrom) return std::string("option '--set-from' may be given once");
       // The last member is the number of changes recorded before this option: 1 for --set,
       // --set-from, --set. It keeps the file's place among them. The text stays empty until
       // readStateInput fills it.
       request.setFrom = StateInput{value, {}, request.changes.size()};
       return std::string();
     }},
    {.name = "lockout-add",
     .value = OptionValue::kRequired,
     .shownValue = "=LEVEL",
     .needs = "a security level",
     .help = "add a security level to the lock-out list",
     .repeatable = true,
     .excludes = "--check",
     .take = [](OptionsTaken& taken, const char* value) {
       return addChange(taken, Change::Kind::kLockoutAdd, value);
     }},
    {.name = "lockout-remove",
     .value = OptionValue::kRequired,
     .shownValue = "=LEVEL",
     .needs = "a security level",
     .help = "take a security level out of the lock-out list",
     .repeatable = true,
     .excludes = "--check",
     .take = [](OptionsTaken& taken, const char* value) {
       return addChange(taken, Change::Kind::kLockoutRemove, value);
     }},
    {.name = "wait",
     .value = OptionValue::kOptional,
     .shownValue = "[=SECONDS]",
     .help = "with changes: wait for a lock another run holds,\n"
             "at most SECONDS; status 75 if it is still held",
     .take = takeWait},
    {.name = "dry-run",
     .help = "with changes: print them and write nothing",
     .excludes = "--check",
     .take = [](OptionsTaken& taken, const char*) {
       taken.line.commands.dryRun = true;
       return std::string();
     }},
    {.name = "verbose",
     .letter = 'v',
     .help = "with changes: once saved, print what --dry-run\n"
             "prints; nothing printed means nothing written;\n"
             "with --check: say so when the game reads defaults",
     .take = [](OptionsTaken& taken, const char*) {
       taken.line.commands.verbose = true;
       return std::string();
     }},
    {.name = "strict",
     .help = "refuse a value the screen would store otherwise\n"
             "(turns=0 as 3) instead of telling it",
     .excludes = "--check",
     .take = [](OptionsTaken& taken, const char*) {
       taken.line.commands.strict = true;
       return std::string();
     }},
    {.name = "check",
     .help = "report where the game reads the files otherwise\n"
             "than they look; status 1 when anything is reported",
     .excludes = "--show --get --set --set-from --dry-run --strict --lockout-add --lockout-remove",
     .take = [](OptionsTaken& taken, const char*) {
       // Each option excluded here excludes --check in its own row too, so the two sides must be
       // changed together.
       taken.line.commands.check = true;
       return std::string();
     }},
};

}  // namespace

// The rows are static, so the pointers rowOf() hands out stay valid for the whole run.
std::span<const OptionRow> optionRows() { return kRows; }

}  // namespace kelpo
