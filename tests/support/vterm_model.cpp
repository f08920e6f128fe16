/*
 * Feeds a program's output to libvterm and reads back what a terminal would then show and answer.
 * Bytes written may trigger callbacks, which record cursor properties, bells and the cursor colour
 * in the model, while cells, pen colours and the cursor position are fetched from libvterm on
 * request. Answers gather in libvterm's own buffer and are moved to replies_, which also takes
 * text made here. Whoever appends to replies_ must therefore drain that buffer first, or the
 * answers change places.
 */
#include "support/vterm_model.h"

#include <utility>

#include "console/cp437.h"

namespace kelpo::testing_support {

VtermModel::VtermModel(int rows, int columns) : rows_(rows), columns_(columns) {
  vt_ = vterm_new(rows, columns);
  vterm_set_utf8(vt_, 1);
  screen_ = vterm_obtain_screen(vt_);
  // libvterm keeps pointers to these tables and to this object, so both must stay where they are.
  // They are registered before the reset, so that the properties it sets are reported too.
  callbacks_.settermprop = &VtermModel::onTermProp;
  callbacks_.bell = &VtermModel::onBell;
  vterm_screen_set_callbacks(screen_, &callbacks_, this);
  fallbacks_.osc = &VtermModel::onOsc;
  vterm_screen_set_unrecognised_fallbacks(screen_, &fallbacks_, this);
  vterm_screen_reset(screen_, 1);
}

// This frees the screen as well, so screen_ needs no release of its own.
VtermModel::~VtermModel() { vterm_free(vt_); }

void VtermModel::write(std::string_view bytes) {
  vterm_input_write(vt_, bytes.data(), bytes.size());
}

void VtermModel::useBlackOnWhite() {
  VTermColor black;
  VTermColor white;
  vterm_color_rgb(&black, 0, 0, 0);
  vterm_color_rgb(&white, 255, 255, 255);
  vterm_state_set_default_colors(vterm_obtain_state(vt_), &black, &white);
}

void VtermModel::drainOutput() {
  // A 600-byte answer takes reads of 256, 256 and 88 bytes; the next returns 0 and ends the loop.
  char buffer[256];
  while (const size_t n = vterm_output_read(vt_, buffer, sizeof buffer)) replies_.append(buffer, n);
}

std::string VtermModel::takeReplies() {
  drainOutput();
  return std::exchange(replies_, {});
}

std::string VtermModel::pasted(std::string_view text) {
  // Answers not yet taken come first in the result. With bracketed paste on, "hi" then follows as
  // ESC[200~hi ESC[201~ without the blank; otherwise as plain "hi".
  drainOutput();
  std::string out = std::exchange(replies_, {});
  vterm_keyboard_start_paste(vt_);
  drainOutput();
  // The opening marker has been drained by now; left in libvterm's buffer, it would land after the
  // text.
  replies_ += text;
  vterm_keyboard_end_paste(vt_);
  drainOutput();
  out += std::exchange(replies_, {});
  return out;
}

bool VtermModel::bracketsPastes() {
  drainOutput();
  // Whether markers appear shows the mode. They are cut off again, so takeReplies() never returns
  // them.
  const std::size_t before = replies_.size();
  vterm_keyboard_start_paste(vt_);
  vterm_keyboard_end_paste(vt_);
  drainOutput();
  const bool bracketed = replies_.size() > before;
  replies_.resize(before);
  return bracketed;
}

// libvterm leaves OSC 12 and 112 to its user.
int VtermModel::onOsc(const char* command, size_t length, void* user) {
  auto* self = static_cast<VtermModel*>(user);
  const std::string_view osc(command, length);
  if (osc == "112") {
    self->cursorColour_ = kOwnCursorColour;
  } else if (osc == "12;?") {
    if (!self->tellsCursorColour_) return 1;
    self->drainOutput();  // the answers in the order of the questions
    self->replies_ += "\x1b]12;" + self->cursorColour_ + "\x1b\\";
  } else if (osc.starts_with("12;")) {
    self->cursorColour_ = osc.substr(3);
  } else {
    return 0;
  }
  return 1;
}

void VtermModel::resize(int rows, int columns) {
  rows_ = rows;
  columns_ = columns;
  vterm_set_size(vt_, rows, columns);
}

ShownCell VtermModel::cell(int row, int column) const {
  VTermScreenCell c;
  vterm_screen_get_cell(screen_, VTermPos{row, column}, &c);
  ShownCell shown;
  shown.character = c.chars[0];
  // Default and RGB colours keep the -1 of ShownCell.
  if (VTERM_COLOR_IS_INDEXED(&c.fg) && !VTERM_COLOR_IS_DEFAULT_FG(&c.fg))
    shown.foreground = c.fg.indexed.idx;
  if (VTERM_COLOR_IS_INDEXED(&c.bg) && !VTERM_COLOR_IS_DEFAULT_BG(&c.bg))
    shown.background = c.bg.indexed.idx;
  shown.bold = c.attrs.bold;
  shown.blink = c.attrs.blink;
  shown.reverse = c.attrs.reverse;
  return shown;
}

namespace {

int penColour(VTerm* vt, VTermAttr attribute) {
  VTermValue value{};
  vterm_state_get_penattr(vterm_obtain_state(vt), attribute, &value);
  const VTermColor& colour = value.color;
  if (!VTERM_COLOR_IS_INDEXED(&colour)) return -1;
  if (VTERM_COLOR_IS_DEFAULT_FG(&colour) || VTERM_COLOR_IS_DEFAULT_BG(&colour)) return -1;
  return colour.indexed.idx;
}

}  // namespace

int VtermModel::penForeground() const { return penColour(vt_, VTERM_ATTR_FOREGROUND); }
int VtermModel::penBackground() const { return penColour(vt_, VTERM_ATTR_BACKGROUND); }

std::string VtermModel::rowText(int row, int from, int to) const {
  // The end is exclusive: from 2 to 5 reads columns 2, 3 and 4.
  if (to < 0) to = columns_;
  std::string text;
  for (int column = from; column < to; ++column) {
    const char32_t c = cell(row, column).character;
    appendUtf8(text, c == 0 ? U' ' : c);
  }
  return text;
}

int VtermModel::cursorRow() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.row;
}

int VtermModel::cursorColumn() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.col;
}

int VtermModel::onTermProp(VTermProp prop, VTermValue* value, void* user) {
  auto* self = static_cast<VtermModel*>(user);
  if (prop == VTERM_PROP_CURSORVISIBLE) self->cursorVisible_ = value->boolean;
  if (prop == VTERM_PROP_CURSORSHAPE) self->cursorShape_ = value->number;
  if (prop == VTERM_PROP_CURSORBLINK) self->cursorBlinks_ = value->boolean;
  // Returning 0 would tell libvterm that the change was refused.
  return 1;
}

int VtermModel::onBell(void* user) {
  ++static_cast<VtermModel*>(user)->bells_;
  return 1;
}

}  // namespace kelpo::testing_support
