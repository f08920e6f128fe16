// The command line as read, before anything is touched.
#include "entry/command_line.h"

#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace kelpo {
namespace {

using Action = CommandLine::Action;

// Builds the argument list as main receives it: the program's name first, then the words, then a
// null pointer that the count leaves out. For {"-C", "game"} the parser gets a count of 3 and four
// pointers.
CommandLine parsed(std::vector<std::string> words) {
  words.insert(words.begin(), "kelpocfg");
  std::vector<char*> argv;
  // The pointers lead into the strings' own storage, so words must not grow once this loop has
  // begun. That is why the program's name is inserted first.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  return parseCommandLine(static_cast<int>(words.size()), argv.data());
}

// A directory's name may stand in the same word, after an equals sign or in the next word, and all
// three forms must give the same list. A lone -- ends the options and adds nothing, so the action
// stays kRun.
TEST(CommandLineTest, OptionsAndTheirActions) {
  struct Case {
    std::vector<std::string> words;
    Action action;
    std::vector<std::string> directories;
  };
  const Case cases[] = {
      {{}, Action::kRun, {}},
      {{"-h"}, Action::kHelp, {}},
      {{"--help"}, Action::kHelp, {}},
      {{"-V"}, Action::kVersion, {}},
      {{"--version"}, Action::kVersion, {}},
      {{"--vers"}, Action::kVersion, {}},  // a long option may be shortened
      {{"-V", "-h"}, Action::kHelp, {}},   // help wins over version
      {{"-C", "game"}, Action::kRun, {"game"}},
      {{"-Cgame"}, Action::kRun, {"game"}},
      {{"--directory=game"}, Action::kRun, {"game"}},
      {{"--directory", "game"}, Action::kRun, {"game"}},
      {{"-C", "a", "--dir=b"}, Action::kRun, {"a", "b"}},  // each from the one before
      {{"-C", "-h"}, Action::kRun, {"-h"}},                // the directory's name is -h
      {{
           "--",
       },
       Action::kRun,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.words));
    const CommandLine line = parsed(c.words);
    // The mistake is printed on failure, so a row refused by accident tells its reason.
    EXPECT_EQ(line.action, c.action) << line.mistake;
    EXPECT_EQ(line.directories, c.directories);
  }
}

// The whole text is compared, so a changed wording or a new option that shares a prefix with a
// shortened one shows up here. Reading goes on after -h within the same word: -hx names -x, and
// -hC still wants its directory. The short -v is reported under its long name, while -C is
// reported as typed.
TEST(CommandLineTest, EachMistakeIsOneLineThatNamesIt) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"somefile"}, "unexpected argument 'somefile'"},
      {{"--", "-h"}, "unexpected argument '-h'"},
      {{"-x"}, "unknown option '-x'"},
      {{"-hx"}, "unknown option '-x'"},
      {{"--bogus=1"}, "unknown option '--bogus'"},
      {{"-C"}, "option '-C' needs a directory"},
      {{"-hC"}, "option '-C' needs a directory"},
      {{"--directory"}, "option '--directory' needs a directory"},
      {{"--help=yes"}, "option '--help' takes no value"},
      {{"--version=2"}, "option '--version' takes no value"},
      {{"-h", "--bogus"}, "unknown option '--bogus'"},  // a mistake wins over help
      {{"-C", "game", "extra"}, "unexpected argument 'extra'"},
      // The commands' options: their values, and the ones that cannot go together.
      {{"--set"}, "option '--set' needs NAME=VALUE"},
      {{"--get"}, "option '--get' needs a setting's name"},
      {{"--lockout-add"}, "option '--lockout-add' needs a security level"},
      {{"--show=all"}, "option '--show' takes no value"},
      {{"--d", "game"}, "option '--d' is ambiguous (--directory, --dry-run)"},
      {{"--lockout=guest"}, "option '--lockout' is ambiguous (--lockout-add, --lockout-remove)"},
      {{"--check=1"}, "option '--check' takes no value"},
      {{"--check", "--set", "turns=5"}, "option '--check' goes alone"},
      {{"--show", "--get=turns"}, "options '--show' and '--get' cannot go together"},
      {{"--get=turns", "--get=minutes"}, "option '--get' may be given once"},
      {{"--dry-run"}, "option '--dry-run' needs '--set', '--set-from', '--lockout-add' or '--lockout-remove'"},
      {{"--strict", "--show"}, "option '--strict' needs '--set'"},
      {{"-v", "--get=turns"},
       "option '--verbose' needs '--set', '--set-from', '--lockout-add', '--lockout-remove' "
       "or '--check'"},
      {{"--dry-run", "--show"},
       "option '--dry-run' needs '--set', '--set-from', '--lockout-add' or '--lockout-remove'"},
  };
  for (const auto& [words, mistake] : cases) {
    SCOPED_TRACE(::testing::PrintToString(words));
    const CommandLine line = parsed(words);
    EXPECT_EQ(line.action, Action::kMistake);
    EXPECT_EQ(line.mistake, mistake);
  }
}

