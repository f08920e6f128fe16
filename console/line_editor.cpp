// The line editor: keys to text, and the text echoed onto the screen. Leaves out the
// device: the console shows the screen and reads the keys that are fed in here.
#include "console/line_editor.h"

#include <algorithm>
#include <utility>

namespace kelpo {
namespace {

constexpr std::uint8_t kCtrlE = 0x05;
constexpr std::uint8_t kCtrlR = 0x12;
constexpr std::uint8_t kCtrlU = 0x15;
constexpr std::size_t kTabWidth = 8;

// A word for Ctrl-Left and Ctrl-Right is a run of letters and digits.
bool isWordCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// How many characters a line starting here can hold. The last row never scrolls, so
// a line typed there keeps to the rest of that row, leaving a cell for the cursor.
std::size_t capacityFrom(CursorPosition start, ScreenGeometry geometry) {
  if (start.row < geometry.rows) return LineEditor::kMaxLength;
  return static_cast<std::size_t>(geometry.columns - start.column);
}

}  // namespace

LineEditor::LineEditor(Screen& screen)
    : screen_(screen),
      columns_(screen.geometry().columns),
      start_(screen.typingStart()),
      capacity_(capacityFrom(start_, screen.geometry())) {}

EditResult LineEditor::feed(KeyEvent key) {
  paste_ = key.paste;
  switch (key.key) {
    case Key::kEnter:
      return EditResult::kAccepted;
    case Key::kBreak:
      moveToEnd();
      return EditResult::kBrokenOff;
    case Key::kFunction:
      return EditResult::kEditing;  // no action, not even a beep
    case Key::kCharacter:
      if (!typeCharacter(static_cast<char>(key.byte))) return EditResult::kEditing;
      break;
    default: {
      const Edit edit = editOf(key);
      if (edit == nullptr) {
        beep();
        return EditResult::kEditing;
      }
      (this->*edit)();
      break;
    }
  }
  redraw();
  return EditResult::kEditing;
}

// The editing keys. Up, Down, Page Up, Page Down, the other keys and the other control
// bytes have none: they beep.
LineEditor::Edit LineEditor::editOf(KeyEvent key) {
  static constexpr std::pair<Key, Edit> kKeyEdits[] = {
      {Key::kTab, &LineEditor::typeTab},
      {Key::kBackspace, &LineEditor::eraseBefore},
      {Key::kDelete, &LineEditor::eraseUnder},
      {Key::kLeft, &LineEditor::moveLeft},
      {Key::kRight, &LineEditor::moveRight},
      {Key::kHome, &LineEditor::moveHome},
      {Key::kEnd, &LineEditor::moveEnd},
      {Key::kCtrlLeft, &LineEditor::moveWordLeft},
      {Key::kCtrlRight, &LineEditor::moveWordRight},
      {Key::kCtrlEnd, &LineEditor::eraseToEnd},
      {Key::kEscape, &LineEditor::eraseLine},
      {Key::kInsert, &LineEditor::toggleInsert},
  };
  static constexpr std::pair<std::uint8_t, Edit> kControlEdits[] = {
      {kCtrlE, &LineEditor::eraseToEnd},
      {kCtrlR, &LineEditor::toggleInsert},
      {kCtrlU, &LineEditor::eraseLine},
  };
  if (key.key == Key::kControl) {
    for (const auto& [byte, edit] : kControlEdits) {
      if (byte == key.byte) return edit;
    }
    return nullptr;
  }
  for (const auto& [editingKey, edit] : kKeyEdits) {
    if (editingKey == key.key) return edit;
  }
  return nullptr;
}

// Blanks up to the next tab stop of the text, as far as the line has room.
void LineEditor::typeTab() {
  do {
    if (!typeBlank()) break;
  } while (cursor_ % kTabWidth != 0);
}

// At the start of the text, Backspace takes the character under the cursor.
void LineEditor::eraseBefore() {
  if (cursor_ > 0) {
    text_.erase(--cursor_, 1);
  } else if (!text_.empty()) {
    text_.erase(0, 1);
  }
}

void LineEditor::eraseUnder() {
  if (cursor_ < text_.size()) text_.erase(cursor_, 1);
}

void LineEditor::eraseToEnd() { text_.erase(cursor_); }

void LineEditor::eraseLine() {
  text_.clear();
  cursor_ = 0;
}

void LineEditor::toggleInsert() { insert_ = !insert_; }

void LineEditor::moveLeft() { moveTo(cursor_ > 0 ? cursor_ - 1 : 0); }

// At the end of the text, Right appends a blank.
void LineEditor::moveRight() {
  if (cursor_ < text_.size()) {
    moveTo(cursor_ + 1);
  } else {
    typeBlank();
    moveTo(cursor_);
  }
}

void LineEditor::moveHome() { moveTo(0); }

void LineEditor::moveEnd() { moveTo(text_.size()); }

void LineEditor::moveWordLeft() {
  std::size_t i = cursor_;
  while (i > 0 && !isWordCharacter(text_[i - 1])) --i;
  while (i > 0 && isWordCharacter(text_[i - 1])) --i;
  moveTo(i);
}

void LineEditor::moveWordRight() {
  std::size_t i = cursor_;
  while (i < text_.size() && isWordCharacter(text_[i])) ++i;
  while (i < text_.size() && !isWordCharacter(text_[i])) ++i;
  moveTo(i);
}

void LineEditor::moveToEnd() {
  const std::size_t end = text_.size();
  const bool endsInLastColumn = end > 0 &&
                                (start_.column - 1 + end) % static_cast<std::size_t>(columns_) == 0;
  if (endsInLastColumn) {
    screen_.placeCursor({positionOf(end - 1).row, columns_}, true);
  } else {
    screen_.placeCursor(positionOf(end));
  }
}

// Overwrites the character under the cursor, or inserts one (insert mode, or at the
// end of the text); a character that would make the line too long is refused.
bool LineEditor::typeCharacter(char c) {
  if (insert_ || cursor_ == text_.size()) {
    if (text_.size() >= capacity_) {
      beep();
      return false;
    }
    text_.insert(cursor_, 1, c);
  } else {
    text_[cursor_] = c;
  }
  ++cursor_;
  return true;
}

// A blank typed like a character; false when it was refused.
bool LineEditor::typeBlank() { return typeCharacter(' '); }

// A paste's refusals sound one bell for the whole paste: a bell for each character a
// long paste brings past the line's end would be no warning but noise.
void LineEditor::beep() {
  if (paste_ != 0 && paste_ == bellPaste_) return;
  bellPaste_ = paste_;
  screen_.ringBell();
}

// Every key that moves the cursor over the text also ends insert mode.
void LineEditor::moveTo(std::size_t index) {
  cursor_ = index;
  insert_ = false;
}

// Draws the text from the line's start, blanks what a longer text left behind, and
// puts the cursor on its character. When the line would pass the bottom of the
// scrolling area the area scrolls and the line's start moves up with it.
void LineEditor::redraw() {
  const std::size_t lowest = std::max(cursor_, text_.empty() ? 0 : text_.size() - 1);
  const int lastScrolling = screen_.geometry().scrollingRows();
  while (positionOf(lowest).row > lastScrolling && start_.row <= lastScrolling) {
    screen_.scrollUp();
    --start_.row;
  }
  const std::size_t cells = std::max(drawn_, text_.size());
  for (std::size_t i = 0; i < cells; ++i) {
    const char c = i < text_.size() ? text_[i] : ' ';
    screen_.putCell(positionOf(i), static_cast<std::uint8_t>(c));
  }
  drawn_ = text_.size();
  screen_.placeCursor(positionOf(cursor_));
}

CursorPosition LineEditor::positionOf(std::size_t index) const {
  const std::size_t offset = static_cast<std::size_t>(start_.column - 1) + index;
  const auto columns = static_cast<std::size_t>(columns_);
  return {start_.row + static_cast<int>(offset / columns), static_cast<int>(offset % columns) + 1};
}

}  // namespace kelpo
