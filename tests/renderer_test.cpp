// The renderer judged by its effect: its bytes fed to libvterm must show the frame.
#include "terminal/internal/renderer.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>

#include "support/vterm_model.h"

namespace kelpo {
namespace {

using testing_support::VtermModel;

constexpr int kPcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

TerminalCapabilities capabilitiesOf(const char* name) {
  auto caps = loadTerminalCapabilities(name, STDERR_FILENO);
  EXPECT_TRUE(caps) << name;
  return caps.value_or(TerminalCapabilities{});
}

struct Painter {
  explicit Painter(const char* name, int rows = 25, int columns = 80,
                   CharacterSet glyphs = CharacterSet::utf8(), bool ownTerminal = true,
                   ScreenGeometry geometry = kUsualGeometry)
      : caps(capabilitiesOf(name)),
        renderer(caps, glyphs, geometry, rows, columns),
        vt(rows, columns),
        frame(geometry) {
    if (ownTerminal) renderer.forget();  // nothing the shell left there to keep
  }

  std::string show(CursorStyle style = CursorStyle::kHidden, RowMoves moves = {}) {
    std::string bytes = renderer.render(frame, style, moves);
    vt.write(bytes);
    return bytes;
  }

  void fill(int row, int column, std::string_view text, std::uint8_t attribute) {
    for (char c : text) frame.at(row, column++) = {static_cast<std::uint8_t>(c), attribute};
  }

  void clear(std::uint8_t attribute) { std::ranges::fill(frame.cells, Cell{' ', attribute}); }

  // Every visible cell of the frame as libvterm shows it: glyph and colours. Without
  // xenl the terminal's last cell cannot be written (it would scroll): it is left out.
  void expectShown() {
    const bool lastCellWritable = caps.newlineGlitch || !caps.autoMargins;
    const bool eightColours = caps.colours < 16;
    for (int row = 0; row < std::min(vt.rows(), frame.geometry.rows); ++row) {
      for (int column = 0; column < std::min(vt.columns(), frame.geometry.columns); ++column) {
        if (!lastCellWritable && row == vt.rows() - 1 && column == vt.columns() - 1) continue;
        const Cell& want = frame.at(row + 1, column + 1);  // libvterm counts from 0
        const testing_support::ShownCell shown = vt.cell(row, column);
        const char32_t glyph = glyphOf(want.byte);
        ASSERT_EQ(shown.character == 0 ? U' ' : shown.character, glyph)
            << "at " << row << "," << column;
        const int fg = want.attribute & 15;
        const int ansiFg = kPcToAnsi[fg & 7] + (fg >= 8 && !eightColours ? 8 : 0);
        ASSERT_EQ(shown.background, kPcToAnsi[(want.attribute >> 4) & 7])
            << "at " << row << "," << column;
        // NUL, the blank and 0xFF look blank: a blank shows only its background.
        if (want.byte != ' ' && want.byte != 0x00 && want.byte != 0xFF) {
          ASSERT_EQ(shown.foreground, ansiFg) << "at " << row << "," << column;
          ASSERT_EQ(shown.bold, eightColours && fg >= 8) << "at " << row << "," << column;
          ASSERT_EQ(shown.blink, (want.attribute & 0x80) != 0) << "at " << row << "," << column;
        }
      }
    }
  }

