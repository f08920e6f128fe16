// Values in either game file that hold terminal controls (ESC and CSI sequences, OSC
// strings, their 8-bit forms, device queries, shift and reset bytes) reach the terminal
// only as glyphs. The built program runs in a pseudo-terminal; everything it sent is
// fed to a separate libvterm that records each change of the terminal's own state, and
// the screen shown is compared with the screen the headless run meant.
#include <gtest/gtest.h>

#include <vterm.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "console/character_set.h"
#include "console/screen.h"
#include "support/pty_session.h"
#include "support/storage_fixtures.h"
#include "support/made_locale.h"
#include "support/program_run.h"

namespace kelpo {
namespace {

namespace fs = std::filesystem;
using testing_support::PtyOptions;
using testing_support::PtySession;

// Quoted, so that a value may hold every byte but the quote and Ctrl-Z.
// Line by line: an OSC title ended by BEL, the other screen; 8-bit CSI, OSC and ST,
// the cursor hidden, mouse reports; blink and reverse, a full reset, shift out; a DCS
// query, a cursor position query, a device attributes query, ENQ, CAN, DEL, BS, SI.
const std::string kHostileSettings =
    "\"\x1b]0;taken title\x07Ost\x1b[?1049h\"\r\n"
    "\"\x9b"
    "31m\x9d"
    "1;icon\x9c\x1b[?25l\x1b[?1000h\"\r\n"
    "3\r\n30\r\n0\r\n"
    "\"\x1b[5;7m\x1b"
    "c\x0e\"\r\n"
    "\"\x1bP+q544e\x1b\\\x1b[6n\x1b[c\x05\x18\x7f\x08\x0f\"\r\n"
    "100\r\n";
const std::string kHostileLockout =
    "\"\x1b[?5h\x1b#8\"\r\n"            // reverse screen; fill with E
    "\"\x1b[3;5r\x1b[?6h\x1b[4h\"\r\n"  // scroll region; origin mode; insert mode
    "\"\x1b]2;again\x1b\\\"\r\n";       // OSC title ended by ST
const std::vector<std::string> kLines = {"0", "Y", "Y", "0"};

constexpr int kPcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// A terminal of its own for everything the program sent: each state change it asked
// for, the bells, and what the terminal would have answered.
class StateRecorder {
 public:
  explicit StateRecorder(const std::string& output) : vt_(vterm_new(25, 80)) {
    vterm_set_utf8(vt_, 1);
    VTermScreen* screen = vterm_obtain_screen(vt_);
    callbacks_.settermprop = &StateRecorder::onProperty;
    callbacks_.bell = &StateRecorder::onBell;
    vterm_screen_set_callbacks(screen, &callbacks_, this);
    vterm_screen_reset(screen, 1);
    vterm_input_write(vt_, output.data(), output.size());
    char buffer[256];
    while (const size_t n = vterm_output_read(vt_, buffer, sizeof buffer)) {
      replies_.append(buffer, n);
    }
  }
  ~StateRecorder() { vterm_free(vt_); }
  StateRecorder(const StateRecorder&) = delete;
  StateRecorder& operator=(const StateRecorder&) = delete;

  // Each property set, with its value, once.
  const std::set<std::pair<int, std::string>>& properties() const { return properties_; }
  int bells() const { return bells_; }
  const std::string& replies() const { return replies_; }
  bool penIs(VTermAttr attribute, int value) const {
    VTermValue pen{};
    vterm_state_get_penattr(vterm_obtain_state(vt_), attribute, &pen);
    return pen.boolean == value;
  }

 private:
  static int onProperty(VTermProp property, VTermValue* value, void* user) {
    auto* self = static_cast<StateRecorder*>(user);
    std::string shown;
    switch (vterm_get_prop_type(property)) {
      case VTERM_VALUETYPE_BOOL:
        shown = value->boolean ? "on" : "off";
        break;
      case VTERM_VALUETYPE_INT:
        shown = std::to_string(value->number);
        break;
      case VTERM_VALUETYPE_STRING:
        shown = value->string != nullptr ? value->string : "";
        break;
      default:
        shown = "?";
    }
    self->properties_.insert({property, shown});
    return 1;
  }
  static int onBell(void* user) {
    ++static_cast<StateRecorder*>(user)->bells_;
    return 1;
  }

