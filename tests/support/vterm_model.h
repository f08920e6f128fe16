// An independent terminal for tests: libvterm fed with what the program sent, asked
// for the characters, colours and cursor it then shows, and for its replies.
#pragma once

#include <vterm.h>

#include <string>
#include <string_view>

namespace kelpo::testing_support {

struct ShownCell {
  char32_t character = 0;  // 0: never written
  int foreground = -1;     // palette index; -1 the terminal's default colour
  int background = -1;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
};

class VtermModel {
 public:
  VtermModel(int rows, int columns);
  ~VtermModel();
  VtermModel(const VtermModel&) = delete;
  VtermModel& operator=(const VtermModel&) = delete;

  void write(std::string_view bytes);
  // The terminal's own colours become black on white (cells in them still read -1).
  void useBlackOnWhite();
  std::string takeReplies();  // what the terminal answered (CPR, DA, the cursor colour)
  // What the terminal sends for text pasted into it: between the markers when the program
  // asked for bracketed paste.
  std::string pasted(std::string_view text);
  bool bracketsPastes();  // the program has bracketed paste on
  // The cursor colour as OSC 12 set it (OSC 112 puts the terminal's own back), and whether
  // the terminal tells it when asked (xterm, VTE and st do; urxvt and mlterm do not).
  std::string cursorColour() const { return cursorColour_; }
  void tellCursorColour(bool tells) { tellsCursorColour_ = tells; }
  static constexpr const char* kOwnCursorColour = "rgb:0000/0000/0000";
  void resize(int rows, int columns);

  ShownCell cell(int row, int column) const;                      // 0-based
  std::string rowText(int row, int from = 0, int to = -1) const;  // UTF-8, blanks for unwritten
  // The colours it writes and erases in now: palette indexes, -1 its own colour.
  int penForeground() const;
  int penBackground() const;
  int cursorRow() const;
  int cursorColumn() const;
  bool cursorVisible() const { return cursorVisible_; }
  int cursorShape() const { return cursorShape_; }  // VTERM_PROP_CURSORSHAPE_*
  bool cursorBlinks() const { return cursorBlinks_; }
  int bells() const { return bells_; }
  int rows() const { return rows_; }
  int columns() const { return columns_; }

 private:
  static int onTermProp(VTermProp prop, VTermValue* value, void* user);
  static int onBell(void* user);
  static int onOsc(const char* command, size_t length, void* user);
  void drainOutput();

  VTerm* vt_;
  VTermScreen* screen_;
  VTermScreenCallbacks callbacks_{};
  VTermParserCallbacks fallbacks_{};
  std::string replies_;
  std::string cursorColour_ = kOwnCursorColour;
  bool tellsCursorColour_ = true;
  int rows_;
  int columns_;
  bool cursorVisible_ = true;
  int cursorShape_ = VTERM_PROP_CURSORSHAPE_BLOCK;
  bool cursorBlinks_ = true;  // libvterm starts with a blinking block
  int bells_ = 0;
};

}  // namespace kelpo::testing_support