// Sets and lockout changes share one list, so a set given after a lockout stays after it. The line
// mixes values after an equals sign with values in the next word, and both must end up as the same
// plain argument.
TEST(CommandLineTest, TheCommandsOptionsKeepTheirOrder) {
  const CommandLine line =
      parsed({"-C", "game", "--set", "turns=5", "--lockout-add=guest", "--set=minutes=60",
              "--lockout-remove", "twit", "--dry-run", "--show"});
  ASSERT_EQ(line.action, Action::kCommands) << line.mistake;
  EXPECT_EQ(line.directories, std::vector<std::string>{"game"});
  const std::vector<Change> expected = {{Change::Kind::kSet, "turns=5"},
                                        {Change::Kind::kLockoutAdd, "guest"},
                                        {Change::Kind::kSet, "minutes=60"},
                                        {Change::Kind::kLockoutRemove, "twit"}};
  // Stops the test here on a wrong length, since the loop below would index past the end of a
  // shorter list.
  ASSERT_EQ(line.commands.changes.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(line.commands.changes[i].kind, expected[i].kind);
    EXPECT_EQ(line.commands.changes[i].argument, expected[i].argument);
  }
  EXPECT_TRUE(line.commands.dryRun);
  EXPECT_TRUE(line.commands.show);
  // One of these options is enough to turn the run from kRun into kCommands.
  EXPECT_EQ(parsed({"--check"}).action, Action::kCommands);
  EXPECT_EQ(parsed({"--get=turns"}).commands.get, "turns");
}

// --wait's seconds: whole or decimal, up to a year; anything else is named in the mistake.
TEST(CommandLineTest, TheWaitTakesSecondsUpToAYear) {
  // The largest value is 366 days of 86400 seconds, 31622400. In milliseconds that no longer fits
  // 32 bits, hence the long long.
  const std::pair<std::string, long long> taken[] = {
      {"5", 5000}, {"0.5", 500}, {".5", 500}, {"5.", 5000}, {"0", 0}, {"31622400", 31622400000}};
  for (const auto& [seconds, milliseconds] : taken) {
    SCOPED_TRACE(seconds);
    const CommandLine line = parsed({"--wait=" + seconds, "--set", "turns=5"});
    ASSERT_EQ(line.action, Action::kCommands) << line.mistake;
    // A limit that was left unset fails here too, because an empty optional equals no duration,
    // not even zero.
    EXPECT_EQ(line.commands.wait.limit, std::chrono::milliseconds(milliseconds));
  }
  // Without an equals sign the next word is not taken as the seconds: --set stays an option of its
  // own. No limit means waiting without end, which must stay distinct from the limit of 0 that "0"
  // gives.
  const CommandLine forever = parsed({"--wait", "--set", "turns=5"});
  EXPECT_TRUE(forever.commands.wait.waits);
  EXPECT_FALSE(forever.commands.wait.limit.has_value());
  // Signs, exponents and leading blanks are refused although the usual number conversions of the C
  // library take them. The last value has twenty digits and exceeds 64 bits; it must be reported
  // as too long a wait, not wrap round to a small one.
  const std::pair<std::string, std::string> refused[] = {
      {"abc", "takes a number of seconds, not 'abc'"},
      {"", "takes a number of seconds, not ''"},
      {"-1", "takes a number of seconds, not '-1'"},
      {"1e3", "takes a number of seconds, not '1e3'"},
      {" 5", "takes a number of seconds, not ' 5'"},
      {"1.2.3", "takes a number of seconds, not '1.2.3'"},
      {"31622401", "waits at most 31622400 seconds (a year), not '31622401'"},
      {"99999999999999999999", "waits at most 31622400 seconds (a year), not '99999999999999999999'"},
  };
  for (const auto& [seconds, mistake] : refused) {
    SCOPED_TRACE(seconds);
    const CommandLine line = parsed({"--wait=" + seconds, "--set", "turns=5"});
    EXPECT_EQ(line.action, Action::kMistake);
    EXPECT_EQ(line.mistake, "option '--wait' " + mistake);
  }
}

TEST(CommandLineTest, HelpAndVersionTexts) {
  const std::string version = versionText();
  // The first line is compared with its line end. If the text had no line end, find would give
  // npos, adding 1 would make it 0, and the empty string would fail the comparison.
  EXPECT_EQ(version.substr(0, version.find('\n') + 1),
            std::string("kelpocfg ") + KELPO_PROJECT_VERSION + "\n");
  // The pattern accepts any year from 2000 to 2099, so the test does not change with the year. The
  // line ends on both sides make it match a whole line.
  EXPECT_TRUE(std::regex_search(version, std::regex("\nCopyright \\(C\\) 20[0-9][0-9] .+\n")));
  for (const char* part :
       {"\nLicense MIT: ", "\nThere is NO WARRANTY, to the extent permitted by law.\n"}) {
    EXPECT_NE(version.find(part), std::string::npos) << part;
  }
  const std::string_view usage = usageText();
  for (const char* part :
       {"Usage: kelpocfg [OPTION]...\n", "-C, --directory=DIR", "-h, --help", "-V, --version",
        "--show", "--get=NAME", "--set NAME=VALUE", "--lockout-add=LEVEL", "--lockout-remove=LEVEL",
        "--dry-run", "--check", "KELPO.CFG", "SECURITY.NOT", "goes in double quotes",
        "Exit status: 0", "\n75 ", "See kelpocfg(1).\n"}) {
    // Parts that begin with a line end must stand at the start of a line, as the exit status 75
    // does.
    EXPECT_NE(usage.find(part), std::string_view::npos) << part;
  }
  // Made from the table of options: every line fits an 80-column terminal.
  std::istringstream lines{std::string(usage)};
  // getline drops the line end, so the size is the text alone; 79 leaves the last column free.
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 79u) << line;
}

}  // namespace
}  // namespace kelpo