  VTerm* vt_;
  VTermScreenCallbacks callbacks_{};
  std::set<std::pair<int, std::string>> properties_;
  int bells_ = 0;
  std::string replies_;
};

// Every cell libvterm shows is the meant cell's glyph in its colours, and the cursor
// stands where the screen has it.
::testing::AssertionResult showsScreen(const testing_support::VtermModel& vt, const Screen& screen,
                                       const CharacterSet& glyphs) {
  for (int row = 0; row < screen.geometry().rows; ++row) {
    for (int column = 0; column < screen.geometry().columns; ++column) {
      const Cell& want = screen.cell(row + 1, column + 1);
      const testing_support::ShownCell shown = vt.cell(row, column);
      const char32_t wantedGlyph = glyphs.glyph(want.byte)
                                       ? glyphOf(want.byte)
                                       : static_cast<char32_t>(asciiStandIn(want.byte));
      const char32_t glyph = shown.character == 0 ? U' ' : shown.character;
      const bool blank = want.byte == ' ' || want.byte == 0;
      // A blank in the start colours may be a cell the program never had to write.
      if (blank && want.attribute == 0x07 && shown.character == 0 && shown.background < 0) continue;
      const int fg = want.attribute & 15;
      if (glyph != wantedGlyph || shown.background != kPcToAnsi[(want.attribute >> 4) & 7] ||
          (!blank && shown.foreground != kPcToAnsi[fg & 7] + (fg & 8))) {
        return ::testing::AssertionFailure()
               << "cell " << row + 1 << "," << column + 1 << ": wanted byte " << int(want.byte)
               << " attribute " << int(want.attribute) << ", shown U+" << std::hex << int(glyph)
               << std::dec << " fg " << shown.foreground << " bg " << shown.background;
      }
    }
  }
  const CursorPosition cursor = screen.cursor();
  if (vt.cursorRow() != cursor.row - 1 || vt.cursorColumn() != cursor.column - 1) {
    return ::testing::AssertionFailure()
           << "cursor at " << vt.cursorRow() + 1 << "," << vt.cursorColumn() + 1;
  }
  return ::testing::AssertionSuccess();
}

void writeFile(const fs::path& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary);
  file << bytes;
}

// The locale the program runs in, and the terminal's character set to match.
struct Locale {
  std::string lang;
  CharacterSet glyphs;
  std::string locpath;  // for a locale made for the test
  bool latin1 = false;
};

struct TerminalRun {
  std::string output;
  int status = -1;
};

// The program at a terminal, stepped through the lines; at the menu and at the lock-out
// list the terminal must show what the headless run showed there.
TerminalRun runAtTerminal(const fs::path& directory, const testing_support::ProgramRun& meant,
                          const Locale& locale) {
  PtyOptions options;
  options.argv = {KELPOCFG};
  options.directory = directory.string();
  options.environment = {"TERM=xterm-256color", "LANG=" + locale.lang};
  if (!locale.locpath.empty()) options.environment.push_back("LOCPATH=" + locale.locpath);
  options.latin1 = locale.latin1;
  PtySession run(options);
  const auto showing = [&](const std::string& text) {
    return run.waitUntil([&] {
      for (int row = 0; row < run.screen().rows(); ++row) {
        if (run.screen().rowText(row).find(text) != std::string::npos) return true;
      }
      return false;
    });
  };
  EXPECT_TRUE(showing("Which Option would you like to edit [0-8]? "));
  run.settle();
  EXPECT_TRUE(showsScreen(run.screen(), meant.prompts.at(0), locale.glyphs)) << "the menu";
  run.send("0\r");
  EXPECT_TRUE(showing("Is all the above information correct? "));
  run.send("Y\r");
  EXPECT_TRUE(showing("Would you Like to edit the SECURITY.NOT file? "));
  run.send("Y\r");
  EXPECT_TRUE(showing("Edit or add # 1-5 (or 0 to save and exit) "));
  run.settle();
  EXPECT_TRUE(showsScreen(run.screen(), meant.prompts.at(3), locale.glyphs)) << "the lock-out list";
  run.send("0\r");
  TerminalRun result;
  result.status = run.waitForExit();
  result.output = run.output();
  if (locale.latin1) {
    // What such a terminal takes the bytes for.
    std::string characters;
    for (const char c : result.output) appendUtf8(characters, static_cast<unsigned char>(c));
    result.output = characters;
  }
  return result;
}

// The game files' controls at a terminal in the locale: the terminal shows the screen
// meant and keeps its own state.
void expectControlsShownAsGlyphs(const Locale& locale) {
  SCOPED_TRACE(locale.lang);
  const testing_support::TempDirectory scratch;
  const fs::path& base = scratch.path();
  // Each run in a folder of its own: the headless runs save files too.
  for (const char* folder : {"hostile", "meant", "plain", "plain-meant"}) {
    fs::create_directories(base / folder);
  }
  for (const char* folder : {"hostile", "meant"}) {
    writeFile(base / folder / "KELPO.CFG", kHostileSettings);
    writeFile(base / folder / "SECURITY.NOT", kHostileLockout);
  }
  const testing_support::ProgramRun meant = testing_support::runKelpocfg(base / "meant", kLines);
  const testing_support::ProgramRun plainMeant =
      testing_support::runKelpocfg(base / "plain-meant", kLines);
  ASSERT_EQ(meant.status, 0);
  ASSERT_EQ(plainMeant.status, 0);

  const TerminalRun hostile = runAtTerminal(base / "hostile", meant, locale);
  const TerminalRun plain = runAtTerminal(base / "plain", plainMeant, locale);
  EXPECT_EQ(hostile.status, 0);
  EXPECT_EQ(plain.status, 0);

  const StateRecorder hostileState(hostile.output);
  const StateRecorder plainState(plain.output);
  // The same terminal state changes as a run with plain values: no title or icon
  // name, no other screen, no reverse video, no mouse, the cursor as the program
  // wants it; and no query that the terminal answers beyond the program's own.
  EXPECT_EQ(hostileState.properties(), plainState.properties());
  EXPECT_EQ(hostileState.replies().size(), plainState.replies().size());
  EXPECT_TRUE(hostileState.penIs(VTERM_ATTR_REVERSE, 0));
  EXPECT_TRUE(hostileState.penIs(VTERM_ATTR_BLINK, 0));
  // The one bell a value's BEL byte rings on the screen it is printed on.
  EXPECT_EQ(hostileState.bells(), plainState.bells() + 1);
}

TEST(EscapeInjectionTest, ControlsInTheGameFilesShowAsGlyphsAndLeaveTheTerminalAlone) {
  expectControlsShownAsGlyphs({"C.UTF-8", CharacterSet::utf8(), {}, false});
  expectControlsShownAsGlyphs({"C", CharacterSet::asciiPictures(), {}, false});
}

// In ISO-8859-1 the files' 8-bit controls (0x9B, 0x9D) are glyphs the set holds (the
// cent and yen signs): they reach the terminal as those, never as C1 controls.
TEST(EscapeInjectionTest, ControlsInTheGameFilesShowAsGlyphsInALatin1Locale) {
  const auto made = testing_support::makeLocale("en_US", "ISO-8859-1");
  if (!made.made()) GTEST_SKIP() << made.whyNot;
  expectControlsShownAsGlyphs({made.name, *CharacterSet::named("ISO-8859-1"), made.locpath, true});
}

}  // namespace
}  // namespace kelpo
