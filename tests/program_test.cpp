/*
 * Runs small bodies through runProgram and checks how each way of ending becomes an exit status,
 * text on the screen and perhaps a pause. A body works on a Console whose Screen is handed to a
 * ScriptedTerminal, which plays back queued keys and records what it was shown. Bodies end by
 * returning or by throwing RuntimeFailure, Break, EndedBySignal or std::bad_alloc, and the
 * statuses are 0, 1, 130 or 128 plus the signal. Two terminals whose output breaks show that a
 * failing write still leads to a status, and a last group follows the callback that is told of the
 * end in words.
 */
#include "console/program.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "console/failure.h"
#include "support/screen_picture.h"
#include "support/scripted_terminal.h"

namespace kelpo {
namespace {

using testing_support::attributeRuns;
using testing_support::ScriptedTerminal;
using testing_support::showsScreen;

// The terminal must stay declared before the console: members are built in that order, and the
// console is constructed on the terminal.
class ProgramTest : public ::testing::Test {
 protected:
  ScriptedTerminal terminal;
  Console console{terminal, {1, 1}};

  // What the terminal has already received comes first, then what the screen still holds, so the
  // text reads in the order it was written.
  std::string transcript() { return terminal.transcript() + console.screen().takeTranscript(); }
};

TEST_F(ProgramTest, AFailureIsReportedAtTheCursorThenPausesAndEndsWithOne) {
  // Built outside the body so that its location can go into the expected report; a failure made at
  // the throw would have an address the test does not know.
  const RuntimeFailure diskFull(kDiskFull);
  const std::string location = formatCodeLocation(diskFull.location());
  // This key is for the pause, not for the body; the check that no steps are left proves that it
  // was used.
  terminal.press(Key::kCharacter, 'q');
  const int status = runProgram(console, [&] {
    // Foreground 14 on background 1 is attribute 1E, so the six letters of "Saving" give "1Ex6"
    // and the other 74 cells of the row stay 07.
    console.setColour(14, 1);
    console.printText("Saving");
    throw diskFull;
  });
  EXPECT_EQ(status, 1);
  const std::string report =
      "Disk full in line No line number in module KELPOCFG at address " + location;
  EXPECT_EQ(transcript(), "Saving\r\n" + report + "\r\n\r\nHit any key to return to system\r\n");
  EXPECT_TRUE(
      showsScreen(terminal.shown(), {"Saving", report, "", "Hit any key to return to system"}));
  EXPECT_EQ(terminal.shown().cursor(), (CursorPosition{5, 1}));
  EXPECT_EQ(terminal.cursorStyle(), CursorStyle::kHidden);
  // The report keeps the cells' colours; only "Saving" was written in yellow.
  EXPECT_EQ(attributeRuns(terminal.shown(), 1), "1Ex6 07x74");
  EXPECT_EQ(attributeRuns(terminal.shown(), 2), "07x80");
  EXPECT_EQ(terminal.pauses(), 1);
  EXPECT_EQ(terminal.stepsLeft(), 0u);
}

TEST_F(ProgramTest, ABreakWritesBreakAfterTheTextThenPausesAndEndsWith130) {
  // Ctrl-Break ends the input after "12", so Enter is left to answer the pause.
  terminal.type("12").pressCtrlBreak().press(Key::kEnter);
  const int status =
      runProgram(console, [&] { console.inputReal(" Choice", PromptStyle::kQuestion); });
  EXPECT_EQ(status, 130);
  EXPECT_TRUE(
      showsScreen(terminal.shown(), {" Choice? 12*Break*", "Hit any key to return to system"}));
  EXPECT_EQ(terminal.discards(), 1);
  EXPECT_EQ(terminal.pauses(), 1);
  EXPECT_EQ(transcript(), " Choice? 12*Break*\r\nHit any key to return to system\r\n");
}

// "*Break*" goes at the cursor even where it does not fit the row: it runs on into the
// next one, and after a full row it starts there (the pending wrap).
TEST(ProgramBreakTest, BreakIsWrittenAtTheCursorWithoutMakingItFit) {
  struct Case {
    int typed;
    std::vector<std::string> rows;
  };
  const std::string prompt = " Choice? ";
  // The prompt takes 9 columns. With 66 digits the cursor is at column 76, so five characters of
  // "*Break*" fit and "k*" wraps; with 71 digits the row is exactly full at 80 and the whole word
  // goes to the next one.
  const Case cases[] = {
      {66, {prompt + std::string(66, '1') + "*Brea", "k*", "Hit any key to return to system"}},
      {71, {prompt + std::string(71, '1'), "*Break*", "Hit any key to return to system"}},
  };
  for (const Case& c : cases) {
    ScriptedTerminal terminal;
    Console console{terminal, {1, 1}};
    terminal.type(std::string(static_cast<std::size_t>(c.typed), '1'))
        .pressCtrlBreak()
        .press(Key::kEnter);
    EXPECT_EQ(runProgram(console, [&] { console.inputReal(" Choice", PromptStyle::kQuestion); }),
              130);
    EXPECT_TRUE(showsScreen(terminal.shown(), c.rows)) << c.typed;
  }
}

TEST_F(ProgramTest, WithoutSomeoneAtTheTerminalThereIsNoPause) {
  terminal.setInteractive(false);
  EXPECT_EQ(runProgram(console, [] { throw RuntimeFailure(kInputPastEndOfFile); }), 1);
  EXPECT_EQ(runProgram(console, [] { throw Break(); }), 130);
  EXPECT_EQ(terminal.pauses(), 0);
  // Both runs wrote to the same console, so this holds the failure's report followed by the break.
  const std::string shown = transcript();
  EXPECT_EQ(shown.find("Hit any key"), std::string::npos);
  // The line end before the report is written even though the cursor was still at the top left.
  EXPECT_NE(shown.find("\r\nInput past end of file in line No line number in module "),
            std::string::npos);
  // Nine characters are the line end left by the first run and the seven of "*Break*"; nothing
  // follows a break when there is no pause.
  EXPECT_EQ(shown.substr(shown.size() - 9), "\r\n*Break*");
}

TEST_F(ProgramTest, TheNormalEndWritesNothingAndEndsWithZero) {
  const int status = runProgram(console, [&] {
    console.setColour(7, 0);
    console.clearScreen();
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(transcript(), "");
  EXPECT_EQ(terminal.pauses(), 0);
  // Clearing adds no text to the transcript, so a count of shows is what proves that the screen
  // still reached the terminal.
  EXPECT_GE(terminal.shows(), 1);
}

TEST_F(ProgramTest, AVanishedTerminalEndsWithoutReportOrPause) {
  EXPECT_EQ(runProgram(console, [] { throw EndedBySignal(SIGHUP); }), 128 + SIGHUP);
  EXPECT_EQ(transcript(), "");

  // Gone while waiting for the key of the pause.
  struct GoneAtPause : ScriptedTerminal {
    // The signal arrives while the break is already being ended, and its status replaces 130.
    void awaitAnyKey() override { throw EndedBySignal(SIGTERM); }
  } leaving;
  Console left(leaving, {1, 1});
  EXPECT_EQ(runProgram(left, [] { throw Break(); }), 128 + SIGTERM);
}

// Output that can no longer be written (a full disk behind redirected output) fails
// at its first write and is silent after it, as redirected output is.
TEST(ProgramEndsTest, OutputThatFailsAtTheLastWriteStillEndsWithAStatus) {
  struct FullDisk : ScriptedTerminal {
    bool broken = false;
    void show(Screen& screen, CursorStyle cursor) override {
      // The first call finds false, sets the flag and goes on to draw and throw; later calls
      // return at once.
      if (std::exchange(broken, true)) return;
      ScriptedTerminal::show(screen, cursor);
      throw RuntimeFailure(kDiskFull);
    }
  };
  struct Case {
    const char* name;
    std::function<void(Console&)> body;
    int status;
    const char* reported;  // the failure the screen names at the end, if any
  };
  // A failed write turns a normal end into a failure, but an end that already has a cause keeps
  // its own status and report.
  const Case cases[] = {
      {"normal end", [](Console& c) { c.printText("Bye"); }, kExitFailure, "Disk full in line"},
      {"failure", [](Console&) { throw RuntimeFailure(kFileNotFound); }, kExitFailure,
       "File not found in line"},
      {"break", [](Console&) { throw Break(); }, kExitBreak, nullptr},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    FullDisk terminal;
    terminal.setInteractive(false);
    Console console(terminal, {1, 1});
    EXPECT_EQ(runProgram(console, [&] { test.body(console); }), test.status);
    if (test.reported != nullptr) {
      // Read from the console's screen, since the terminal draws nothing after its first show. Row
      // 2 is where the report lands after its leading line end.
      EXPECT_NE(console.screen().rowText(2).find(test.reported), std::string::npos)
          << console.screen().rowText(2);
    }
  }
}

// std::bad_alloc is not a RuntimeFailure, yet it gets the same form of report, pause and status.
TEST_F(ProgramTest, MemoryRunningOutInTheBodyIsFailureSeven) {
  terminal.press(Key::kEnter);
  EXPECT_EQ(runProgram(console, [] { throw std::bad_alloc(); }), kExitFailure);
  EXPECT_NE(
      transcript().find("\r\nOut of memory in line No line number in module KELPOCFG at address "),
      std::string::npos);
  EXPECT_EQ(terminal.pauses(), 1);
}

// What is told besides the screen: each end once, then a failure of the output itself.
TEST(ProgramEndsTest, TheAsideHearsTheEndAndTheFileItBelongsTo) {
  // Fails at its first write and is silent after it, as redirected output is.
  struct BrokenOutput : ScriptedTerminal {
    bool broken = false;
    void show(Screen&, CursorStyle) override {
      if (std::exchange(broken, true)) return;
      RuntimeFailure failure(kDiskFull);
      failure.setFile("standard output");
      throw failure;
    }
  };
  const auto fileFailure = [] {
    RuntimeFailure failure(kInputPastEndOfFile);
    failure.setFile("KELPO.CFG");
    throw failure;
  };
  struct Case {
    const char* name;
    std::function<void()> body;
    bool brokenOutput;
    // Each call adds "file: " if there is a file, then the text and "|", so two calls show as two
    // parts in order.
    std::string told;
  };
  const Case cases[] = {
      {"normal end", [] {}, false, ""},
      {"failure in a file", fileFailure, false, "KELPO.CFG: Input past end of file|"},
      {"failure of no file", [] { throw RuntimeFailure(kOverflow); }, false, "Overflow|"},
      {"memory", [] { throw std::bad_alloc(); }, false, "Out of memory|"},
      {"break", [] { throw Break(); }, false, "*Break*|"},
      {"output at the end", [] {}, true, "standard output: Disk full|"},
      {"failure, then the output", fileFailure, true,
       "KELPO.CFG: Input past end of file|standard output: Disk full|"},
      {"gone", [] { throw EndedBySignal(SIGHUP); }, false, ""},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    ScriptedTerminal working;
    BrokenOutput broken;
    // Binding by reference keeps the overridden show() in effect; a copy would slice it away.
    ScriptedTerminal& terminal = test.brokenOutput ? broken : working;
    terminal.setInteractive(false);
    Console console(terminal, {1, 1});
    std::string told;
    runProgram(console, test.body, [&told](std::string_view file, std::string_view text) {
      if (!file.empty()) told += std::string(file) + ": ";
      told += std::string(text) + "|";
    });
    EXPECT_EQ(told, test.told);
  }
}

// An exception of another kind passes through to the caller instead of becoming a report and a
// status.
TEST_F(ProgramTest, AFailureOutsideTheBodyIsNotCaught) {
  EXPECT_THROW(runProgram(console, [] { throw std::logic_error("bug"); }), std::logic_error);
}

}  // namespace
}  // namespace kelpo
