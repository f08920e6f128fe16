// The console the screens talk to: screen operations with the break check before each,
// and line input with its prompt and the "Redo from start" cycle. Leaves out how keys
// arrive and how the screen is shown (the ConsoleDevice's job) and what a line converts
// to (input conversion).
#include "console/console.h"

#include <string>
#include <utility>

#include "console/failure.h"
#include "console/input_conversion.h"
#include "console/line_editor.h"

namespace kelpo {
namespace {

// Prompt, typed line, Enter. The typed line joins the output stream, so that a copy of
// the output shows the answers as well as the questions.
std::string readLine(Console& console, std::string_view prompt, PromptStyle style) {
  Screen& screen = console.screen();
  ConsoleDevice& device = console.device();
  KeySource& keys = device.keys();
  if (!prompt.empty()) screen.printText(prompt);
  if (style != PromptStyle::kPlain) screen.printText("? ");

  LineEditor editor(screen);
  for (;;) {
    // Ctrl+Break between keys ends the line as Ctrl-C typed into it does.
    EditResult result;
    if (keys.breakRequested()) {
      result = editor.feed({Key::kBreak});
    } else {
      // Keys that have come already are taken first: a paste of any size is shown once.
      if (!keys.keyWaiting()) device.show(screen, editor.cursorStyle());
      result = editor.feed(keys.readKey());
    }
    if (result == EditResult::kEditing) continue;
    screen.record(editor.text());
    if (result == EditResult::kBrokenOff) throw Break();
    break;
  }
  // Enter may come with the cursor anywhere in the text; the line ends after all of it.
  if (style != PromptStyle::kQuestionStay) {
    editor.moveToEnd();
    screen.newLine();
  }
  return editor.text();
}

void showRedo(Screen& screen, RedoReason reason) {
  screen.newLine();
  const std::string_view message = redoMessage(reason);
  if (!message.empty()) screen.printLine(message);
  screen.printLine("Redo from start");
}

// Asks until a line converts; nothing is returned before that.
template <typename T>
T ask(Console& console, std::string_view prompt, PromptStyle style,
      Conversion<T> (*convert)(std::string_view)) {
  console.checkBreak();
  for (;;) {
    Conversion<T> conversion = convert(readLine(console, prompt, style));
    if (conversion.accepted()) return std::move(conversion.value);
    showRedo(console.screen(), conversion.redo);
  }
}

}  // namespace

Console::Console(ConsoleDevice& device, ScreenGeometry geometry, CursorPosition start)
    : device_(device), screen_(geometry, start) {}

// Until the start is told, the screen starts on its last row, as a shell's cursor most
// often is; nothing of it is shown before the start is settled.
Console::Console(ConsoleDevice& device, ScreenGeometry geometry, StartCursor start)
    : device_(device), screen_(geometry, {geometry.rows, 1}), start_(std::move(start)) {}

Screen& Console::screen() {
  if (start_) {
    Screen settled(screen_.geometry(), std::exchange(start_, {})());
    for (const auto& operation : sinceStart_) {
      try {
        operation(settled);
      } catch (const RuntimeFailure&) {
        // It failed the first time too, at the same point: the run was told then.
      }
    }
    sinceStart_.clear();
    screen_ = std::move(settled);
  }
  return screen_;
}

void Console::checkBreak() {
  if (device_.keys().breakRequested()) throw Break();
}

// After a clear nothing depends on where the cursor started.
void Console::clearScreen() {
  checkBreak();
  start_ = {};
  sinceStart_.clear();
  screen_.clearScreen();
}

void Console::setColour(int foreground, int background) {
  checkBreak();
  remember([=](Screen& screen) { screen.setColour(foreground, background); });
  screen_.setColour(foreground, background);
}

void Console::locate(int row, int column) {
  checkBreak();
  remember([=](Screen& screen) { screen.locate(row, column); });
  screen_.locate(row, column);
}

void Console::printText(std::string_view text) {
  checkBreak();
  if (start_) remember([text = std::string(text)](Screen& screen) { screen.printText(text); });
  screen_.printText(text);
}

void Console::printLine(std::string_view text) {
  checkBreak();
  if (start_) remember([text = std::string(text)](Screen& screen) { screen.printLine(text); });
  screen_.printLine(text);
}

void Console::printNumber(std::int32_t number) {
  checkBreak();
  remember([=](Screen& screen) { screen.printNumber(number); });
  screen_.printNumber(number);
}

void Console::newLine() {
  checkBreak();
  remember([](Screen& screen) { screen.newLine(); });
  screen_.newLine();
}

std::string Console::inputText(std::string_view prompt, PromptStyle style) {
  return ask(*this, prompt, style, convertText);
}

std::int16_t Console::inputInteger(std::string_view prompt, PromptStyle style) {
  return ask(*this, prompt, style, convertInteger);
}

float Console::inputReal(std::string_view prompt, PromptStyle style) {
  return ask(*this, prompt, style, convertReal);
}

}  // namespace kelpo
