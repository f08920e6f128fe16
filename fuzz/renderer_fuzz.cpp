// The renderer asked for any run of frames, cells of every byte and attribute, on any
// of several terminals and sizes: after each frame a separate terminal (libvterm) fed
// its bytes shows exactly the frame's glyphs and colours where it has room, with the
// cursor where the frame has it and in its style, and none of its own state (title,
// other screen, reverse video, mouse) ever changes; a last frame, followed by the way
// out, leaves the cursor shown. On a terminal without UTF-8 no byte above 0x7F is sent.
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "console/character_set.h"
#include "terminal/internal/renderer.h"
#include "terminal/internal/terminal_capabilities.h"
#include "fuzz/fuzz_support.h"

namespace kelpo::fuzzing {
namespace {

constexpr int kPcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr const char* kTerminals[] = {
    "xterm-256color",        "xterm", "linux", "screen-256color", "tmux-256color",
    "rxvt-unicode-256color", "vt220"};
// Terminal sizes (rows, columns): the first one decides the screen's text mode, as the
// start does, and the later ones are windows resized during the run.
constexpr std::pair<int, int> kSizes[] = {{25, 80},  {24, 80}, {30, 100}, {20, 60},
                                          {25, 132}, {43, 80}, {50, 80},  {25, 40},
                                          {56, 120}, {45, 50}, {18, 30}};

const std::vector<TerminalCapabilities>& terminals() {
  static const std::vector<TerminalCapabilities> loaded = [] {
    std::vector<TerminalCapabilities> found;
    for (const char* name : kTerminals) {
      if (auto caps = loadTerminalCapabilities(name, STDERR_FILENO)) found.push_back(*caps);
    }
    return found;
  }();
  return loaded;
}

class Observed {
 public:
  Observed(int rows, int columns) : vt_(vterm_new(rows, columns)) {
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    callbacks_.settermprop = &Observed::onProperty;
    vterm_screen_set_callbacks(screen_, &callbacks_, this);
    vterm_screen_reset(screen_, 1);
  }
  ~Observed() { vterm_free(vt_); }
  Observed(const Observed&) = delete;
  Observed& operator=(const Observed&) = delete;

  void write(const std::string& bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }
  void resize(int rows, int columns) { vterm_set_size(vt_, rows, columns); }
  VTermScreenCell cell(int row, int column) const {
    VTermScreenCell c;
    vterm_screen_get_cell(screen_, VTermPos{row, column}, &c);
    return c;
  }
  VTermPos cursor() const {
    VTermPos position;
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &position);
    return position;
  }
  bool cursorVisible() const { return cursorVisible_; }
  const std::string& foreignChange() const { return foreignChange_; }

 private:
  static int onProperty(VTermProp property, VTermValue* value, void* user) {
    auto* self = static_cast<Observed*>(user);
    switch (property) {
      case VTERM_PROP_CURSORVISIBLE:
        self->cursorVisible_ = value->boolean;
        break;
      case VTERM_PROP_CURSORBLINK:
      case VTERM_PROP_CURSORSHAPE:
        break;
      case VTERM_PROP_ALTSCREEN:
      case VTERM_PROP_REVERSE:
        if (value->boolean) self->foreignChange_ = "screen mode";
        break;
      case VTERM_PROP_MOUSE:
        if (value->number != 0) self->foreignChange_ = "mouse";
        break;
      default:
        self->foreignChange_ = "property " + std::to_string(property);
    }
    return 1;
  }

