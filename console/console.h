// What the screens call: the screen operations, line input with a prompt and the
// "Redo from start" cycle, and the Ctrl+Break check made before every step.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/screen.h"
#include "console/console_device.h"

namespace kelpo {

enum class PromptStyle {
  kQuestion,      // the prompt, then "? "; Enter ends the line
  kPlain,         // the prompt alone; Enter ends the line
  kQuestionStay,  // like kQuestion, but the cursor stays after the typed text
};

// Where the cursor starts, asked for only when output before the first clear is to be
// shown (a terminal tells it some time after it is asked).
using StartCursor = std::function<CursorPosition()>;

class Console {
 public:
  // The screen in the given text mode, or the usual 80x25 one; the cursor starts at
  // start (see Screen).
  Console(ConsoleDevice& device, ScreenGeometry geometry, CursorPosition start);
  Console(ConsoleDevice& device, CursorPosition start) : Console(device, kUsualGeometry, start) {}
  // The same, with the start asked for only once screen() is wanted before the first
  // clear: what was done until then is done again from the start told.
  Console(ConsoleDevice& device, ScreenGeometry geometry, StartCursor start);

  void clearScreen();
  void setColour(int foreground, int background);
  void locate(int row, int column);
  void printText(std::string_view text);
  void printLine(std::string_view text);
  void printNumber(std::int32_t number);
  void newLine();

  std::string inputText(std::string_view prompt, PromptStyle style);
  std::int16_t inputInteger(std::string_view prompt, PromptStyle style);
  float inputReal(std::string_view prompt, PromptStyle style);

  // Throws Break when Ctrl+Break is waiting; every operation above starts with it.
  void checkBreak();

  Screen& screen();
  ConsoleDevice& device() { return device_; }

 private:
  // An operation on the screen kept while the start is not yet known, to be done again
  // from the start once it is.
  template <typename Operation>
  void remember(Operation operation) {
    if (start_) sinceStart_.emplace_back(std::move(operation));
  }

  ConsoleDevice& device_;
  Screen screen_;
  StartCursor start_;  // empty once the start is known or no longer matters
  std::vector<std::function<void(Screen&)>> sinceStart_;
};

}  // namespace kelpo
