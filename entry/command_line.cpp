#include "entry/command_line.h"

#include <getopt.h>

namespace kelpo {
namespace {

constexpr option kLongOptions[] = {
    {"directory", required_argument, nullptr, 'C'},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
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

std::string quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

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
      case ':':
        return mistake("option " + quoted(writtenOption(argv[optind - 1], optopt)) +
                       " needs a directory");
      default: {
        // optopt holds the letter of an unknown short option, the letter of a long
        // option given a value it takes none, and 0 for a long option that does not
        // exist. A long option's word is the one getopt has just stepped over.
        const bool known = optopt == 'h' || optopt == 'V';
        if (optopt != 0 && !known)
          return mistake("unknown option " + quoted(writtenOption("-", optopt)));
        const std::string written = writtenOption(argv[optind - 1], optopt);
        if (known) return mistake("option " + quoted(written) + " takes no value");
        return mistake("unknown option " + quoted(written));
      }
    }
  }
  if (optind < argc) return mistake("unexpected argument " + quoted(argv[optind]));
  if (help) {
    line.action = CommandLine::Action::kHelp;
  } else if (version) {
    line.action = CommandLine::Action::kVersion;
  }
  return line;
}

std::string_view usageText() {
  return "Usage: kelpocfg [OPTION]...\n"
         "Edit the settings of the Kelpo door game and its lock-out list, in the game's\n"
         "directory (the current directory unless -C names another).\n"
         "\n"
         "  -C, --directory=DIR  edit the game files in DIR\n"
         "  -h, --help           show this help and exit\n"
         "  -V, --version        show the version and exit\n"
         "\n"
         "Files: KELPO.CFG (the game's settings), SECURITY.NOT (the security levels\n"
         "whose callers may not play).\n"
         "See kelpocfg(1).\n";
}

std::string versionText() { return std::string("kelpocfg ") + KELPO_VERSION + "\n"; }

}  // namespace kelpo
