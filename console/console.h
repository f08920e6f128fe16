// What the screens call: the screen operations, line input with a prompt and the
// "Redo from start" cycle, and the Ctrl+Break check made before every step.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/screen.h"
#include "console/console_device.h"

namespace kelpo {

enum class PromptStyle {
  kQuestion,      // the prompt, then "? "; Enter ends the line
  kPlain,         // the prompt alone; Enter ends the line
  kQuestionStay,  // like kQuestion, but the cursor stays after the typed text
};

class Console {
 public:
  // The screen in the given text mode, or the usual 80x25 one; the cursor starts at
  // start (see Screen).
  Console(ConsoleDevice& device, ScreenGeometry geometry, CursorPosition start);
  Console(ConsoleDevice& device, CursorPosition start) : Console(device, kUsualGeometry, start) {}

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

  Screen& screen() { return screen_; }
  ConsoleDevice& device() { return device_; }

 private:
  ConsoleDevice& device_;
  Screen screen_;
};

}  // namespace kelpo