  TerminalCapabilities caps;
  Renderer renderer;
  VtermModel vt;
  Frame frame;
};

TEST(RendererTest, EveryByteAndEveryAttributeOnEachTerminal) {
  for (const char* name :
       {"xterm-256color", "tmux-256color", "screen-256color", "linux", "rxvt-unicode-256color"}) {
    SCOPED_TRACE(name);
    Painter p(name);
    p.clear(0x07);
    for (int i = 0; i < 256; ++i) {
      p.frame.at(1 + i / 64, 1 + i % 64) = {static_cast<std::uint8_t>(i), 0x1E};
      p.frame.at(5 + i / 64, 1 + i % 64) = {'A', static_cast<std::uint8_t>(i)};
    }
    p.show();
    p.expectShown();
    // Then the other way round, so that every attribute change is made from a known one.
    for (int i = 0; i < 256; ++i)
      p.frame.at(5 + i / 64, 1 + i % 64) = {'B', static_cast<std::uint8_t>(255 - i)};
    p.show();
    p.expectShown();
  }
}

// With automatic margins and no xenl (ansi, scoansi), writing the terminal's bottom
// right cell wraps and scrolls the whole screen up: that one cell is left unpainted, and
// the last column of every other row is painted as usual.
TEST(RendererTest, TheBottomRightCellStaysUnwrittenWhereWritingItWouldScroll) {
  for (const char* name : {"ansi", "scoansi"}) {
    SCOPED_TRACE(name);
    Painter p(name);
    ASSERT_TRUE(p.caps.autoMargins && !p.caps.newlineGlitch);
    p.clear(0x07);
    for (int row = 1; row <= 25; ++row) p.fill(row, 80, "Q", 0x0E);
    const std::string bytes = p.show();
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), 'Q'), 24);
    for (int row = 0; row < 24; ++row) EXPECT_EQ(p.vt.cell(row, 79).character, U'Q') << row;
    EXPECT_EQ(p.vt.cell(24, 79).character, 0u);
  }
}

TEST(RendererTest, AsciiTerminalGetsStandInsAndNothingElse) {
  Painter p("xterm-256color", 25, 80, CharacterSet::asciiPictures());
  p.clear(0x07);
  for (int i = 0; i < 256; ++i)
    p.frame.at(1 + i / 80, 1 + i % 80) = {static_cast<std::uint8_t>(i), 0x07};
  const std::string bytes = p.show();
  for (int i = 0; i < 256; ++i) {
    const char32_t shown = p.vt.cell(i / 80, i % 80).character;
    EXPECT_EQ(shown == 0 ? U' ' : shown,
              static_cast<char32_t>(asciiStandIn(static_cast<std::uint8_t>(i))));
  }
  for (unsigned char c : bytes) EXPECT_LT(c, 0x80);
}

TEST(RendererTest, SendsOnlyWhatChanged) {
  Painter p("xterm-256color");
  p.clear(0x07);
  p.fill(4, 11, "Hello", 0x0E);
  p.show();
  EXPECT_EQ(p.show(), "");
  EXPECT_EQ(p.show(CursorStyle::kUnderline).find("Hello"), std::string::npos);
  EXPECT_EQ(p.show(CursorStyle::kUnderline), "");
  p.fill(4, 12, "a", 0x0E);
  const std::string change = p.show(CursorStyle::kUnderline);
  EXPECT_NE(change.find('a'), std::string::npos);
  EXPECT_LT(change.size(), 40u) << ::testing::PrintToString(change);
  p.expectShown();
}

