#include "support/command_run.h"

#include "commands/commands.h"
#include "entry/command_line.h"
#include "entry/state_input.h"
#include "storage/game_directory.h"

namespace kelpo::testing_support {

CommandRun runCommandLine(const std::filesystem::path& directory, std::vector<std::string> words,
                          const CharacterSet& set) {
  words.insert(words.begin(), "kelpocfg");
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  CommandLine line = parseCommandLine(static_cast<int>(words.size()), argv.data());
  CommandRun run;
  if (line.action == CommandLine::Action::kMistake) {
    run.status = kExitUsage;
    run.err = line.mistake;
    return run;
  }
  if (line.commands.setFrom) {
    if (std::string failure = readStateInput(*line.commands.setFrom); !failure.empty()) {
      run.status = kExitUsage;
      run.err = "kelpocfg: " + failure;
      return run;
    }
  }
  GameDirectory game(directory);
  CommandOutput output;
  run.status = runCommands(line.commands, game, set, output);
  run.out = output.out;
  run.err = output.err;
  return run;
}

std::vector<std::string> linesOf(const std::string& printed) {
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < printed.size();) {
    const std::size_t end = printed.find('\n', start);
    lines.push_back(printed.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

}  // namespace kelpo::testing_support