  VTerm* vt_;
  VTermScreen* screen_;
  VTermScreenCallbacks callbacks_{};
  bool cursorVisible_ = true;
  std::string foreignChange_;
};

// top and left are the screen row and column the terminal shows first.
void requireShown(const Observed& vt, const Frame& frame, const TerminalCapabilities& caps,
                  const CharacterSet& glyphs, int rows, int columns, int top, int left) {
  const bool eightColours = caps.colours < 16;
  const ScreenGeometry geometry = frame.geometry;
  for (int row = 0; row < std::min(rows, geometry.rows - top + 1); ++row) {
    for (int column = 0; column < std::min(columns, geometry.columns - left + 1); ++column) {
      const Cell& want = frame.at(row + top, column + left);  // libvterm counts from 0
      const VTermScreenCell shown = vt.cell(row, column);
      const char32_t glyph = shown.chars[0] == 0 ? U' ' : shown.chars[0];
      const char32_t wanted = glyphs.glyph(want.byte)
                                  ? glyphOf(want.byte)
                                  : static_cast<char32_t>(asciiStandIn(want.byte));
      const auto where = [&] {
        return caps.name + " at " + std::to_string(row) + "," + std::to_string(column) + ": byte " +
               std::to_string(want.byte) + " attribute " + std::to_string(want.attribute) +
               ", shown U+" + std::to_string(glyph) + " fg " +
               std::to_string(shown.fg.indexed.idx) + " bg " + std::to_string(shown.bg.indexed.idx);
      };
      // NUL, the blank and 0xFF all look blank on a PC; a cell showing any of them (or
      // erased) shows each of them.
      const bool blank = want.byte == ' ' || want.byte == 0 || want.byte == 0xFF;
      require(glyph == wanted || (blank && (glyph == U' ' || glyph == U'\u00A0')),
              "the terminal shows another glyph", where);
      const int background = VTERM_COLOR_IS_DEFAULT_BG(&shown.bg) ? -1 : shown.bg.indexed.idx;
      require(background == kPcToAnsi[(want.attribute >> 4) & 7],
              "the terminal shows another background", where);
      if (blank) continue;
      const int fg = want.attribute & 15;
      const int foreground = VTERM_COLOR_IS_DEFAULT_FG(&shown.fg) ? -1 : shown.fg.indexed.idx;
      require(foreground == kPcToAnsi[fg & 7] + (fg >= 8 && !eightColours ? 8 : 0),
              "the terminal shows another foreground", where);
      require(shown.attrs.bold == (eightColours && fg >= 8), "bold where it should not be", where);
      require(shown.attrs.blink == ((want.attribute & 0x80) != 0), "blink where it should not be",
              where);
      require(!shown.attrs.reverse && !shown.attrs.underline && !shown.attrs.italic,
              "an attribute the screen has no use for", where);
    }
  }
}

}  // namespace
}  // namespace kelpo::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kelpo;
  using namespace kelpo::fuzzing;
  if (terminals().empty()) return 0;
  FuzzInput input(data, size);
  const TerminalCapabilities& caps = terminals()[input.takeByte() % terminals().size()];
  // ISO-8859-1 is the first 256 characters of Unicode: libvterm, which takes UTF-8 or
  // ASCII, is given its bytes as those characters.
  const int set = input.takeInt(0, 2);
  const CharacterSet glyphs = set == 0   ? CharacterSet::utf8()
                              : set == 1 ? CharacterSet::asciiPictures()
                                         : *CharacterSet::named("ISO-8859-1");
  auto [rows, columns] = kSizes[input.takeByte() % std::size(kSizes)];

  const ScreenGeometry geometry = textModeFor(rows, columns);
  const int lastRow = geometry.rows;
  const int lastColumn = geometry.columns;
  Renderer renderer(caps, glyphs, geometry, rows, columns);
  renderer.forget();  // a terminal of its own: nothing left by a shell to keep
  Observed vt(rows, columns);
  Frame frame(geometry);
  std::ranges::fill(frame.cells, Cell{' ', 0x07});
  while (!input.empty()) {
    // Changes to the frame: single cells, runs of one byte, whole rows in one colour.
    for (int changes = input.takeInt(0, 15); changes > 0; --changes) {
      const int kind = input.takeInt(0, 3);
      const int row = input.takeInt(1, lastRow);
      const int column = input.takeInt(1, lastColumn);
      const Cell cell{input.takeByte(), input.takeByte()};
      const int length = kind == 0 ? 1 : kind == 1 ? input.takeInt(1, lastColumn) : lastColumn;
      for (int i = 0; i < length && (kind == 3 || column + i <= lastColumn); ++i) {
        frame.at(row, kind >= 2 ? 1 + i : column + i) = cell;
      }
      if (kind == 3) {
        // The screen scrolled: every row one up, a blank row at the foot of the area.
        for (int r = 1; r < geometry.scrollingRows(); ++r) {
          for (int c = 1; c <= lastColumn; ++c) frame.at(r, c) = frame.at(r + 1, c);
        }
        for (int c = 1; c <= lastColumn; ++c) {
          frame.at(geometry.scrollingRows(), c) = {' ', cell.attribute};
        }
      }
    }
    frame.cursor = {input.takeInt(1, lastRow), input.takeInt(1, lastColumn)};
    const CursorStyle style = static_cast<CursorStyle>(input.takeInt(0, 2));
    const int event = input.takeInt(0, 15);
    if (event == 0) {
      renderer.forget();
    } else if (event == 1) {
      std::tie(rows, columns) = kSizes[input.takeByte() % std::size(kSizes)];
      renderer.resize(rows, columns);
      vt.resize(rows, columns);
    }

    const auto send = [&](const std::string& bytes) {
      if (glyphs.isAsciiPictures()) {
        for (const char c : bytes)
          require(static_cast<unsigned char>(c) < 0x80, "a byte above 0x7F");
      }
      if (glyphs.isUtf8() || glyphs.isAsciiPictures()) {
        vt.write(bytes);
      } else {
        std::string latin1;
        for (const char c : bytes) {
          require(static_cast<unsigned char>(c) < 0x80 || static_cast<unsigned char>(c) >= 0xA0,
                  "a C1 control in ISO-8859-1");
          appendUtf8(latin1, static_cast<unsigned char>(c));
        }
        vt.write(latin1);
      }
    };
    // Now and then the run's last frame, with the way out after it.
    const bool last = event == 2;
    send(last ? renderer.renderLast(frame) : renderer.render(frame, style));
    require(vt.foreignChange().empty(), "the terminal's own state changed",
            [&] { return caps.name + ": " + vt.foreignChange(); });
    // A terminal with fewer rows or columns than the screen shows those around the
    // cursor, and as many as it has.
    const int top = renderer.topRow();
    const int left = renderer.leftColumn();
    require(top >= 1 && frame.cursor.row >= top && frame.cursor.row < top + rows,
            "the cursor's row is out of view", [&] { return caps.name; });
    require(left >= 1 && frame.cursor.column >= left && frame.cursor.column < left + columns &&
                (left == 1 || left + columns - 1 <= lastColumn),
            "the cursor's column is out of view", [&] { return caps.name; });
    requireShown(vt, frame, caps, glyphs, rows, columns, top, left);
    if (last) {
      send(renderer.leave(frame));
      require(vt.cursorVisible(), "the cursor hidden after the way out", [&] { return caps.name; });
      continue;
    }
    require(vt.cursorVisible() == (style != CursorStyle::kHidden), "the cursor's visibility",
            [&] { return caps.name; });
    if (style != CursorStyle::kHidden) {
      const VTermPos at = vt.cursor();
      require(at.row == frame.cursor.row - top && at.col == frame.cursor.column - left,
              "the cursor is not where the frame has it", [&] {
                return caps.name + ": at " + std::to_string(at.row) + "," + std::to_string(at.col) +
                       " for " + std::to_string(frame.cursor.row) + "," +
                       std::to_string(frame.cursor.column);
              });
    }
  }
  return 0;
}
