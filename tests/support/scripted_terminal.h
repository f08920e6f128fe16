// A ConsoleDevice for tests: the keys come from a script written beforehand, and
// whatever the console showed is kept for the test to look at.
//
//   ScriptedTerminal terminal;
//   terminal.typeLine("Smith").type("3").press(Key::kLeft).enter();
//   terminal.pressCtrlBreak();   // a Ctrl+Break at this point of the script
//   Console console(terminal, {1, 1});
//   ... run the code under test ...
//   terminal.shown()        the screen as of the last show() (a copy)
//   terminal.cursorStyle()  the cursor style of the last show()
//   terminal.bells()        bells rung, over all show() calls
//   terminal.transcript()   the output byte stream, over all show() calls
//
// Script steps are taken in order:
// - readKey() takes the next key; a Ctrl+Break step reads as Key::kBreak (Ctrl-C).
// - breakRequested() is true once when the next step is a Ctrl+Break, which it takes;
//   otherwise it is false and takes nothing.
// - awaitAnyKey() takes the next step, whatever it is.
// - With the script used up, readKey() and awaitAnyKey() throw ScriptExhausted, so a
//   test that asks for more keys than it scripted fails instead of hanging.
// discardTypeAhead() leaves the script alone (the scripted keys are pressed later,
// when asked for) and is only counted. interactive() is true unless set otherwise.
#pragma once

#include <cstdint>
#include <deque>
#include <stdexcept>
#include <string>
#include <string_view>

#include "console/screen.h"
#include "console/console_device.h"

namespace kelpo::testing_support {

class ScriptExhausted : public std::runtime_error {
 public:
  ScriptExhausted() : std::runtime_error("the key script ran out") {}
};

class ScriptedTerminal : public ConsoleDevice, public KeySource {
 public:
  // Each byte as a key: kCharacter from 0x20 up, kControl below.
  ScriptedTerminal& type(std::string_view text);
  ScriptedTerminal& typeLine(std::string_view text) { return type(text).enter(); }
  ScriptedTerminal& press(Key key, std::uint8_t byte = 0);
  ScriptedTerminal& press(KeyEvent key);
  ScriptedTerminal& enter() { return press(Key::kEnter); }
  ScriptedTerminal& pressCtrlBreak();

  void setInteractive(bool interactive) { interactive_ = interactive; }

  const Screen& shown() const { return shown_; }
  CursorStyle cursorStyle() const { return cursorStyle_; }
  int bells() const { return bells_; }
  const std::string& transcript() const { return transcript_; }
  int shows() const { return shows_; }
  int pauses() const { return pauses_; }  // awaitAnyKey calls
  int discards() const { return discards_; }
  std::size_t stepsLeft() const { return script_.size(); }

  void show(Screen& screen, CursorStyle cursor) override;
  KeySource& keys() override { return *this; }
  KeyEvent readKey() override;
  bool breakRequested() override;
  void discardTypeAhead() override { ++discards_; }
  bool interactive() const override { return interactive_; }
  void awaitAnyKey() override;

 private:
  struct Step {
    KeyEvent key;
    bool ctrlBreak = false;
  };
  std::deque<Step> script_;
  bool interactive_ = true;
  Screen shown_;
  CursorStyle cursorStyle_ = CursorStyle::kHidden;
  int bells_ = 0;
  std::string transcript_;
  int shows_ = 0;
  int pauses_ = 0;
  int discards_ = 0;

  Step take();
};

}  // namespace kelpo::testing_support
