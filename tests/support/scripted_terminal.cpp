/*
 * Scripted steps join one queue at the back and leave it at the front as the console asks for
 * input. readKey() and awaitAnyKey() both remove a step through take(), while breakRequested()
 * removes one only if it is a break.
 */
#include "support/scripted_terminal.h"

namespace kelpo::testing_support {

ScriptedTerminal& ScriptedTerminal::type(std::string_view text) {
  for (const char c : text) {
    // The cast comes first because a byte of 0x80 or more can be negative as a char and would then
    // count as below 0x20.
    const auto byte = static_cast<std::uint8_t>(c);
    press(byte < 0x20 ? Key::kControl : Key::kCharacter, byte);
  }
  return *this;
}

ScriptedTerminal& ScriptedTerminal::press(Key key, std::uint8_t byte) {
  return press(KeyEvent{key, byte});
}

ScriptedTerminal& ScriptedTerminal::press(KeyEvent key) {
  script_.push_back({key, false});
  return *this;
}

ScriptedTerminal& ScriptedTerminal::pressCtrlBreak() {
  script_.push_back({KeyEvent{Key::kBreak, 0}, true});
  return *this;
}

void ScriptedTerminal::show(Screen& screen, CursorStyle cursor) {
  bells_ += screen.takeBells();
  transcript_ += screen.takeTranscript();
  shown_ = screen;
  cursorStyle_ = cursor;
  ++shows_;
}

KeyEvent ScriptedTerminal::readKey() { return take().key; }

bool ScriptedTerminal::breakRequested() {
  if (script_.empty() || !script_.front().ctrlBreak) return false;
  script_.pop_front();
  return true;
}

void ScriptedTerminal::awaitAnyKey() {
  ++pauses_;
  take();
}

ScriptedTerminal::Step ScriptedTerminal::take() {
  if (script_.empty()) throw ScriptExhausted();
  const Step step = script_.front();
  script_.pop_front();
  return step;
}

}  // namespace kelpo::testing_support
