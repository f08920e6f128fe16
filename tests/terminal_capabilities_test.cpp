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

// Bracketed paste where the entry names it (and rxvt-unicode, whose entry does not);
// Alt made to send ESC where the terminal has xterm's 8-bit meta mode; the cursor colour
// asked only where asking is harmless.
TEST(TerminalCapabilitiesTest, InputModesByTerminal) {
  struct Case {
    const char* term;
    bool paste;
    bool meta;
    bool asksColour;
  };
  const Case cases[] = {
      {"xterm-256color", true, true, true},         {"mlterm", true, true, true},
      {"rxvt-unicode-256color", true, false, true}, {"st-256color", true, false, true},
      {"vte-256color", true, false, true},          {"tmux-256color", true, false, true},
      {"screen-256color", false, false, false},     {"linux", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term);
    const auto caps = loadTerminalCapabilities(c.term, STDERR_FILENO);
    ASSERT_TRUE(caps);
    if (caps->name != c.term) continue;  // the entry is not installed here
    EXPECT_EQ(caps->pasteOn, c.paste ? "\x1b[?2004h" : "");
    EXPECT_EQ(caps->pasteOff, c.paste ? "\x1b[?2004l" : "");
    EXPECT_EQ(caps->metaOn, c.meta ? "\x1b[?1036s\x1b[?1036h" : "");
    EXPECT_EQ(caps->metaOff, c.meta ? "\x1b[?1036r" : "");
    EXPECT_EQ(caps->asksCursorColour, c.asksColour);
    EXPECT_EQ(caps->cursorColourOn, "");  // nothing until the terminal tells its colour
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
