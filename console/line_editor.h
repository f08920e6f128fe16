// The line editor of typed input: up to 255 characters, overwrite and insert modes,
// the editing keys, echo onto the Screen at the cursor with wrap at the right edge.
// A state machine fed one key at a time; it never waits and never talks to a device.
// Leaves out the prompt and what the line is converted into (the console's job).
#pragma once

#include <cstddef>
#include <string>

#include "console/screen.h"
#include "console/console_device.h"

namespace kelpo {

enum class EditResult {
  kEditing,    // more keys, please
  kAccepted,   // Enter: text() is the line
  kBrokenOff,  // Ctrl-C: the cursor has moved to the end of the text
};

class LineEditor {
 public:
  static constexpr std::size_t kMaxLength = 255;

  // The line starts where the next printed character would go, in overwrite mode.
  explicit LineEditor(Screen& screen);

  EditResult feed(KeyEvent key);

  const std::string& text() const { return text_; }
  std::size_t cursor() const { return cursor_; }  // 0..text().size()
  bool insertMode() const { return insert_; }
  CursorStyle cursorStyle() const {
    return insert_ ? CursorStyle::kBlock : CursorStyle::kUnderline;
  }

  // Puts the screen's cursor just after the text; when the text ends in the last column the
  // cursor stays there with a wrap pending, so a line end adds no empty row.
  void moveToEnd();

 private:
  Screen& screen_;
  int columns_;
  CursorPosition start_;
  std::size_t capacity_;
  std::string text_;
  std::size_t cursor_ = 0;
  std::size_t drawn_ = 0;  // characters on screen from the last redraw
  bool insert_ = false;
  std::uint32_t paste_ = 0;      // the paste the key being taken came in (0: typed)
  std::uint32_t bellPaste_ = 0;  // the paste whose refusal has sounded the bell

  // An editing key's action on the text and the cursor; the caller redraws.
  using Edit = void (LineEditor::*)();
  static Edit editOf(KeyEvent key);  // null: the key has no action
  void typeTab();
  void eraseBefore();
  void eraseUnder();
  void eraseToEnd();
  void eraseLine();
  void toggleInsert();
  void moveLeft();
  void moveRight();
  void moveHome();
  void moveEnd();
  void moveWordLeft();
  void moveWordRight();

  bool typeCharacter(char c);  // false: refused
  bool typeBlank();
  void moveTo(std::size_t index);
  void beep();
  void redraw();
  CursorPosition positionOf(std::size_t index) const;
};

}  // namespace kelpo
