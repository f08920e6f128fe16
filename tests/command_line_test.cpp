// The command line as read, before anything is touched.
#include "entry/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelpo {
namespace {

using Action = CommandLine::Action;

CommandLine parsed(std::vector<std::string> words) {
  words.insert(words.begin(), "kelpocfg");
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  return parseCommandLine(static_cast<int>(words.size()), argv.data());
}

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
    EXPECT_EQ(line.action, c.action) << line.mistake;
    EXPECT_EQ(line.directories, c.directories);
  }
}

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
  };
  for (const auto& [words, mistake] : cases) {
    SCOPED_TRACE(::testing::PrintToString(words));
    const CommandLine line = parsed(words);
    EXPECT_EQ(line.action, Action::kMistake);
    EXPECT_EQ(line.mistake, mistake);
  }
}

TEST(CommandLineTest, HelpAndVersionTexts) {
  EXPECT_EQ(versionText(), std::string("kelpocfg ") + KELPO_PROJECT_VERSION + "\n");
  const std::string_view usage = usageText();
  for (const char* part : {"Usage: kelpocfg [OPTION]...\n", "-C, --directory=DIR", "-h, --help",
                           "-V, --version", "KELPO.CFG", "SECURITY.NOT", "See kelpocfg(1).\n"}) {
    EXPECT_NE(usage.find(part), std::string_view::npos) << part;
  }
}

}  // namespace
}  // namespace kelpo
