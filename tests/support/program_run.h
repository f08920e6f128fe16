// The whole program run headless: runProgram around runConfigurator in a game
// directory, keys from a script, and the screens the sysop saw along the way.
//
//   ProgramRun run = runKelpocfg(directory.path(), {"3", "5", "0", "Y", "N"});
//   run.prompts[1]   the screen while the second line was asked for
//   run.end          the screen as the program left it
//
// Screens are compared as two pictures of the rows from row 1 down to the last row
// that shows anything, each row without its trailing blanks: the characters, and the
// colours, where each visible character is the hex digit of its foreground on black
// ('?' on any other background) and a blank on black is a blank.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "console/screen.h"
#include "support/scripted_terminal.h"

namespace kelpo {
class GameDirectory;
}

namespace kelpo::testing_support {

// A scripted terminal that also keeps the screen as it stood each time a new line was
// asked for (the first key of a line is about to be read).
class PromptRecorder : public ScriptedTerminal {
 public:
  KeyEvent readKey() override;

  const std::vector<Screen>& prompts() const { return prompts_; }
  // Called at each new line, after its screen has been kept; for looking at the files
  // while the program waits.
  void onPrompt(std::function<void(int prompt)> look) { look_ = std::move(look); }

 private:
  std::vector<Screen> prompts_;
  bool lineStart_ = true;
  std::function<void(int)> look_;
};

struct ProgramRun {
  int status = -1;
  std::vector<Screen> prompts;  // the screen as each line was asked for, in order
  Screen end;                   // the screen as the program left it
};

// The screen in the given text mode (the usual 80x25 one unless told), starting at the top.
ProgramRun runKelpocfg(GameDirectory& directory, PromptRecorder& terminal,
                       ScreenGeometry geometry = kUsualGeometry);
ProgramRun runKelpocfg(const std::filesystem::path& directory, PromptRecorder& terminal,
                       ScreenGeometry geometry = kUsualGeometry);
// Each line is typed and ended with Enter.
ProgramRun runKelpocfg(const std::filesystem::path& directory,
                       const std::vector<std::string>& lines);

std::string textPicture(const Screen& screen);
std::string colourPicture(const Screen& screen);

struct Picture {
  std::string text;
  std::string colours;

  // The same screen with the rows from firstRow down replaced (text and colours given
  // row by row), or added below it.
  Picture with(int firstRow, const std::vector<std::string>& textRows,
               const std::vector<std::string>& colourRows) const;
  // The same screen with rows put in before the row, the rows from there moving down.
  Picture withInserted(int row, const std::vector<std::string>& textRows,
                       const std::vector<std::string>& colourRows) const;
};

// The screen shows exactly the picture: its characters and its colours, row by row.
::testing::AssertionResult shows(const Screen& screen, const Picture& picture);

}  // namespace kelpo::testing_support
