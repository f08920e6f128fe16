// The built programs on a pseudo-terminal, judged by libvterm: what it shows must be
// the screen the program meant, through draws, scrolling, typing, resizes, a suspend
// and the signals that end a run.
#include <gtest/gtest.h>

#include <pty.h>

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <thread>

#include "console/cp437.h"
#include "console/screen.h"
#include "support/demo_pattern.h"
#include "support/made_locale.h"
#include "support/pty_session.h"
#include "support/program_run.h"
#include "support/storage_fixtures.h"

namespace kelpo {
namespace {

using testing_support::PtyOptions;
using testing_support::PtySession;

constexpr int kPcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The rows and columns of the screen the terminal has room for must show the screen's
// glyphs and colours. A blank in the start colours may show as a cell never written:
// rows the program has not touched keep what the terminal had.
::testing::AssertionResult showsScreen(const testing_support::VtermModel& vt,
                                       const Screen& screen) {
  for (int row = 0; row < std::min(vt.rows(), screen.geometry().rows); ++row) {
    for (int column = 0; column < std::min(vt.columns(), screen.geometry().columns); ++column) {
      const Cell& want = screen.cell(row + 1, column + 1);
      const testing_support::ShownCell shown = vt.cell(row, column);
      const char32_t glyph = shown.character == 0 ? U' ' : shown.character;
      const int fg = want.attribute & 15;
      const bool blank = want.byte == ' ' || want.byte == 0;
      if (blank && want.attribute == 0x07 && shown.character == 0 && shown.background < 0) continue;
      if (glyph != glyphOf(want.byte) || shown.background != kPcToAnsi[(want.attribute >> 4) & 7] ||
          (!blank && (shown.foreground != kPcToAnsi[fg & 7] + (fg & 8) ||
                      shown.blink != ((want.attribute & 0x80) != 0)))) {
        return ::testing::AssertionFailure()
               << "cell " << row + 1 << "," << column + 1 << ": wanted byte " << int(want.byte)
               << " attribute " << int(want.attribute) << ", shown U+" << std::hex << int(glyph)
               << std::dec << " fg " << shown.foreground << " bg " << shown.background << " blink "
               << shown.blink;
      }
    }
  }
  return ::testing::AssertionSuccess();
}

Screen patternScreen() {
  Screen screen;
  testing_support::drawPattern(screen);
  screen.printText("Name");
  screen.printText("? ");
  return screen;
}

PtyOptions demo(const std::string& mode, bool jobControl = false) {
  PtyOptions options;
  options.argv = {KELPO_DEMO, mode};
  options.jobControl = jobControl;
  return options;
}

TEST(PseudoTerminalTest, FullScreenDrawShowsEveryGlyphAndColour) {
  PtySession run(demo("pattern"));
  ASSERT_TRUE(run.waitForText(19, "Name? "));
  run.settle();
  EXPECT_TRUE(showsScreen(run.screen(), patternScreen()));
  EXPECT_TRUE(run.screen().cursorVisible());
  EXPECT_EQ(run.screen().cursorRow(), 19);
  EXPECT_EQ(run.screen().cursorColumn(), 6);
  EXPECT_EQ(run.screen().cursorShape(), VTERM_PROP_CURSORSHAPE_UNDERLINE);
  run.send("quit\r");
  EXPECT_EQ(run.waitForExit(), 0);
  EXPECT_FALSE(run.terminalInRawMode());
}

// NO_COLOR: not one colour reaches the terminal, yet bright text is bold, blinking text
// blinks and a coloured background is reverse video. Set but empty, it asks for nothing.
TEST(PseudoTerminalTest, NoColorDrawsWithoutColoursKeepingTheStructure) {
  PtyOptions options = demo("pattern");
  options.environment.push_back("NO_COLOR=1");
  PtySession run(options);
  ASSERT_TRUE(run.waitForText(19, "Name? "));
  run.settle();
  const Screen want = patternScreen();
  for (int row = 0; row < want.geometry().rows; ++row) {
    for (int column = 0; column < want.geometry().columns; ++column) {
      SCOPED_TRACE("cell " + std::to_string(row + 1) + "," + std::to_string(column + 1));
      const Cell& cell = want.cell(row + 1, column + 1);
      const testing_support::ShownCell shown = run.screen().cell(row, column);
      ASSERT_EQ(shown.foreground, -1);
      ASSERT_EQ(shown.background, -1);
      if (shown.character == 0) continue;  // never written: blank in the start colours
      ASSERT_EQ(shown.character, glyphOf(cell.byte));
      ASSERT_EQ(shown.reverse, (cell.attribute & 0x70) != 0);
      if (cell.byte == ' ' || cell.byte == 0) continue;
      ASSERT_EQ(shown.bold, (cell.attribute & 0x08) != 0);
      ASSERT_EQ(shown.blink, (cell.attribute & 0x80) != 0);
    }
  }
  run.send("quit\r");
  EXPECT_EQ(run.waitForExit(), 0);

  PtyOptions empty = demo("pattern");
  empty.environment.push_back("NO_COLOR=");
  PtySession coloured(empty);
  ASSERT_TRUE(coloured.waitForText(19, "Name? "));
  coloured.settle();
  EXPECT_TRUE(showsScreen(coloured.screen(), patternScreen()));
  coloured.send("quit\r");
  EXPECT_EQ(coloured.waitForExit(), 0);
}

TEST(PseudoTerminalTest, ScrollingAtTheBottomKeepsRowsInPlace) {
  PtySession run(demo("lines"));
  ASSERT_TRUE(run.waitForText(23, "Name? "));
  run.settle();
  Screen expected;
  for (int line = 1; line <= 30; ++line) {
    expected.setColour(line % 15 + 1, 0);
    expected.printLine("Line " + std::to_string(line));
  }
  expected.printText("Name? ");
  EXPECT_TRUE(showsScreen(run.screen(), expected));
  EXPECT_EQ(run.screen().rowText(0, 0, 7), "Line 8 ");
  run.send("quit\r");
  EXPECT_EQ(run.waitForExit(), 0);
}

TEST(PseudoTerminalTest, TypingAndEditingALine) {
  PtySession run(demo("pattern"));
  ASSERT_TRUE(run.waitForText(19, "Name? "));
  run.send("Hello");
  ASSERT_TRUE(run.waitForText(19, "Name? Hello"));
  run.send("\x1b[D\x1b[D\x1b[2~XY");  // Left, Left, Ins, then typed in insert mode
  ASSERT_TRUE(run.waitForText(19, "Name? HelXYlo"));
  EXPECT_EQ(run.screen().cursorShape(), VTERM_PROP_CURSORSHAPE_BLOCK);
  EXPECT_EQ(run.screen().cursorColumn(), 11);
  run.send("\x1b[H\x1b[3~\xc3\xa9\r");  // Home, Del, é over the first letter
  ASSERT_TRUE(run.waitForText(20, "Got \u00e9lXYlo"));
  ASSERT_TRUE(run.waitForText(21, "Name? "));
  run.settle();
  EXPECT_EQ(run.screen().cell(20, 0).background, 4);  // Got in 14 on 1
  EXPECT_EQ(run.screen().cell(20, 0).foreground, 11);
  run.send("quit\r");
  EXPECT_EQ(run.waitForExit(), 0);
}

// xterm in an ISO-8859-1 locale sends one byte for ü; ¤ has no code page byte.
TEST(PseudoTerminalTest, TypingInALatin1Locale) {
  const auto made = testing_support::makeLocale("en_US", "ISO-8859-1");
  if (!made.made()) GTEST_SKIP() << made.whyNot;
  PtyOptions options = demo("pattern");
  options.environment = {"TERM=xterm", "LANG=" + made.name, "LOCPATH=" + made.locpath};
  options.latin1 = true;
  PtySession run(options);
  ASSERT_TRUE(run.waitForText(19, "Name? "));
  run.send("M\xfc\xa4ller\r");
  ASSERT_TRUE(run.waitForText(20, "Got M\u00fcller"));
  run.send("quit\r");
  EXPECT_EQ(run.waitForExit(), 0);
}

TEST(PseudoTerminalTest, ResizeRepaintsWhatFits) {
  PtySession run(demo("pattern"));
  ASSERT_TRUE(run.waitForText(19, "Name? "));
  run.settle();
  run.screen().write("\x1b[H\x1b[2J");  // whatever the terminal did with its picture
  run.resize(30, 100);
  ASSERT_TRUE(run.waitUntil([&] { return showsScreen(run.screen(), patternScreen()); }));
  for (int row = 0; row < 30; ++row) {
    const std::string beyond = run.screen().rowText(row, row < 25 ? 80 : 0, 100);
    EXPECT_EQ(beyond.find_first_not_of(' '), std::string::npos) << "row " << row;
  }
  run.resize(20, 70);
  run.screen().write("\x1b[H\x1b[2J");
  ASSERT_TRUE(run.waitUntil([&] { return showsScreen(run.screen(), patternScreen()); }));
  run.send("quit\r");
  EXPECT_EQ(run.waitForExit(), 0);
}

TEST(PseudoTerminalTest, SuspendGivesTheShellItsTerminalAndResumeRepaints) {
  PtySession run(demo("pattern", true));
  ASSERT_TRUE(run.waitForText(19, "Name? "));
  run.send("ab");
  ASSERT_TRUE(run.waitForText(19, "Name? ab"));
  run.send("\x1a");  // Ctrl-Z
  ASSERT_TRUE(run.waitUntil([&] { return run.stopped(); }));
  run.settle();
  EXPECT_FALSE(run.terminalInRawMode());
  EXPECT_TRUE(run.screen().cursorVisible());
  run.screen().write("\r\n[1]+  Stopped\r\n$ fg\r\n");
  run.continueProgram();
  Screen expected = patternScreen();
  expected.printText("ab");
  ASSERT_TRUE(run.waitUntil([&] { return showsScreen(run.screen(), expected); }));
  EXPECT_TRUE(run.waitUntil([&] { return run.terminalInRawMode(); }));
  run.send("c\r");
  ASSERT_TRUE(run.waitForText(20, "Got abc"));
  run.send("quit\r");
  EXPECT_EQ(run.waitForExit(), 0);
}

// A stop sent from outside (kill -TSTP, -TTIN, -TTOU) puts the terminal back before it
// stops, even under a shell that keeps the job's modes; continued, the run goes on.
TEST(PseudoTerminalTest, AStopFromOutsideGivesTheShellItsTerminal) {
  PtyOptions options = demo("pattern", true);
  options.shellRestoresModes = false;
  for (const int signal : {SIGTSTP, SIGTTIN, SIGTTOU}) {
    SCOPED_TRACE(sigabbrev_np(signal));
    PtySession run(options);
    ASSERT_TRUE(run.waitForText(19, "Name? "));
    kill(run.programPid(), signal);
    ASSERT_TRUE(run.waitUntil([&] { return run.stopped(); }));
    EXPECT_FALSE(run.terminalInRawMode());
    run.continueProgram();
    EXPECT_TRUE(run.waitUntil([&] { return run.terminalInRawMode(); }));
    run.send("quit\r");
    EXPECT_EQ(run.waitForExit(), 0);
  }
}

TEST(PseudoTerminalTest, BreakHangupAndTerminationEndTheRunWithTheTerminalRestored) {
  struct Case {
    const char* name;
    std::function<void(PtySession&)> act;
    int status;
  };
  const Case cases[] = {
      {"Ctrl-C", [](PtySession& run) { run.send("\x03"); }, 130},
      {"SIGINT", [](PtySession& run) { kill(run.programPid(), SIGINT); }, 130},
      {"SIGHUP", [](PtySession& run) { kill(run.programPid(), SIGHUP); }, 128 + SIGHUP},
      {"SIGTERM", [](PtySession& run) { kill(run.programPid(), SIGTERM); }, 128 + SIGTERM},
      {"SIGSEGV", [](PtySession& run) { kill(run.programPid(), SIGSEGV); }, 128 + SIGSEGV},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PtySession run(demo("pattern"));
    ASSERT_TRUE(run.waitForText(19, "Name? "));
    run.send("xy");
    ASSERT_TRUE(run.waitForText(19, "Name? xy"));
    c.act(run);
    if (c.status == 130) {
      ASSERT_TRUE(run.waitForText(19, "Name? xy*Break*"));
      ASSERT_TRUE(run.waitForText(20, "Hit any key to return to system"));
      EXPECT_TRUE(run.pressKeysUntilExit());
    }
    EXPECT_EQ(run.waitForExit(), c.status);
    EXPECT_FALSE(run.terminalInRawMode());
    EXPECT_TRUE(run.screen().cursorVisible());
    // (After a break the keys typed to end the pause may echo once the terminal is back.)
    if (c.status != 130) {
      EXPECT_EQ(run.screen().cursorColumn(), 0);
    }
  }
}

// Every other signal whose default action would end the program ends the run as
// SIGTERM does: the terminal put back, the status 128 + the signal.
TEST(PseudoTerminalTest, EveryEndingSignalRestoresTheTerminalAsTerminationDoes) {
  const int signals[] = {SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM,   SIGVTALRM, SIGPROF, SIGXCPU,
                         SIGPWR,  SIGSYS,  SIGIO,   SIGSTKFLT, SIGRTMIN,  SIGRTMAX};
  for (const int signal : signals) {
    SCOPED_TRACE(std::to_string(signal));
    PtySession run(demo("pattern"));
    ASSERT_TRUE(run.waitForText(19, "Name? "));
    run.send("xy");
    ASSERT_TRUE(run.waitForText(19, "Name? xy"));
    kill(run.programPid(), signal);
    EXPECT_EQ(run.waitForExit(), 128 + signal);
    EXPECT_FALSE(run.terminalInRawMode());
    EXPECT_TRUE(run.screen().cursorVisible());
    EXPECT_EQ(run.screen().cursorColumn(), 0);
  }
}

// Each signal alone, whatever it does (ends the run, crashes it, stops it, or nothing),
// leaves the terminal in the modes it had. Left out: SIGKILL and SIGSTOP, which no
// program can catch, and the two real-time signals the C library keeps for itself.
TEST(PseudoTerminalTest, EverySignalAloneLeavesTheTerminalAsItWas) {
  int master = -1;
  int terminal = -1;
  ASSERT_EQ(openpty(&master, &terminal, nullptr, nullptr, nullptr), 0);
  termios before{};
  ASSERT_EQ(tcgetattr(terminal, &before), 0);
  close(master);
  close(terminal);
  // Ignored, or stops that the kernel discards for a group no shell could continue.
  const std::set<int> withoutEffect = {SIGPIPE,  SIGXFSZ, SIGCHLD, SIGCONT, SIGURG,
                                       SIGWINCH, SIGTSTP, SIGTTIN, SIGTTOU};
  for (int signal = 1; signal <= 64; ++signal) {
    if (signal == SIGKILL || signal == SIGSTOP || signal == 32 || signal == 33) continue;
    const char* name = sigabbrev_np(signal);  // none for the real-time ones
    SCOPED_TRACE(std::to_string(signal) + " " + (name != nullptr ? name : "RT"));
    PtySession run(demo("pattern"));
    ASSERT_TRUE(run.waitForText(19, "Name? "));
    kill(run.programPid(), signal);
    if (signal == SIGINT) {
      ASSERT_TRUE(run.waitForText(20, "Hit any key to return to system"));
      EXPECT_TRUE(run.pressKeysUntilExit());
      EXPECT_EQ(run.waitForExit(), 130);
    } else if (withoutEffect.contains(signal)) {
      run.send("quit\r");
      EXPECT_EQ(run.waitForExit(), 0);
    } else {
      EXPECT_EQ(run.waitForExit(), 128 + signal);
    }
    const termios after = run.terminalModes();
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
    EXPECT_EQ(after.c_cflag, before.c_cflag);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_TRUE(run.screen().cursorVisible());
  }
}

// A terminal that nobody reads any more: the program waits to write its repaints, and
// an ending signal still ends the run, the terminal's modes put back.
TEST(PseudoTerminalTest, AnEndingSignalEndsTheWaitForATerminalNobodyReads) {
  PtySession run(demo("pattern"));
  ASSERT_TRUE(run.waitForText(19, "Name? "));
  // Resized until the unread output stops growing: the terminal takes no more.
  std::size_t unread = 0;
  for (int resize = 0, unchanged = 0; resize < 2000 && unchanged < 30; ++resize) {
    run.resize(resize % 2 == 0 ? 30 : 25, 80);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const std::size_t now = run.unreadOutput();
    unchanged = now == unread ? unchanged + 1 : 0;
    unread = now;
  }
  kill(run.programPid(), SIGTERM);
  EXPECT_EQ(run.waitForExit(false), 128 + SIGTERM);
  EXPECT_FALSE(run.terminalInRawMode());
}

// A signal ignored by whoever started the program (nohup) stays without effect.
TEST(PseudoTerminalTest, ASignalIgnoredAtTheStartStaysIgnored) {
  PtyOptions options = demo("pattern");
  options.ignoredSignals = {SIGHUP, SIGUSR1, SIGRTMIN};
  PtySession run(options);
  ASSERT_TRUE(run.waitForText(19, "Name? "));
  run.send("ab");
  ASSERT_TRUE(run.waitForText(19, "Name? ab"));
  for (const int signal : options.ignoredSignals) kill(run.programPid(), signal);
  // Keys that come after the signals are read after them.
  run.send("c\r");
  ASSERT_TRUE(run.waitForText(20, "Got abc"));
  run.send("quit\r");
  EXPECT_EQ(run.waitForExit(), 0);
}

// With no shell that could continue it (the program leads its own session here, as
// under tmux new-session or ssh -t), Ctrl-Z is a key without an action.
TEST(PseudoTerminalTest, CtrlZWithoutJobControlIsABeep) {
  PtySession run(demo("pattern"));
  ASSERT_TRUE(run.waitForText(19, "Name? "));
  run.send("ab");
  ASSERT_TRUE(run.waitForText(19, "Name? ab"));
  run.settle();
  const int bells = run.screen().bells();
  run.send("\x1a");
  ASSERT_TRUE(run.waitUntil([&] { return run.screen().bells() > bells; }));
  run.settle();
  EXPECT_FALSE(run.stopped());
  EXPECT_TRUE(run.terminalInRawMode());
  Screen expected = patternScreen();
  expected.printText("ab");
  EXPECT_TRUE(showsScreen(run.screen(), expected));
  run.send("c\r");
  ASSERT_TRUE(run.waitForText(20, "Got abc"));
  run.send("quit\r");
  EXPECT_EQ(run.waitForExit(), 0);
}

TEST(PseudoTerminalTest, HeldOutputWaitsForCtrlQOrABreak) {
  struct Case {
    const char* name;
    std::function<void(PtySession&)> act;
    int status;
  };
  const Case cases[] = {
      {"Ctrl-Q", [](PtySession& run) { run.send("\x11"); }, 0},
      {"Ctrl-C", [](PtySession& run) { run.send("\x03"); }, 130},
      {"SIGINT", [](PtySession& run) { kill(run.programPid(), SIGINT); }, 130},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PtySession run(demo("pattern"));
    ASSERT_TRUE(run.waitForText(19, "Name? "));
    run.send("xy");
    ASSERT_TRUE(run.waitForText(19, "Name? xy"));
    ASSERT_TRUE(run.sendAndWaitTaken("\x13z"));  // Ctrl-S, then a key whose echo is held back
    run.settle();
    EXPECT_EQ(run.screen().rowText(19).find("Name? xyz"), std::string::npos) << "shown while held";
    c.act(run);
    ASSERT_TRUE(run.waitForText(19, "Name? xyz"));
    if (c.status == 0) {
      run.send("\rquit\r");
    } else {
      ASSERT_TRUE(run.waitForText(19, "Name? xyz*Break*"));
      EXPECT_TRUE(run.pressKeysUntilExit());
    }
    EXPECT_EQ(run.waitForExit(), c.status);
    EXPECT_FALSE(run.terminalInRawMode());
  }
}

// A Ctrl-S read together with the Ctrl-C after it: the break is taken and still shown.
TEST(PseudoTerminalTest, ABreakReadWithAHoldIsStillShown) {
  PtySession run(demo("pattern"));
  ASSERT_TRUE(run.waitForText(19, "Name? "));
  run.send("xy");
  ASSERT_TRUE(run.waitForText(19, "Name? xy"));
  run.send("\x13\x03");  // one write: one read for the program
  ASSERT_TRUE(run.waitForText(19, "Name? xy*Break*"));
  EXPECT_TRUE(run.pressKeysUntilExit());
  EXPECT_EQ(run.waitForExit(), 130);
}

// The waits that take no keys as answers still end the run at a signal that ends it.
TEST(PseudoTerminalTest, AnEndingSignalEndsTheHoldAndTheAnyKeyPause) {
  struct Case {
    const char* name;
    std::string keys;
    int row;  // where what the keys brought shows
    std::string shown;
  };
  const Case cases[] = {
      {"held output", "\x13z", 19, "Name? xy"},
      {"the pause after a break", "\x03", 20, "Hit any key to return to system"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PtySession run(demo("pattern"));
    ASSERT_TRUE(run.waitForText(19, "Name? "));
    run.send("xy");
    ASSERT_TRUE(run.waitForText(19, "Name? xy"));
    ASSERT_TRUE(run.sendAndWaitTaken(c.keys));
    ASSERT_TRUE(run.waitForText(c.row, c.shown));
    run.settle();
    kill(run.programPid(), SIGTERM);
    EXPECT_EQ(run.waitForExit(), 128 + SIGTERM);
    EXPECT_FALSE(run.terminalInRawMode());
  }
}

// Overwrite and insert show as underline and block wherever DECSCUSR works, named in the
// entry or not: known by the terminal's family, or by its answer to the style question,
// even one that comes after the first frame.
// GNU screen shows one shape whatever it gets: it is sent nothing, not even the question.
TEST(PseudoTerminalTest, CursorShapesWhereTheEntryNamesNone) {
  struct Case {
    const char* term;
    bool answers;
    bool shapes;
    const char* answeredAfter = "";  // the answers held until the output holds this
  };
  const Case cases[] = {
      {"rxvt-unicode-256color", false, true},
      {"vt220", true, true},
      {"vt220", false, false},
      {"screen-256color", true, false},
      {"xterm-kitty", true, true, "Name? "},  // kitty's answer comes after the first frame
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.term) + (c.answers ? ", answered" : ", not answered"));
    PtyOptions options = demo("pattern");
    options.environment = {std::string("TERM=") + c.term, "LANG=C.UTF-8"};
    options.answersStatusStrings = c.answers;
    options.answersHeldUntil = c.answeredAfter;
    PtySession run(options);
    ASSERT_TRUE(run.waitForText(19, "Name? "));
    run.settle();
    // The shape once the one wanted has had its time to come.
    const auto shapeAwaiting = [&](int wanted) {
      run.waitUntil([&] { return run.screen().cursorShape() == wanted; });
      return run.screen().cursorShape();
    };
    const int first = c.shapes ? VTERM_PROP_CURSORSHAPE_UNDERLINE : VTERM_PROP_CURSORSHAPE_BLOCK;
    EXPECT_EQ(shapeAwaiting(first), first);
    run.send("\x1b[2~");  // Ins
    run.settle();
    EXPECT_EQ(shapeAwaiting(VTERM_PROP_CURSORSHAPE_BLOCK), VTERM_PROP_CURSORSHAPE_BLOCK);
    run.send("\rquit\r");
    EXPECT_EQ(run.waitForExit(), 0);
    if (!c.shapes) {
      EXPECT_FALSE(std::regex_search(run.output(), std::regex("\x1b\\[[0-9]* q")))
          << "DECSCUSR sent";
    }
    if (std::string_view(c.term).starts_with("screen")) {
      EXPECT_EQ(run.output().find("\x1bP"), std::string::npos) << "DCS sent";
    }
  }
}

// What urxvt, st and mlterm send for a paste holding Esc, an escape sequence, Ctrl-C and
// a line end: with bracketed paste on, all of it is text, and only Enter ends the line.
TEST(PseudoTerminalTest, APasteIsTypedAsTextAndNeverPressesAKey) {
  PtySession run(demo("pattern"));
  ASSERT_TRUE(run.waitForText(19, "Name? "));
  run.paste(
      "ab\x1b"
      "cd\x1b[31mef\x03gh\r\n");
  ASSERT_TRUE(run.waitForText(19, "Name? abcd[31mefgh"));
  run.settle();
  EXPECT_EQ(run.screen().rowText(20).find("Got"), std::string::npos);
  run.send("\r");
  ASSERT_TRUE(run.waitForText(20, "Got abcd[31mefgh"));
  run.send("quit\r");
  EXPECT_EQ(run.waitForExit(), 0);
}

// A paste far longer than the line: the line takes what it can and one bell sounds for
// the rest, so the terminal gets little more than the echo.
TEST(PseudoTerminalTest, APastePastTheLineEndSoundsOneBell) {
  PtySession run(demo("pattern"));
  ASSERT_TRUE(run.waitForText(19, "Name? "));
  run.settle();
  const std::size_t before = run.output().size();
  run.paste(std::string(200'000, 'x'));
  ASSERT_TRUE(run.waitForText(22, std::string(21, 'x')));  // 255 after "Name? "
  ASSERT_TRUE(run.waitUntil([&] { return run.screen().bells() >= 1; }));
  run.settle();
  EXPECT_EQ(run.screen().bells(), 1);
  EXPECT_LT(run.output().size() - before, 2'000u);
  run.send("yz");  // typed keys keep a bell each
  ASSERT_TRUE(run.waitUntil([&] { return run.screen().bells() >= 3; }));
  run.settle();
  EXPECT_EQ(run.screen().bells(), 3);
  run.send("\r");
  ASSERT_TRUE(run.waitForText(19, "Got " + std::string(76, 'x')));  // the screen scrolled
  EXPECT_EQ(run.screen().rowText(22), std::string(19, 'x') + std::string(61, ' '));  // 255 in all
  run.send("quit\r");
  EXPECT_EQ(run.waitForExit(), 0);
}

// The cursor-shape request sent last in the output: DECSCUSR, or the Linux console's own.
std::string lastCursorShapeRequest(const std::string& output) {
  static const std::regex request("\x1b\\[[0-9]* q|\x1b\\[\\?[0-9]+c");
  std::string last;
  for (auto it = std::sregex_iterator(output.begin(), output.end(), request);
       it != std::sregex_iterator(); ++it) {
    last = it->str();
  }
  return last;
}

// Each terminal's entry, with or without answers to the questions at the start: bracketed
// paste, Alt sending ESC and a cursor colour seen on black cells hold for the run, and the
// terminal has its own back at every way out (the end, a failure, a break, an ending
// signal, a crash, a stop until the run continues). The cursor's shape comes back as the
// terminal had it: the style it told (a bar the shell set), else the request for its own
// style (0 where that means the user's default, rxvt-unicode's steady block).
TEST(PseudoTerminalTest, InputModesHoldForTheRunAndArePutBackAtEveryWayOut) {
  using testing_support::decModeAfter;
  using testing_support::VtermModel;
  constexpr int kMetaSendsEscape = 1036;
  struct Entry {
    const char* term;
    bool answers;          // tells its cursor style and colour
    const char* ownStyle;  // the shape the terminal has before the run
    const char* restore;   // the last shape request of every way out; "": none is ever sent
    bool meta;             // xterm's 8-bit meta mode in the entry
  };
  const Entry entries[] = {
      {"xterm-256color", true, "\x1b[6 q", "\x1b[6 q", true},
      {"xterm-256color", false, "\x1b[6 q", "\x1b[0 q", true},  // konsole and PuTTY run as it
      {"xterm-kitty", true, "\x1b[6 q", "\x1b[6 q", false},
      {"alacritty", false, "\x1b[6 q", "\x1b[0 q", true},
      {"rxvt-unicode-256color", false, "\x1b[2 q", "\x1b[2 q", false},
      {"putty-256color", false, "\x1b[2 q", "", false},
      {"linux", false, "", "\x1b[?0c", false},
  };
  struct WayOut {
    const char* name;
    std::function<void(PtySession&)> act;
    int status;  // -1: stopped, continued, then quit
  };
  const WayOut waysOut[] = {
      {"quit", [](PtySession& run) { run.send("quit\r"); }, 0},
      {"failure", [](PtySession& run) { run.send("fail\r"); }, 1},
      {"Ctrl-C", [](PtySession& run) { run.send("\x03"); }, 130},
      {"SIGTERM", [](PtySession& run) { kill(run.programPid(), SIGTERM); }, 128 + SIGTERM},
      {"SIGSEGV", [](PtySession& run) { kill(run.programPid(), SIGSEGV); }, 128 + SIGSEGV},
      {"Ctrl-Z", [](PtySession& run) { run.send("\x1a"); }, -1},
      {"SIGTSTP", [](PtySession& run) { kill(run.programPid(), SIGTSTP); }, -1},
  };
  for (const Entry& e : entries) {
    const bool coloured = e.answers && std::string_view(e.term) != "linux";
    const auto modesOn = [&](PtySession& run) {
      return run.screen().bracketsPastes() &&
             decModeAfter(run.output(), kMetaSendsEscape, false) == e.meta &&
             run.screen().cursorColour() ==
                 (coloured ? "rgb:aa/aa/aa" : VtermModel::kOwnCursorColour);
    };
    const auto modesOff = [](PtySession& run) {
      return !run.screen().bracketsPastes() &&
             !decModeAfter(run.output(), kMetaSendsEscape, false) &&
             run.screen().cursorColour() == VtermModel::kOwnCursorColour;
    };
    // What the way out left: the modes, and the shape request it sent last.
    const auto putBack = [&](PtySession& run, std::size_t from) {
      run.settle();
      EXPECT_TRUE(modesOff(run));
      EXPECT_EQ(lastCursorShapeRequest(run.output().substr(from)), e.restore);
    };
    for (const WayOut& w : waysOut) {
      SCOPED_TRACE(std::string(e.term) + (e.answers ? ", answered, " : ", not answered, ") +
                   w.name);
      PtyOptions options = demo("pattern", w.status < 0);
      options.environment = {std::string("TERM=") + e.term, "LANG=C.UTF-8"};
      options.answersStatusStrings = e.answers;
      options.tellsCursorColour = e.answers;
      PtySession run(options);
      run.screen().write(e.ownStyle);  // before the program's question is read
      ASSERT_TRUE(run.waitForText(19, "Name? "));
      run.waitUntil([&] { return modesOn(run); });  // the run's cursor colour follows the answer
      run.settle();
      EXPECT_TRUE(modesOn(run));
      std::size_t from = run.output().size();
      w.act(run);
      if (w.status < 0) {
        ASSERT_TRUE(run.waitUntil([&] { return run.stopped(); }));
        putBack(run, from);
        run.continueProgram();
        // Raw mode first, then the modes' bytes.
        run.waitUntil([&] { return run.terminalInRawMode() && modesOn(run); });
        run.settle();
        EXPECT_TRUE(run.terminalInRawMode());
        EXPECT_TRUE(modesOn(run));
        from = run.output().size();
        run.send("quit\r");
        EXPECT_EQ(run.waitForExit(), 0);
      } else {
        if (w.status == 1 || w.status == 130) {
          ASSERT_TRUE(run.waitUntil([&] {
            for (int row = 0; row < run.screen().rows(); ++row) {
              if (run.screen().rowText(row).find("Hit any key") != std::string::npos) return true;
            }
            return false;
          }));
          EXPECT_TRUE(run.pressKeysUntilExit());
        }
        EXPECT_EQ(run.waitForExit(), w.status);
      }
      putBack(run, from);
      // Judged by libvterm: the bar told is a bar again, rxvt-unicode's steady block steady.
      if (e.answers) {
        EXPECT_EQ(run.screen().cursorShape(), VTERM_PROP_CURSORSHAPE_BAR_LEFT);
      }
      if (std::string_view(e.ownStyle) == "\x1b[2 q" && *e.restore != '\0') {
        EXPECT_EQ(run.screen().cursorShape(), VTERM_PROP_CURSORSHAPE_BLOCK);
        EXPECT_FALSE(run.screen().cursorBlinks());
      }
    }
  }
}

// A terminal that does not tell its cursor colour (urxvt, mlterm) could not have it put
// back: it is never set.
TEST(PseudoTerminalTest, TheCursorColourIsLeftAloneWhereTheTerminalDoesNotTellIt) {
  PtyOptions options = demo("pattern");
  options.tellsCursorColour = false;
  PtySession run(options);
  ASSERT_TRUE(run.waitForText(19, "Name? "));
  run.send("quit\r");
  EXPECT_EQ(run.waitForExit(), 0);
  EXPECT_EQ(run.output().find("\x1b]12;rgb"), std::string::npos);
  EXPECT_EQ(run.output().find("\x1b]112"), std::string::npos);
}

TEST(PseudoTerminalTest, RawModeKeepsALineBreakAsCtrlBreak) {
  PtySession run(demo("pattern"));
  ASSERT_TRUE(run.waitForText(19, "Name? "));
  // A pseudo-terminal cannot send a break, so the mode that turns one into SIGINT is
  // what is looked at.
  const termios modes = run.terminalModes();
  EXPECT_NE(modes.c_iflag & BRKINT, 0u);
  EXPECT_EQ(modes.c_iflag & IGNBRK, 0u);
  run.send("quit\r");
  EXPECT_EQ(run.waitForExit(), 0);
}

// A lone Esc waits ESCDELAY milliseconds for the rest of a key: here the rest comes well
// after the usual wait and still makes Left.
TEST(PseudoTerminalTest, EscapeWaitsAsLongAsEscdelaySays) {
  PtyOptions options = demo("pattern");
  options.environment.push_back("ESCDELAY=4000");
  PtySession run(options);
  ASSERT_TRUE(run.waitForText(19, "Name? "));
  run.send("xy");
  ASSERT_TRUE(run.waitForText(19, "Name? xy"));
  run.send("\x1b");
  run.settle();
  run.send("[DZ\r");  // with the Esc: Left, then Z over the y
  EXPECT_TRUE(run.waitForText(20, "Got xZ")) << run.screen().rowText(19);
  run.send("quit\r");
  EXPECT_EQ(run.waitForExit(), 0);
}

// Ctrl-P switches the copy of what is written to the print spooler on, and off again.
TEST(PseudoTerminalTest, CtrlPSwitchesThePrinterCopy) {
  const testing_support::TempDirectory directory;
  const std::filesystem::path printed = directory.path() / "printed";
  std::ofstream(directory.path() / "lpr")
      << "#!/bin/sh\nexec /bin/cat > '" << printed.string() << "'\n";
  std::filesystem::permissions(directory.path() / "lpr", std::filesystem::perms::owner_all);
  PtyOptions options = demo("pattern");
  options.environment.push_back("PATH=" + directory.path().string());
  PtySession run(options);
  ASSERT_TRUE(run.waitForText(19, "Name? "));
  run.send(
      "\x10"
      "Ada\r");
  ASSERT_TRUE(run.waitForText(20, "Got Ada"));
  ASSERT_TRUE(run.waitForText(21, "Name? "));
  run.send(
      "\x10"
      "Bob\r");
  ASSERT_TRUE(run.waitForText(22, "Got Bob"));
  run.send("quit\r");
  EXPECT_EQ(run.waitForExit(), 0);
  EXPECT_EQ(directory.read("printed"), "Ada\r\nGot Ada\r\nName? ");
}

// The printer copy on at the end of the run (Ctrl-P, then 0 Y N) with a spooler that
// never ends: the run waits for it only until an ending signal comes, which ends the
// run with its status; the spooler is left to finish on its own.
TEST(PseudoTerminalTest, AnEndingSignalEndsTheWaitForASpoolerThatNeverEnds) {
  const testing_support::TempDirectory directory;
  std::filesystem::create_directories(directory.path() / "game");
  const std::filesystem::path pid = directory.path() / "pid";
  // It tells its process number once the job is closed, as it goes on waiting.
  std::ofstream(directory.path() / "lpr")
      << "#!/bin/sh\n/bin/cat > /dev/null\necho $$ > '" << pid.string() << ".new'\n"
      << "/bin/mv '" << pid.string() << ".new' '" << pid.string() << "'\nexec /bin/sleep 1000\n";
  std::filesystem::permissions(directory.path() / "lpr", std::filesystem::perms::owner_all);
  PtyOptions options;
  options.argv = {KELPOCFG};
  options.directory = (directory.path() / "game").string();
  options.environment.push_back("PATH=" + directory.path().string());
  PtySession run(options);
  ASSERT_TRUE(run.waitForText(17, "Which Option would you like to edit [0-8]? "));
  run.send("\x10");
  ASSERT_TRUE(run.quitFromTheMenu());
  ASSERT_TRUE(run.waitUntil([&] { return std::filesystem::exists(pid); }));
  const pid_t spooler = static_cast<pid_t>(std::stol(directory.read("pid")));
  EXPECT_FALSE(run.hasExited()) << "the run waits for the spooler";
  kill(run.programPid(), SIGTERM);
  EXPECT_EQ(run.waitForExit(), 128 + SIGTERM);
  EXPECT_FALSE(run.terminalInRawMode());
  EXPECT_EQ(kill(spooler, 0), 0) << "the spooler is left running";
  kill(spooler, SIGKILL);
}

TEST(PseudoTerminalTest, DumbTerminalIsRefusedBeforeAnyFileIsTouched) {
  const auto directory =
      std::filesystem::temp_directory_path() / ("kelpo-dumb-" + std::to_string(getpid()));
  std::filesystem::create_directories(directory);
  PtyOptions options;
  options.argv = {KELPOCFG};
  options.directory = directory.string();
  options.environment = {"TERM=dumb"};
  PtySession run(options);
  EXPECT_EQ(run.waitForExit(), 1);
  EXPECT_NE(run.output().find("cannot move its cursor"), std::string::npos);
  EXPECT_TRUE(std::filesystem::is_empty(directory));
  std::filesystem::remove_all(directory);
}

// `kelpocfg </dev/tty`: the keys' descriptor is the terminal opened for reading only;
// the screen goes to standard output. A screen that cannot be written is refused with
// the reason, before anything is drawn.
TEST(PseudoTerminalTest, ATerminalOpenedForReadingOnly) {
  const testing_support::TempDirectory directory;
  PtyOptions options;
  options.argv = {KELPOCFG};
  options.directory = directory.path().string();
  options.readOnlyTerminal = {STDIN_FILENO};
  {
    PtySession run(options);
    ASSERT_TRUE(run.waitForText(17, "Which Option would you like to edit [0-8]? "));
    EXPECT_TRUE(run.terminalInRawMode());
    ASSERT_TRUE(run.quitFromTheMenu());
    EXPECT_EQ(run.waitForExit(), 0);
    EXPECT_FALSE(run.terminalInRawMode());
  }
  options.readOnlyTerminal = {STDOUT_FILENO};
  PtySession run(options);
  EXPECT_EQ(run.waitForExit(), 1);
  EXPECT_NE(run.output().find(
                "kelpocfg: cannot draw on the terminal: standard output is open for reading only"),
            std::string::npos)
      << run.output();
  EXPECT_FALSE(run.terminalInRawMode());
}

// Entries anyone can point TERMINFO at: a string that would have the expansion take a
// number for text, or read numbers it was not given, counts as missing. Without its own
// cursor addressing the terminal is refused; with the plain colours instead of its own
// the run goes on.
TEST(PseudoTerminalTest, CraftedTerminfoStringsCountAsMissing) {
  const testing_support::TempDirectory scratch;
  const std::filesystem::path& base = scratch.path();
  std::filesystem::create_directories(base / "game");
  std::ofstream(base / "crafted.src")
      << "kcup|crafted cup,\n\tuse=xterm, cup=%p1%s%p2%s,\n"
         "kp9|crafted cup p9,\n\tuse=xterm, cup=\\E[%i%p1%d;%p2%d%p9%sH,\n"
         "kaf|crafted setaf,\n\tuse=xterm, setaf=%p1%s,\n";
  const std::string compile = "tic -x -o '" + (base / "terminfo").string() + "' '" +
                              (base / "crafted.src").string() + "' 2>/dev/null";
  if (std::system(compile.c_str()) != 0) {
    GTEST_SKIP() << "tic (ncurses-bin) cannot compile the crafted entries here";
  }
  PtyOptions options;
  options.argv = {KELPOCFG};
  options.directory = (base / "game").string();
  for (const char* term : {"kcup", "kp9"}) {
    SCOPED_TRACE(term);
    options.environment = {"TERMINFO=" + (base / "terminfo").string(), std::string("TERM=") + term};
    PtySession run(options);
    EXPECT_EQ(run.waitForExit(), 1);
    EXPECT_NE(run.output().find("cannot move its cursor"), std::string::npos) << run.output();
  }
  options.environment = {"TERMINFO=" + (base / "terminfo").string(), "TERM=kaf"};
  PtySession run(options);
  ASSERT_TRUE(run.waitForText(17, "Which Option would you like to edit [0-8]? "));
  ASSERT_TRUE(run.quitFromTheMenu());
  EXPECT_EQ(run.waitForExit(), 0);
  EXPECT_NE(run.output().find("\x1b[37m"), std::string::npos) << "the plain colours";
}

// Two sysops in one game directory: the second is told so in one line and nothing
// else reaches its terminal (no colour, no clearing, no raw mode), and nothing is
// created or changed; the first edits and saves as if alone.
TEST(PseudoTerminalTest, ASecondEditorOfTheSameDirectoryIsRefusedWithTheTerminalUntouched) {
  const auto base =
      std::filesystem::temp_directory_path() / ("kelpo-two-" + std::to_string(getpid()));
  std::filesystem::create_directories(base / "game");
  std::filesystem::create_symlink("game", base / "door");
  PtyOptions options;
  options.argv = {KELPOCFG};
  options.directory = (base / "game").string();
  PtySession first(options);
  ASSERT_TRUE(first.waitForText(17, "Which Option would you like to edit [0-8]? "));
  const auto entries = [&] {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(base / "game")) {
      names.insert(entry.path().filename().string());
    }
    return names;
  };
  const std::set<std::string> before = entries();

  // Started in the directory through a link to it, and from elsewhere with -C.
  PtyOptions throughLink = options;
  throughLink.directory = (base / "door").string();
  PtyOptions withOption = options;
  withOption.directory = base.string();
  withOption.argv = {KELPOCFG, "-C", "door/"};
  for (const PtyOptions& again : {throughLink, withOption}) {
    PtySession second(again);
    EXPECT_EQ(second.waitForExit(), 75);
    const std::string shown = again.argv.size() > 1 ? "door/KELPO.CFG" : "KELPO.CFG";
    EXPECT_EQ(second.output(), "kelpocfg: another kelpocfg is editing '" + shown + "'\r\n");
    EXPECT_FALSE(second.terminalInRawMode());
    EXPECT_EQ(entries(), before);
  }

  ASSERT_TRUE(first.quitFromTheMenu());
  EXPECT_EQ(first.waitForExit(), 0);
  EXPECT_EQ(entries(), std::set<std::string>{"KELPO.CFG"});
  std::filesystem::remove_all(base);
}

TEST(PseudoTerminalTest, TheConfiguratorsMenuAsTheScriptedRunSawIt) {
  const auto base =
      std::filesystem::temp_directory_path() / ("kelpo-pty-" + std::to_string(getpid()));
  std::filesystem::create_directories(base / "real");
  std::filesystem::create_directories(base / "scripted");
  const testing_support::ProgramRun scripted =
      testing_support::runKelpocfg(base / "scripted", {"0", "Y", "N"});
  ASSERT_FALSE(scripted.prompts.empty());

  PtyOptions options;
  options.argv = {KELPOCFG};
  options.directory = (base / "real").string();
  PtySession run(options);
  ASSERT_TRUE(run.waitForText(17, "Which Option would you like to edit [0-8]? "));
  run.settle();
  EXPECT_TRUE(showsScreen(run.screen(), scripted.prompts[0]));
  run.send("0\r");
  ASSERT_TRUE(run.waitForText(18, "Is all the above information correct? "));
  run.send("Y\r");
  ASSERT_TRUE(run.waitForText(1, "Would you Like to edit the SECURITY.NOT file? "));
  run.settle();
  const std::size_t beforeEnd = run.output().size();
  run.send("N\r");
  EXPECT_EQ(run.waitForExit(), 0);
  EXPECT_TRUE(showsScreen(run.screen(), scripted.end));
  // The cursor, shown at the last question, stays shown to the end: the last clear goes
  // out with the way out, not hidden first only to be shown again.
  const std::string end = run.output().substr(beforeEnd);
  EXPECT_EQ(end.find("\x1b[?25"), std::string::npos) << ::testing::PrintToString(end);
  EXPECT_TRUE(run.screen().cursorVisible());
  std::ifstream real(base / "real" / "KELPO.CFG", std::ios::binary);
  std::ifstream expected(base / "scripted" / "KELPO.CFG", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(real), {}),
            std::string(std::istreambuf_iterator<char>(expected), {}));
  std::filesystem::remove_all(base);
}

// The built program in a directory of its own, made empty under the temporary one.
PtyOptions kelpocfgIn(const std::filesystem::path& directory) {
  std::filesystem::remove_all(directory);
  std::filesystem::create_directories(directory);
  PtyOptions options;
  options.argv = {KELPOCFG};
  options.directory = directory.string();
  return options;
}

std::filesystem::path scratch(const std::string& name) {
  return std::filesystem::temp_directory_path() /
         ("kelpo-pty-" + name + "-" + std::to_string(getpid()));
}

// The terminal answers nothing until the output holds the text, and the program is told
// to wait for answers far longer than a test waits for anything: one that waited would
// fail the test rather than only slow it.
void answersHeldUntil(PtyOptions& options, const std::string& text) {
  options.environment.push_back("KELPOCFG_ANSWER_WAIT=59000");
  options.answersHeldUntil = text;
}

// The menu must come without the answers of a terminal that holds them until the whole
// menu is on it. The answers that come later still count: the cursor colour for the run,
// and the user's shape and colour put back at the end.
TEST(PseudoTerminalTest, TheMenuDoesNotWaitForTheTerminalsAnswers) {
  const auto base = scratch("late");
  PtyOptions options = kelpocfgIn(base);
  answersHeldUntil(options, "Which Option would you like to edit");
  PtySession run(options);
  run.screen().write("\x1b[6 q");  // the user's bar, told when asked
  ASSERT_TRUE(run.waitForText(17, "Which Option would you like to edit [0-8]? "));
  // Set once the answers that the menu let go have been read.
  run.waitUntil([&] { return run.screen().cursorColour() == "rgb:aa/aa/aa"; });
  EXPECT_EQ(run.screen().cursorColour(), "rgb:aa/aa/aa");
  ASSERT_TRUE(run.quitFromTheMenu());
  EXPECT_EQ(run.waitForExit(), 0);
  EXPECT_EQ(run.screen().cursorShape(), VTERM_PROP_CURSORSHAPE_BAR_LEFT);
  EXPECT_EQ(run.screen().cursorColour(), testing_support::VtermModel::kOwnCursorColour);
  std::filesystem::remove_all(base);
}

// An ending signal while the answers are still owed ends the run at once, and the way
// out still puts the terminal's modes back.
TEST(PseudoTerminalTest, AnEndingSignalDoesNotWaitForTheAnswersOwed) {
  const auto base = scratch("owed");
  PtyOptions options = kelpocfgIn(base);
  answersHeldUntil(options, "never shown");
  PtySession run(options);
  ASSERT_TRUE(run.waitForText(17, "Which Option would you like to edit [0-8]? "));
  run.settle();
  EXPECT_TRUE(run.screen().bracketsPastes());
  kill(run.programPid(), SIGTERM);
  EXPECT_EQ(run.waitForExit(), 128 + SIGTERM);
  run.settle();
  EXPECT_FALSE(run.screen().bracketsPastes());
  EXPECT_FALSE(run.terminalInRawMode());
  std::filesystem::remove_all(base);
}

// Output before the first clear, here the report of a game file that cannot be read,
// starts where the terminal's cursor was: below the shell's lines. A terminal that
// prints the questions it does not parse (PuTTY, the cursor style's DCS) keeps nothing
// of them, though no clear comes after them to hide them.
TEST(PseudoTerminalTest, OutputBeforeTheFirstClearStartsAtTheCursorWithNoQuestionLeft) {
  for (const bool printsStatusStrings : {false, true}) {
    SCOPED_TRACE(printsStatusStrings ? "DCS printed" : "DCS understood");
    const auto base = scratch("start");
    PtyOptions options = kelpocfgIn(base);
    std::filesystem::create_directory(base / "KELPO.CFG");
    options.printsStatusStrings = printsStatusStrings;
    PtySession run(options);
    run.screen().write("line 1\r\nline 2\r\n");
    ASSERT_TRUE(run.waitForText(4, "Path/File access error"));
    EXPECT_TRUE(run.pressKeysUntilExit());
    EXPECT_EQ(run.waitForExit(), 1);
    EXPECT_EQ(run.screen().rowText(0).substr(0, 6), "line 1");
    EXPECT_EQ(run.screen().rowText(1).substr(0, 6), "line 2");
    for (int row = 0; row < run.screen().rows(); ++row)
      EXPECT_EQ(run.screen().rowText(row).find("$q"), std::string::npos) << row;
    std::filesystem::remove_all(base);
  }
}

}  // namespace
}  // namespace kelpo