// What a row's blank end costs decides how it goes: blanks written, an erase to the row's
// end, or one erase to the screen's end for it and the blank rows below; a clear loses
// where text above would have to be written again.
TEST(RendererTest, ABlankEndGoesTheShortestWay) {
  struct Case {
    const char* what;
    int lastRow;  // rows 5..lastRow hold text that the next frame takes away
    const char* text;
    std::string bytes;
  };
  const Case cases[] = {
      // The paint left the cursor on row 5: CR takes it to the row's start.
      {"two cells", 5, "ab", "\r  "},
      {"a row's end", 5, "a line long enough", "\r\x1b[K"},
      {"the rows below too", 8, "a line long enough", "\x1b[5;1H\x1b[J"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Painter p("xterm-256color");
    p.clear(0x17);
    p.fill(1, 1, "A title the clear would have to write again", 0x1F);
    p.show();
    for (int row = 5; row <= c.lastRow; ++row) p.fill(row, 1, c.text, 0x1F);
    p.show();
    for (int row = 5; row <= c.lastRow; ++row) p.fill(row, 1, std::string(80, ' '), 0x17);
    EXPECT_EQ(p.show(), c.bytes);
    p.expectShown();
  }
}

// Cells between two changes are written again rather than jumped over only where they
// look the same in the colour being written.
TEST(RendererTest, AGapInAnotherColourIsJumpedOverNotRewritten) {
  Painter p("xterm-256color");
  p.clear(0x07);
  p.fill(4, 1, "A", 0x0E);
  p.fill(4, 2, "xy", 0x0B);  // light cyan between yellow
  p.fill(4, 4, "Z", 0x0E);
  p.show();
  p.fill(4, 1, "B", 0x0E);
  p.fill(4, 4, "W", 0x0E);
  p.show();
  p.expectShown();
}

TEST(RendererTest, TypingAtTheCursorSendsTheCharacterAlone) {
  Painter p("xterm-256color");
  p.clear(0x07);
  p.fill(6, 1, "Name? ", 0x0A);
  p.frame.cursor = {6, 7};
  p.show(CursorStyle::kUnderline);
  std::size_t total = 0;
  const std::string typed = "Sysop of the board";
  for (std::size_t i = 0; i < typed.size(); ++i) {
    p.fill(6, 7 + static_cast<int>(i), typed.substr(i, 1), 0x0A);
    p.frame.cursor = {6, 8 + static_cast<int>(i)};
    total += p.show(CursorStyle::kUnderline).size();
  }
  EXPECT_EQ(total, typed.size());
  p.expectShown();
  EXPECT_EQ(p.vt.cursorColumn(), 6 + static_cast<int>(typed.size()));
  // Backspace: the blank and the step back, without hiding the cursor.
  p.fill(6, 24, " ", 0x0A);
  p.frame.cursor = {6, 24};
  EXPECT_EQ(p.show(CursorStyle::kUnderline), "\b \b");
}

TEST(RendererTest, CursorHiddenWhilePaintingShownInItsStyle) {
  for (const char* name : {"xterm-256color", "linux", "screen-256color"}) {
    SCOPED_TRACE(name);
    Painter p(name);
    p.clear(0x07);
    p.fill(1, 1, "Menu", 0x0E);
    const std::string hidden = p.show(CursorStyle::kHidden);
    EXPECT_EQ(hidden.find(p.caps.hideCursor), 0u);
    EXPECT_FALSE(p.vt.cursorVisible());
    p.frame.cursor = {10, 20};
    const std::string typing = p.show(CursorStyle::kUnderline);
    EXPECT_TRUE(p.vt.cursorVisible());
    EXPECT_EQ(p.vt.cursorRow(), 9);
    EXPECT_EQ(p.vt.cursorColumn(), 19);
    if (!p.caps.cursorStyle.empty()) {
      EXPECT_EQ(p.vt.cursorShape(), VTERM_PROP_CURSORSHAPE_UNDERLINE);
      p.show(CursorStyle::kBlock);
      EXPECT_EQ(p.vt.cursorShape(), VTERM_PROP_CURSORSHAPE_BLOCK);
    } else if (p.caps.linuxConsole) {
      EXPECT_NE(typing.find("\x1b[?2c"), std::string::npos);
      EXPECT_NE(p.show(CursorStyle::kBlock).find("\x1b[?4c"), std::string::npos);
    } else {
      EXPECT_EQ(typing.find(" q"), std::string::npos);  // no DECSCUSR where Ss is missing
    }
    // A few cells elsewhere while the line is typed: too short to flicker, the cursor
    // stays up. A paint of several rows hides it first.
    p.fill(21, 1, "x", 0x07);
    EXPECT_EQ(p.show(CursorStyle::kBlock).find(p.caps.hideCursor), std::string::npos);
    for (int row = 20; row <= 24; ++row) p.fill(row, 1, "A row of text long enough", 0x0E);
    const std::string elsewhere = p.show(CursorStyle::kBlock);
    EXPECT_EQ(elsewhere.find(p.caps.hideCursor), 0u);
    EXPECT_TRUE(p.vt.cursorVisible());
    if (p.caps.linuxConsole) {
      // Showing the cursor again puts the console's own shape back: the style follows.
      const std::size_t shown = elsewhere.rfind(p.caps.showCursor);
      ASSERT_NE(shown, std::string::npos);
      EXPECT_NE(elsewhere.find("\x1b[?4c", shown), std::string::npos)
          << ::testing::PrintToString(elsewhere);
    }
  }
}

TEST(RendererTest, ColouredBlanksWrittenWhereTheTerminalDoesNotEraseInColour) {
  for (const char* name : {"xterm-256color", "tmux-256color"}) {
    SCOPED_TRACE(name);
    Painter p(name);
    p.clear(0x07);
    p.show();
    p.clear(0x1F);
    p.fill(1, 1, "Blue", 0x1E);
    const std::string bytes = p.show();
    p.expectShown();
    const bool erases = bytes.find(p.caps.clearToLineEnd) != std::string::npos ||
                        bytes.find(p.caps.clearToScreenEnd) != std::string::npos;
    EXPECT_EQ(erases, p.caps.backgroundColourErase);
    if (p.caps.backgroundColourErase) {
      EXPECT_LT(bytes.size(), 40u);
    }
  }
}

// From a full screen to a prompt: one clear where the terminal erases in colour, and
// only the prompt's glyphs after it; elsewhere the old text goes cell by cell.
TEST(RendererTest, ClearingBeatsErasingPieceByPiece) {
  for (const char* name : {"xterm-256color", "rxvt-unicode-256color", "tmux-256color", "vt220"}) {
    SCOPED_TRACE(name);
    Painter p(name);
    p.clear(0x0D);
    for (int row = 1; row <= 18; ++row) p.fill(row, 3, "An item of the menu, in green", 0x02);
    p.show(CursorStyle::kUnderline);
    p.clear(0x0D);
    const std::string prompt = "What is the Sysop's First and last name : ";
    p.fill(3, 2, prompt, 0x03);
    p.frame.cursor = {3, 2 + static_cast<int>(prompt.size())};
    const std::string bytes = p.show(CursorStyle::kUnderline);
    p.expectShown();
    EXPECT_EQ(bytes.find(p.caps.clearScreen) != std::string::npos, p.caps.backgroundColourErase);
    if (p.caps.backgroundColourErase) {
      EXPECT_LT(bytes.size(), prompt.size() + 30) << ::testing::PrintToString(bytes);
    }
  }
}

// A session's screens in turn, each after a clear in its own colour: a menu, a prompt,
// the menu again, a list in another colour, the last clear. Whichever plan each frame
// takes, every entry shows each screen exactly, with bce, ech and xenl or without.
TEST(RendererTest, EachEntryShowsASessionsScreens) {
  struct Text {
    int row;
    int column;
    std::string_view text;
    std::uint8_t attribute;
  };
  const std::vector<Text> menu = {{1, 28, "Kelpo", 0x0E},
                                  {2, 27, "Configuration Utility v1.3", 0x04},
                                  {8, 2, "1) Sysop's name : Tamsel", 0x02},
                                  {9, 2, "2) BBS Name : Quorvane", 0x02},
                                  {18, 2, "Which Option would you like to edit [0-8]? ", 0x0A}};
  const std::vector<Text> prompt = {{3, 2, "What is the Sysop's First and last name : ", 0x03}};
  const std::vector<Text> list = {{1, 2, "Up to 5 security levels can be defined", 0x0D},
                                  {5, 2, "1", 0x03},
                                  {6, 2, "2", 0x03},
                                  {11, 2, "Edit or add # 1-5 (or 0 to save and exit) ", 0x1F}};
  const std::pair<std::uint8_t, const std::vector<Text>*> screens[] = {
      {0x0D, &menu}, {0x03, &prompt}, {0x0D, &menu}, {0x1D, &list}, {0x07, nullptr}};
  for (const char* name : {"xterm-256color", "xterm", "linux", "screen-256color", "tmux-256color",
                           "rxvt-unicode-256color", "st-256color", "putty-256color", "xterm-kitty",
                           "alacritty", "vt220", "vt100", "ansi"}) {
    SCOPED_TRACE(name);
    Painter p(name);
    for (const auto& [colour, texts] : screens) {
      p.clear(colour);
      p.frame.cursor = {1, 1};
      for (const Text& t : texts != nullptr ? *texts : std::vector<Text>{}) {
        p.fill(t.row, t.column, t.text, t.attribute);
        p.frame.cursor = {t.row, t.column + static_cast<int>(t.text.size())};
      }
      p.show(texts != nullptr ? CursorStyle::kUnderline : CursorStyle::kHidden, {true, 0});
      if (texts != nullptr) {
        p.expectShown();
        EXPECT_EQ(p.vt.cursorRow(), p.frame.cursor.row - 1);
        EXPECT_EQ(p.vt.cursorColumn(), p.frame.cursor.column - 1);
      }
    }
    // The last clear leaves the terminal in its own colours.
    EXPECT_EQ(p.vt.cell(0, 27).character, 0u);
    EXPECT_EQ(p.vt.cell(10, 5).background, -1);
  }
}

// A blank shows only its background: turning text into blanks of another foreground
// sends no colour at all.
TEST(RendererTest, BlanksChangeOnlyTheBackground) {
  Painter p("xterm-256color");
  p.clear(0x07);
  p.fill(1, 28, "Kelpo", 0x0E);
  p.fill(2, 1, "x", 0x0E);
  p.show();
  p.fill(1, 28, "     ", 0x07);
  const std::string bytes = p.show();
  p.expectShown();
  EXPECT_EQ(bytes.find('m'), std::string::npos) << ::testing::PrintToString(bytes);
}

std::size_t occurrences(const std::string& bytes, const std::string& text) {
  std::size_t n = 0;
  for (auto at = bytes.find(text); at != std::string::npos; at = bytes.find(text, at + 1)) ++n;
  return n;
}

// The last clear and the way out together: the colours reset, the screen cleared and the
// cursor homed once each, and the cursor, shown at the prompt before, neither hidden nor
// shown again.
TEST(RendererTest, TheEndSendsOnlyWhatIsNotAlreadySo) {
  Painter p("xterm-256color");
  p.clear(0x0D);
  p.fill(11, 2, "Edit or add # 1-5 (or 0 to save and exit) ", 0x0F);
  p.frame.cursor = {11, 45};
  p.show(CursorStyle::kUnderline);
  p.clear(0x07);
  p.frame.cursor = {1, 1};
  std::string bytes = p.renderer.renderLast(p.frame, {true, 0});
  bytes += p.renderer.leave(p.frame);
  p.vt.write(bytes);
  const std::string shown = ::testing::PrintToString(bytes);
  EXPECT_EQ(occurrences(bytes, p.caps.resetAttributes), 1u) << shown;
  EXPECT_EQ(occurrences(bytes, p.caps.moveTo(1, 1)), 0u) << shown;
  EXPECT_EQ(occurrences(bytes, p.caps.clearScreen), 1u) << shown;
  EXPECT_EQ(occurrences(bytes, p.caps.hideCursor), 0u) << shown;
  EXPECT_EQ(occurrences(bytes, p.caps.showCursor), 0u) << shown;
  EXPECT_EQ(p.vt.cursorRow(), 0);
  EXPECT_TRUE(p.vt.cursorVisible());
  EXPECT_EQ(p.vt.cell(10, 1).character, 0u);
}

// The last frame hides the cursor only for a paint that would flicker, and the way out
// shows it exactly when it is hidden by then.
TEST(RendererTest, TheLastFrameHidesTheCursorOnlyWhereItWouldFlicker) {
  struct Case {
    const char* name;
    CursorStyle before;
    bool fullPaint;  // twenty rows written again, not one word
    std::size_t hides;
    std::size_t shows;
  };
  const Case cases[] = {
      {"a word, cursor shown", CursorStyle::kUnderline, false, 0, 0},
      {"every row, cursor shown", CursorStyle::kUnderline, true, 1, 1},
      {"a word, cursor hidden", CursorStyle::kHidden, false, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Painter p("xterm-256color");
    p.clear(0x07);
    p.fill(3, 1, "Hit any key to return to system", 0x07);
    p.frame.cursor = {3, 32};
    p.show(c.before);
    if (c.fullPaint) {
      for (int row = 1; row <= 20; ++row) p.fill(row, 1, "row " + std::to_string(row), 0x1E);
    } else {
      p.fill(5, 1, "*Break*", 0x07);
    }
    p.frame.cursor = {6, 1};
    std::string bytes = p.renderer.renderLast(p.frame);
    bytes += p.renderer.leave(p.frame);
    p.vt.write(bytes);
    const std::string shown = ::testing::PrintToString(bytes);
    EXPECT_EQ(occurrences(bytes, p.caps.hideCursor), c.hides) << shown;
    EXPECT_EQ(occurrences(bytes, p.caps.showCursor), c.shows) << shown;
    EXPECT_TRUE(p.vt.cursorVisible());
    p.expectShown();
  }
}

TEST(RendererTest, ScrollingAtTheBottomScrollsTheTerminal) {
  Painter p("xterm-256color");
  p.clear(0x07);
  for (int row = 0; row < 24; ++row) p.fill(row + 1, 1, "line " + std::to_string(row), 0x07);
  p.fill(25, 1, "status row", 0x0B);
  p.show();
  // Rows 1-24 move up one; row 25 stays.
  for (int row = 1; row <= 23; ++row) {
    for (int column = 1; column <= 80; ++column)
      p.frame.at(row, column) = p.frame.at(row + 1, column);
  }
  for (int column = 1; column <= 80; ++column) p.frame.at(24, column) = {' ', 0x07};
  p.fill(24, 1, "new", 0x07);
  const std::string bytes = p.show(CursorStyle::kHidden, {false, 1});
  p.expectShown();
  EXPECT_LT(bytes.size(), 60u) << ::testing::PrintToString(bytes);
}

TEST(RendererTest, RowsTheProgramHasNotTouchedKeepTheShellsText) {
  Painter p("xterm-256color", 25, 80, CharacterSet::utf8(), false);
  p.vt.write("$ ls\r\nKELPO.CFG\r\n$ kelpocfg\r\n");
  p.fill(4, 1, "Disk full in module KELPOCFG", 0x07);
  p.show();
  EXPECT_EQ(p.vt.rowText(0, 0, 4), "$ ls");
  EXPECT_EQ(p.vt.rowText(2, 0, 10), "$ kelpocfg");
  EXPECT_EQ(p.vt.rowText(3, 0, 9), "Disk full");
  // A clear in any colour takes the whole screen.
  p.clear(0x0D);
  p.show();
  p.expectShown();
  p.clear(0x07);
  p.show();
  p.expectShown();
}

TEST(RendererTest, SmallerTerminalShowsTheRowsAndColumnsAroundTheCursorLargerIsKeptBlank) {
  Painter small("xterm-256color", 24, 30);
  small.clear(0x07);
  std::string digits;
  for (int column = 0; column < 80; ++column) digits += static_cast<char>('0' + column % 10);
  small.fill(24, 1, digits, 0x07);
  small.fill(25, 1, "never seen", 0x07);
  small.frame.cursor = {24, 31};
  small.show(CursorStyle::kUnderline);
  // Past the right edge the view moves right by half its width.
  EXPECT_EQ(small.vt.rowText(23), digits.substr(15, 30));
  EXPECT_EQ(small.vt.cursorRow(), 23);
  EXPECT_EQ(small.vt.cursorColumn(), 15);
  small.frame.cursor = {24, 80};
  small.show(CursorStyle::kUnderline);
  EXPECT_EQ(small.vt.rowText(23), digits.substr(50, 30));  // no further than the screen's end
  EXPECT_EQ(small.vt.cursorColumn(), 29);
  small.frame.cursor = {2, 3};
  small.show(CursorStyle::kUnderline);
  EXPECT_EQ(small.vt.rowText(23), digits.substr(0, 30));
  EXPECT_EQ(small.vt.cursorRow(), 1);
  EXPECT_EQ(small.vt.cursorColumn(), 2);

  Painter large("xterm-256color", 30, 100);
  large.vt.write(std::string(30 * 100, '#'));
  large.renderer.forget();
  large.clear(0x17);
  large.show();
  large.expectShown();
  for (int row = 0; row < 30; ++row) {
    for (int column = row < 25 ? 80 : 0; column < 100; ++column) {
      const char32_t c = large.vt.cell(row, column).character;
      ASSERT_TRUE(c == 0 || c == U' ') << row << "," << column;
    }
  }
}

TEST(RendererTest, ResizeRepaintsEverything) {
  Painter p("tmux-256color");
  p.clear(0x07);
  p.fill(1, 1, "Kelpo", 0x0E);
  p.show();
  p.vt.write("\x1b[H\x1b[2J");  // the terminal lost its picture
  p.renderer.resize(25, 80);
  p.show();
  p.expectShown();
}

TEST(RendererTest, LeavingPutsTheCursorBelowWhatWasDrawn) {
  Painter p("xterm-256color", 30, 80);
  p.clear(0x07);
  p.fill(1, 1, "report", 0x07);
  p.fill(3, 1, "Hit any key to return to system", 0x07);
  p.frame.cursor = {4, 1};
  p.show();
  p.vt.write(p.renderer.leave(p.frame));
  EXPECT_EQ(p.vt.cursorRow(), 3);
  EXPECT_EQ(p.vt.cursorColumn(), 0);
  EXPECT_TRUE(p.vt.cursorVisible());

  Painter full("xterm-256color", 25, 80);
  full.clear(0x1F);
  full.frame.cursor = {1, 1};
  full.show();
  full.vt.write(full.renderer.leave(full.frame));
  EXPECT_EQ(full.vt.cursorRow(), 24);  // below the last row, which scrolled up
  EXPECT_EQ(full.vt.cell(23, 0).background, 4);
}

// Each text mode on a terminal of its own size, and on one larger than it: every row is
// painted, the last one too; the area above it scrolls on the terminal; beyond the
// screen the terminal keeps its own colours.
TEST(RendererTest, EachTextModeIsPaintedScrolledAndKeptWithinItsSize) {
  for (const ScreenGeometry mode :
       {ScreenGeometry{43, 80}, ScreenGeometry{50, 80}, ScreenGeometry{25, 40}}) {
    for (const int extra : {0, 7}) {
      SCOPED_TRACE(std::to_string(mode.columns) + "x" + std::to_string(mode.rows) + " + " +
                   std::to_string(extra));
      Painter p("xterm-256color", mode.rows + extra, mode.columns + extra, CharacterSet::utf8(),
                true, mode);
      const int last = mode.rows;
      p.clear(0x17);
      for (int row = 1; row < last; ++row) p.fill(row, 1, "line " + std::to_string(row), 0x1E);
      p.fill(last, mode.columns - 5, "status", 0x4F);
      p.show();
      p.expectShown();

      for (int row = 1; row < last - 1; ++row) {
        for (int column = 1; column <= mode.columns; ++column)
          p.frame.at(row, column) = p.frame.at(row + 1, column);
      }
      for (int column = 1; column <= mode.columns; ++column)
        p.frame.at(last - 1, column) = {' ', 0x17};
      p.fill(last - 1, 1, "new", 0x1E);
      p.frame.cursor = {last - 1, 4};
      const std::string bytes = p.show(CursorStyle::kUnderline, {false, 1});
      p.expectShown();
      // A scroll and the one row that came in, not a repaint of the screen.
      EXPECT_LT(bytes.size(), 120u) << ::testing::PrintToString(bytes);
      EXPECT_EQ(p.vt.cursorRow(), last - 2);
      EXPECT_EQ(p.vt.cursorColumn(), 3);
      for (int row = 0; row < p.vt.rows(); ++row) {
        for (int column = row < last ? mode.columns : 0; column < p.vt.columns(); ++column)
          ASSERT_EQ(p.vt.cell(row, column).background, -1) << row << "," << column;
      }
    }
  }
}

}  // namespace
}  // namespace kelpo
