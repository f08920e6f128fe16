#include "entry/command_line.h"

#include <getopt.h>

#include "console/quoted_name.h"

namespace kelpo {
namespace {

// The commands' options have no letter; their codes lie past every byte.
enum CommandOption : int {
  kShow = 256,
  kGet,
  kSet,
  kDryRun,
  kLockoutAdd,
  kLockoutRemove,
  kCheck,
};

constexpr option kLongOptions[] = {
    {"directory", required_argument, nullptr, 'C'},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {"show", no_argument, nullptr, kShow},
    {"get", required_argument, nullptr, kGet},
    {"set", required_argument, nullptr, kSet},
    {"dry-run", no_argument, nullptr, kDryRun},
    {"lockout-add", required_argument, nullptr, kLockoutAdd},
    {"lockout-remove", required_argument, nullptr, kLockoutRemove},
    {"check", no_argument, nullptr, kCheck},
    {nullptr, 0, nullptr, 0},
};
// '+': the first operand ends the options (it is a mistake either way, and the
// arguments stay in the order given); ':': a missing argument is told apart.
constexpr char kShortOptions[] = "+:C:hV";

// The option as the user wrote it: a long one from its word (without a "=value"), a
// short one by its letter, since it may sit in a cluster such as -hC.
std::string writtenOption(const char* word, int letter) {
  const std::string_view text(word);
  if (text.starts_with("--")) return std::string(text.substr(0, text.find('=')));
  return std::string("-") + static_cast<char>(letter);
}

// Whatever was typed, so that its controls never reach the terminal as themselves.
std::string quoted(std::string_view text) { return quotedName(text); }

// What an option that takes a value is missing without one.
std::string_view valueNeeded(int option) {
  switch (option) {
    case kGet:
      return "a setting's name";
    case kSet:
      return "NAME=VALUE";
    case kLockoutAdd:
    case kLockoutRemove:
      return "a security level";
    default:
      return "a directory";
  }
}

// "--directory, --dry-run": the long options a shortened word could stand for, when
// it could stand for more than one.
std::string longOptionsStartingWith(std::string_view written) {
  if (!written.starts_with("--") || written.size() == 2) return {};
  const std::string_view word = written.substr(2);
  std::string matches;
  int count = 0;
  for (const option& entry : kLongOptions) {
    if (entry.name == nullptr || !std::string_view(entry.name).starts_with(word)) continue;
    matches += (count++ == 0 ? "--" : ", --") + std::string(entry.name);
  }
  return count > 1 ? matches : std::string();
}

bool takesNoValue(int option) {
  return option == 'h' || option == 'V' || option == kShow || option == kDryRun || option == kCheck;
}

// What getopt did not take, worded. `letter` is its optopt: the letter of an unknown
// short option, the letter of a long option given a value it takes none, and 0 for a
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

}  // namespace

CommandLine parseCommandLine(int argc, char* const argv[]) {
  CommandLine line;
  bool help = false;
  bool version = false;
  opterr = 0;  // the mistakes are worded here
  optind = 0;  // a full restart of getopt's scan, also for a second parse
  const auto mistake = [&line](std::string text) {
    line.action = CommandLine::Action::kMistake;
    line.mistake = std::move(text);
    return line;
  };
  for (;;) {
    const int option = getopt_long(argc, argv, kShortOptions, kLongOptions, nullptr);
    if (option == -1) break;
    switch (option) {
      case 'C':
        line.directories.emplace_back(optarg);
        break;
      case 'h':
        help = true;
        break;
      case 'V':
        version = true;
        break;
      case kShow:
        line.commands.show = true;
        break;
      case kGet:
        if (line.commands.get) return mistake("option '--get' may be given once");
        line.commands.get = optarg;
        break;
      case kSet:
        line.commands.changes.push_back({Change::Kind::kSet, optarg});
        break;
      case kLockoutAdd:
        line.commands.changes.push_back({Change::Kind::kLockoutAdd, optarg});
        break;
      case kLockoutRemove:
        line.commands.changes.push_back({Change::Kind::kLockoutRemove, optarg});
        break;
      case kDryRun:
        line.commands.dryRun = true;
        break;
      case kCheck:
        line.commands.check = true;
        break;
      case ':':
        return mistake("option " + quoted(writtenOption(argv[optind - 1], optopt)) + " needs " +
                       std::string(valueNeeded(optopt)));
      default:
        return mistake(notTaken(argv[optind - 1], optopt));
    }
  }
  if (optind < argc) return mistake("unexpected argument " + quoted(argv[optind]));
  if (help) {
    line.action = CommandLine::Action::kHelp;
  } else if (version) {
    line.action = CommandLine::Action::kVersion;
  } else if (line.commands.wanted()) {
    if (std::string clash = combinationMistake(line.commands); !clash.empty()) {
      return mistake(std::move(clash));
    }
    line.action = CommandLine::Action::kCommands;
  }
  return line;
}

std::string joinedDirectory(std::string_view before, std::string_view next) {
  if (next.empty() || next.starts_with('/') || before.empty()) return std::string(next);
  std::string joined(before);
  if (!joined.ends_with('/')) joined += '/';
  return joined += next;
}

std::string_view usageText() {
  return "Usage: kelpocfg [OPTION]...\n"
         "Edit the settings of the Kelpo door game and its lock-out list, in the game's\n"
         "directory (the current directory unless -C names another).\n"
         "\n"
         "  -C, --directory=DIR       edit the game files in DIR\n"
         "  -h, --help                show this help and exit\n"
         "  -V, --version             show the version and exit\n"
         "\n"
         "Without the menu, for scripts; no terminal is touched:\n"
         "      --show                print the settings and lock-out names, NAME=VALUE\n"
         "      --get=NAME            print one setting's value alone\n"
         "      --set NAME=VALUE      set a value as if typed at its screen; repeatable\n"
         "      --lockout-add=LEVEL   add a security level to the lock-out list\n"
         "      --lockout-remove=LEVEL\n"
         "                            take one out of it\n"
         "      --dry-run             with changes: print them and write nothing\n"
         "      --check               report where the game reads the files otherwise\n"
         "                            than they look; status 1 when anything is reported\n"
         "Settings: sysop-name, bbs-name, turns, minutes, reserved (shown only),\n"
         "fast-logon-bypass, after-game-program, highest-number.\n"
         "\n"
         "Files: KELPO.CFG (the game's settings), SECURITY.NOT (the security levels\n"
         "whose callers may not play).\n"
         "See kelpocfg(1).\n";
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
