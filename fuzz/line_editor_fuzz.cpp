// The screen and the line editor in each text mode under any output and any keys: the
// screen's cursor never leaves the screen, the line never holds more than 255 characters (nor,
// on the last row, more than that row has room for), a character beyond it is refused
// with a beep, and the screen always shows the line's text at the line's place.
#include <cstdint>
#include <string>

#include "console/failure.h"
#include "console/line_editor.h"
#include "console/screen.h"
#include "fuzz/fuzz_support.h"

namespace kelpo::fuzzing {
namespace {

constexpr Key kKeys[] = {
    Key::kCharacter, Key::kControl, Key::kEnter,     Key::kBackspace, Key::kDelete,
    Key::kInsert,    Key::kLeft,    Key::kRight,     Key::kUp,        Key::kDown,
    Key::kHome,      Key::kEnd,     Key::kPageUp,    Key::kPageDown,  Key::kCtrlLeft,
    Key::kCtrlRight, Key::kCtrlEnd, Key::kTab,       Key::kEscape,    Key::kFunction,
    Key::kBreak,     Key::kOther,   Key::kCharacter, Key::kCharacter,
};

// A key as a terminal delivers it: characters from 0x20, control bytes below it, the
// function keys numbered 1 to 12.
KeyEvent takeKey(FuzzInput& input) {
  KeyEvent key{kKeys[input.takeByte() % std::size(kKeys)], input.takeByte()};
  if (key.key == Key::kCharacter && key.byte < 0x20) key.byte += 0x20;
  if (key.key == Key::kControl) key.byte &= 0x1F;
  if (key.key == Key::kFunction) key.byte = static_cast<std::uint8_t>(key.byte % 12 + 1);
  if (key.key != Key::kCharacter && key.key != Key::kControl && key.key != Key::kFunction) {
    key.byte = 0;
  }
  return key;
}

bool moves(Key key) {
  return key == Key::kLeft || key == Key::kRight || key == Key::kHome || key == Key::kEnd ||
         key == Key::kCtrlLeft || key == Key::kCtrlRight;
}

void requireCursorOnScreen(const Screen& screen, std::string_view after) {
  const CursorPosition at = screen.cursor();
  const ScreenGeometry geometry = screen.geometry();
  require(at.row >= 1 && at.row <= geometry.rows && at.column >= 1 && at.column <= geometry.columns,
          "the cursor left the screen", [&] {
            return std::string(after) + ": " + std::to_string(at.row) + "," +
                   std::to_string(at.column);
          });
}

// The screen's cursor sits on the line's cursor, so the line's start is that many cells
// before it; from there the cells hold the text.
void requireLineShown(const Screen& screen, const LineEditor& editor) {
  const int columns = screen.geometry().columns;
  const long cursorCell = (screen.cursor().row - 1L) * columns + screen.cursor().column - 1;
  const long start = cursorCell - static_cast<long>(editor.cursor());
  require(start >= 0, "the line starts above the screen");
  const std::string& text = editor.text();
  for (std::size_t i = 0; i < text.size(); ++i) {
    const long cell = start + static_cast<long>(i);
    require(cell < static_cast<long>(screen.geometry().rows) * columns,
            "the line runs below the screen");
    const int row = static_cast<int>(cell / columns) + 1;
    const int column = static_cast<int>(cell % columns) + 1;
    require(screen.cell(row, column).byte == static_cast<std::uint8_t>(text[i]),
            "the screen does not show the line", [&] { return escaped(text); });
  }
}

// Output of any kind before the line: text with every byte, cursor moves, colours.
void printSomething(Screen& screen, FuzzInput& input) {
  switch (input.takeByte() % 6) {
    case 0:
      screen.printText(input.takeRun(300));
      break;
    case 1: {
      const int row = input.takeInt(1, screen.geometry().rows);
      screen.locate(row, input.takeInt(1, screen.geometry().columns));
      break;
    }
    case 2:
      screen.newLine();
      break;
    case 3:
      screen.clearScreen();
      break;
    case 4: {
      const int foreground = input.takeInt(0, 31);
      screen.setColour(foreground, input.takeInt(0, 15));
      break;
    }
    case 5:
      screen.printNumber(static_cast<std::int16_t>(input.takeInt(0, 65535) - 32768));
      break;
  }
}

}  // namespace
}  // namespace kelpo::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kelpo;
  using namespace kelpo::fuzzing;
  FuzzInput input(data, size);
  // Each text mode a terminal can get, from terminal sizes around their limits.
  const int terminalRows = input.takeInt(24, 51);
  const ScreenGeometry geometry = textModeFor(terminalRows, input.takeInt(39, 81));
  const int startRow = input.takeInt(1, geometry.rows);
  Screen screen(geometry, {startRow, input.takeInt(1, geometry.columns)});
  for (int outputs = input.takeInt(0, 7); outputs > 0; --outputs) {
    printSomething(screen, input);
    requireCursorOnScreen(screen, "output");
  }

  LineEditor editor(screen);
  requireCursorOnScreen(screen, "the line's start");
  // On the last row, which never scrolls, the line keeps to the rest of the row.
  const CursorPosition start = screen.cursor();
  const std::size_t capacity = start.row == geometry.rows
                                   ? static_cast<std::size_t>(geometry.columns - start.column)
                                   : LineEditor::kMaxLength;
  while (!input.empty()) {
    const KeyEvent key = takeKey(input);
    const std::string before = editor.text();
    const bool typedAtEnd = key.key == Key::kCharacter &&
                            (editor.insertMode() || editor.cursor() == before.size());
    screen.takeBells();
    const EditResult result = editor.feed(key);

    requireCursorOnScreen(screen, "a key");
    require(editor.text().size() <= capacity, "the line grew beyond its room",
            [&] { return std::to_string(editor.text().size()); });
    require(editor.cursor() <= editor.text().size(), "the line's cursor passed its end");
    if (typedAtEnd && before.size() == capacity) {
      require(editor.text() == before && screen.takeBells() == 1,
              "a character beyond the line's room was not refused with a beep");
    }
    if (moves(key.key)) require(!editor.insertMode(), "a cursor move left insert mode on");
    // Ctrl-C puts the screen's cursor after the text, wherever the line's cursor was.
    if (result != EditResult::kBrokenOff) requireLineShown(screen, editor);
    if (result != EditResult::kEditing) break;
  }
  editor.moveToEnd();
  requireCursorOnScreen(screen, "the end of the line");
  return 0;
}
