// The terminal's capabilities as the run uses them: terminfo's strings with their
// fallbacks, the input modes each terminal is put in, and the cursor colour put back.
#include "terminal/internal/terminal_capabilities.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

namespace kelpo {
namespace {

TEST(TerminalCapabilitiesTest, FallbacksAndRefusal) {
  const auto unknown = loadTerminalCapabilities("no-such-terminal", STDERR_FILENO);
  ASSERT_TRUE(unknown);
  EXPECT_EQ(unknown->name, "xterm");
  const auto unknownWide = loadTerminalCapabilities("no-such-terminal-256color", STDERR_FILENO);
  ASSERT_TRUE(unknownWide);
  EXPECT_EQ(unknownWide->name, "xterm-256color");
  EXPECT_FALSE(loadTerminalCapabilities("dumb", STDERR_FILENO));

  const auto xterm = loadTerminalCapabilities("xterm-256color", STDERR_FILENO);
  ASSERT_TRUE(xterm);
  EXPECT_EQ(xterm->moveTo(5, 10), "\x1b[5;10H");
  EXPECT_TRUE(xterm->backgroundColourErase);
  EXPECT_EQ(xterm->colours, 256);
  EXPECT_FALSE(xterm->cursorStyle.empty());
  const auto flash = xterm->ringBell;
  EXPECT_EQ(flash, "\a");

  const auto tmux = loadTerminalCapabilities("tmux-256color", STDERR_FILENO);
  ASSERT_TRUE(tmux);
  EXPECT_FALSE(tmux->backgroundColourErase);
  const auto linux = loadTerminalCapabilities("linux", STDERR_FILENO);
  ASSERT_TRUE(linux);
  EXPECT_EQ(linux->colours, 8);
  EXPECT_TRUE(linux->linuxConsole);
  for (const auto& caps : {*xterm, *tmux, *linux}) {
    EXPECT_EQ(caps.hideCursor.find("$<"), std::string::npos);
    EXPECT_EQ(caps.showCursor.find("$<"), std::string::npos);
  }
}

// Bracketed paste on every terminal, its entry naming it or not; Alt made to send ESC
// where the terminal has xterm's 8-bit meta mode; the cursor colour asked only where
// asking is harmless.
TEST(TerminalCapabilitiesTest, InputModesByTerminal) {
  struct Case {
    const char* term;
    bool meta;
    bool asksColour;
  };
  const Case cases[] = {
      {"xterm-256color", true, true},
      {"mlterm", true, true},
      {"rxvt-unicode-256color", false, true},
      {"st-256color", false, true},
      {"vte-256color", false, true},
      {"tmux-256color", false, true},
      {"xterm-kitty", false, true},
      {"alacritty", true, true},
      {"putty-256color", false, true},
      {"screen-256color", false, false},
      {"linux", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term);
    const auto caps = loadTerminalCapabilities(c.term, STDERR_FILENO);
    ASSERT_TRUE(caps);
    if (caps->name != c.term) continue;  // the entry is not installed here
    EXPECT_EQ(caps->pasteOn, "\x1b[?2004h");
    EXPECT_EQ(caps->pasteOff, "\x1b[?2004l");
    EXPECT_EQ(caps->metaOn, c.meta ? "\x1b[?1036s\x1b[?1036h" : "");
    EXPECT_EQ(caps->metaOff, c.meta ? "\x1b[?1036r" : "");
    EXPECT_EQ(caps->asksCursorColour, c.asksColour);
    EXPECT_EQ(caps->cursorColourOn, "");  // nothing until the terminal tells its colour
  }
}

// What the end sends for the cursor's shape: the style the terminal told; where it told
// none, the request for its own style, not an Se that names one fixed shape; nothing where
// no shape is ever set (no DECSCUSR known) or the terminal has shapes of its own.
TEST(TerminalCapabilitiesTest, TheCursorShapeIsPutBackAsTheTerminalHadIt) {
  struct Case {
    const char* term;
    int told;  // -1: the terminal told no style
    const char* reset;
  };
  const Case cases[] = {
      {"xterm-256color", -1, "\x1b[0 q"},  // Se is the steady block
      {"xterm-256color", 6, "\x1b[6 q"},
      {"vte-256color", -1, "\x1b[0 q"},  // Se is the blinking block
      {"alacritty", -1, "\x1b[0 q"},
      {"rxvt-unicode-256color", -1, "\x1b[2 q"},  // 0 would blink there
      {"xterm-kitty", -1, ""},                    // no Ss: shapes only once it tells its style
      {"xterm-kitty", 5, "\x1b[5 q"},
      {"putty-256color", -1, ""},
      {"linux", -1, "\x1b[?0c"},   // its own shapes
      {"screen-256color", 6, ""},  // never asked
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.term) + " told " + std::to_string(c.told));
    auto caps = loadTerminalCapabilities(c.term, STDERR_FILENO);
    ASSERT_TRUE(caps);
    if (caps->name != c.term) continue;  // the entry is not installed here
    if (c.told >= 0) caps->keepUsersCursorStyle(c.told);
    EXPECT_EQ(caps->resetCursorStyle, c.reset);
  }
}

TEST(TerminalCapabilitiesTest, OnlyAPlainToldCursorColourIsPutBack) {
  auto caps = *loadTerminalCapabilities("xterm-256color", STDERR_FILENO);
  caps.keepUsersCursorColour("rgb:0000/ffff/0000");
  EXPECT_EQ(caps.cursorColourOn, "\x1b]12;rgb:aa/aa/aa\x1b\\");
  EXPECT_EQ(caps.cursorColourOff, "\x1b]12;rgb:0000/ffff/0000\x1b\\\x1b]112\x1b\\");
  EXPECT_TRUE(caps.modesOff().ends_with(caps.cursorColourOff));
  for (const std::string& told : {std::string("red\x1b]0;title"), std::string("red\a"),
                                  std::string(""), std::string(65, 'a')}) {
    auto other = *loadTerminalCapabilities("xterm-256color", STDERR_FILENO);
    other.keepUsersCursorColour(told);
    EXPECT_EQ(other.cursorColourOn, "") << testing::PrintToString(told);
    EXPECT_EQ(other.cursorColourOff, "") << testing::PrintToString(told);
  }
}

}  // namespace
}  // namespace kelpo
