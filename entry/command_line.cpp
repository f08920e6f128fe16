#include "entry/command_line.h"

#include <getopt.h>

#include <vector>

#include "commands/setting_names.h"
#include "console/value_forms.h"
#include "entry/option_table.h"

namespace kelpo {
namespace {

// A row's code in getopt's table: its letter, or a number past every byte.
int codeOf(std::size_t row) {
  const OptionRow& entry = optionRows()[row];
  return entry.letter != 0 ? entry.letter : 256 + static_cast<int>(row);
}

const OptionRow* rowOf(int code) {
  const std::span<const OptionRow> rows = optionRows();
  for (std::size_t row = 0; row < rows.size(); ++row) {
    if (codeOf(row) == code) return &rows[row];
  }
  return nullptr;
}

int argumentOf(OptionValue value) {
  switch (value) {
    case OptionValue::kNone:
      return no_argument;
    case OptionValue::kRequired:
      return required_argument;
    case OptionValue::kOptional:
      return optional_argument;
  }
  return no_argument;
}

struct GetoptTables {
  std::vector<option> longOptions;
  // '+': the first operand ends the options (it is a mistake either way, and the
  // arguments stay in the order given); ':': a missing argument is told apart.
  std::string shortOptions = "+:";
};

const GetoptTables& getoptTables() {
  static const GetoptTables tables = [] {
    GetoptTables made;
    const std::span<const OptionRow> rows = optionRows();
    for (std::size_t row = 0; row < rows.size(); ++row) {
      const OptionRow& entry = rows[row];
      made.longOptions.push_back(
          {entry.name.data(), argumentOf(entry.value), nullptr, codeOf(row)});
      if (entry.letter == 0) continue;
      made.shortOptions += entry.letter;
      if (entry.value != OptionValue::kNone) made.shortOptions += ':';
      if (entry.value == OptionValue::kOptional) made.shortOptions += ':';
    }
    made.longOptions.push_back({nullptr, 0, nullptr, 0});
    return made;
  }();
  return tables;
}

// The option as the user wrote it: a long one from its word (without a "=value"), a
// short one by its letter, since it may sit in a cluster such as -hC.
std::string writtenOption(const char* word, int letter) {
  const std::string_view text(word);
  if (text.starts_with("--")) return std::string(text.substr(0, text.find('=')));
  return std::string("-") + static_cast<char>(letter);
}

// Whatever was typed, so that its controls never reach the terminal as themselves.
std::string quoted(std::string_view text) { return quotedName(text); }

// "--directory, --dry-run": the long options a shortened word could stand for, when
// it could stand for more than one.
std::string longOptionsStartingWith(std::string_view written) {
  if (!written.starts_with("--") || written.size() == 2) return {};
  const std::string_view word = written.substr(2);
  std::string matches;
  int count = 0;
  for (const OptionRow& entry : optionRows()) {
    if (!entry.name.starts_with(word)) continue;
    matches += (count++ == 0 ? "--" : ", --") + std::string(entry.name);
  }
  return count > 1 ? matches : std::string();
}

bool takesNoValue(int code) {
  const OptionRow* entry = rowOf(code);
  return entry != nullptr && entry->value == OptionValue::kNone;
}

// What getopt did not take, worded. `letter` is its optopt: the letter of an unknown
// short option, the code of a long option given a value it takes none, and 0 for a
// long option that does not exist. A long option's word is `word`, the one getopt has
// just stepped over.
std::string notTaken(const char* word, int letter) {
  const bool known = takesNoValue(letter);
  if (letter != 0 && !known) return "unknown option " + quoted(writtenOption("-", letter));
  const std::string written = writtenOption(word, letter);
  if (known) return "option " + quoted(written) + " takes no value";
  if (const std::string matches = longOptionsStartingWith(written); !matches.empty()) {
    return "option " + quoted(written) + " is ambiguous (" + matches + ")";
  }
  return "unknown option " + quoted(written);
}

std::string valueMissing(const char* word, int code) {
  const OptionRow* entry = rowOf(code);
  return "option " + quoted(writtenOption(word, code)) + " needs " +
         std::string(entry != nullptr ? entry->needs : "a value");
}

// The action the options taken ask for.
CommandLine chosen(OptionsTaken taken) {
  CommandLine& line = taken.line;
  if (taken.help) {
    line.action = CommandLine::Action::kHelp;
  } else if (taken.version) {
    line.action = CommandLine::Action::kVersion;
  } else if (line.commands.wanted()) {
    line.mistake = combinationMistake(line.commands);
    line.action = line.mistake.empty() ? CommandLine::Action::kCommands
                                       : CommandLine::Action::kMistake;
  }
  return line;
}

}  // namespace

CommandLine parseCommandLine(int argc, char* const argv[]) {
  OptionsTaken taken;
  opterr = 0;  // the mistakes are worded here
  optind = 0;  // a full restart of getopt's scan, also for a second parse
  const auto mistake = [&taken](std::string text) {
    taken.line.action = CommandLine::Action::kMistake;
    taken.line.mistake = std::move(text);
    return taken.line;
  };
  const GetoptTables& tables = getoptTables();
  for (;;) {
    const int code = getopt_long(argc, argv, tables.shortOptions.c_str(),
                                 tables.longOptions.data(), nullptr);
    if (code == -1) break;
    if (code == ':') return mistake(valueMissing(argv[optind - 1], optopt));
    const OptionRow* entry = rowOf(code);
    if (code == '?' || entry == nullptr) return mistake(notTaken(argv[optind - 1], optopt));
    if (std::string refused = entry->take(taken, optarg); !refused.empty()) {
      return mistake(std::move(refused));
    }
  }
  if (optind < argc) return mistake("unexpected argument " + quoted(argv[optind]));
  return chosen(std::move(taken));
}

std::string joinedDirectory(std::string_view before, std::string_view next) {
  if (next.empty() || next.starts_with('/') || before.empty()) return std::string(next);
  std::string joined(before);
  if (!joined.ends_with('/')) joined += '/';
  return joined += next;
}

namespace {

constexpr std::size_t kHelpColumn = 28;  // where the options' descriptions start
constexpr std::size_t kHelpWidth = 79;

// "  -C, --directory=DIR       edit the game files in DIR": the option, then its
// description at the column, or on the line below when the option reaches it.
std::string optionLines(const OptionRow& entry) {
  std::string lines = entry.letter != 0 ? std::string("  -") + entry.letter + ", " : "      ";
  lines += "--" + std::string(entry.name) + std::string(entry.shownValue);
  const std::string indent(kHelpColumn, ' ');
  if (lines.size() + 2 > kHelpColumn) {
    lines += '\n' + indent;
  } else {
    lines.resize(kHelpColumn, ' ');
  }
  for (const char c : entry.help) lines += c == '\n' ? '\n' + indent : std::string(1, c);
  return lines + '\n';
}

std::string optionBlock(OptionGroup group) {
  std::string block;
  for (const OptionRow& entry : optionRows()) {
    if (entry.group == group) block += optionLines(entry);
  }
  return block;
}

// The settings line of the help: every name --get reads, filled to the width.
std::string settingsLines() {
  std::string lines = "Settings:";
  std::size_t lineStart = 0;
  const std::vector<std::string_view> names = namesGetReads();
  for (std::size_t i = 0; i < names.size(); ++i) {
    std::string word(names[i]);
    if (settingNamed(word) == Setting::kReservedNumber) word += " (shown only)";
    word += i + 1 < names.size() ? "," : ".";
    if (lines.size() - lineStart + 1 + word.size() > kHelpWidth) {
      lines += '\n';
      lineStart = lines.size();
    } else {
      lines += ' ';
    }
    lines += word;
  }
  return lines + '\n';
}

}  // namespace

std::string_view usageText() {
  static const std::string text =
      "Usage: kelpocfg [OPTION]...\n"
      "Edit the settings of the Kelpo door game and its lock-out list, in the game's\n"
      "directory (the current directory unless -C names another).\n"
      "\n" +
      optionBlock(OptionGroup::kGeneral) +
      "\n"
      "Without the menu, for scripts; no terminal is touched:\n" +
      optionBlock(OptionGroup::kCommands) + settingsLines() +
      "A value with a comma, or with blanks at either end, goes in double quotes:\n"
      "  --set 'bbs-name=\"Doe, John\"' (the shell's quotes go around them).\n"
      "\n"
      "Exit status: 0 done, and --check found nothing; 1 a failure, or --check\n"
      "reported something; 2 a mistake on the command line, or a value refused;\n"
      "75 a game file locked by another process, or --wait ran out: try again later;\n"
      "128+N ended by signal N (130: a break, Ctrl-C).\n"
      "\n"
      "Files: KELPO.CFG (the game's settings), SECURITY.NOT (the security levels\n"
      "whose callers may not play).\n"
      "See kelpocfg(1).\n";
  return text;
}

// As GNU programs give it: the version, the copyright, the licence and the warranty.
std::string versionText() {
  return std::string("kelpocfg ") + KELPO_VERSION +
         "\n"
         "Copyright (C) " KELPO_RELEASE_YEAR
         " the kelpocfg authors.\n"
         "License MIT: <https://opensource.org/license/mit>.\n"
         "This is free software: you are free to change and redistribute it.\n"
         "There is NO WARRANTY, to the extent permitted by law.\n";
}

}  // namespace kelpo
