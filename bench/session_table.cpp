#include "session_table.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>

#include "support/pty_session.h"
#include "terminal/internal/terminal_capabilities.h"

namespace kelpo::bench {
namespace {

namespace fs = std::filesystem;
using testing_support::PtyOptions;
using testing_support::PtySession;
using testing_support::ShownCell;
using testing_support::VtermModel;

constexpr int kRows = 25;
constexpr int kColumns = 80;
constexpr std::string_view kClear = "\x1b[H\x1b[2J";  // xterm-256color's clear

using Picture = std::vector<ShownCell>;

Picture pictureOf(const VtermModel& vt) {
  Picture picture;
  for (int row = 0; row < kRows; ++row) {
    for (int column = 0; column < kColumns; ++column) picture.push_back(vt.cell(row, column));
  }
  return picture;
}

// Control bytes as C escapes, for reading what was sent.
std::string escaped(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == 0x1b) {
      out += "\\e";
    } else if (byte < 0x20 || byte == 0x7f) {
      char code[8];
      std::snprintf(code, sizeof code, "\\x%02x", byte);
      out += code;
    } else {
      out += c;
    }
  }
  return out;
}

bool isBlank(const ShownCell& cell) { return cell.character == 0 || cell.character == U' '; }

// What a person sees differ: the glyph, the background, and on a glyph its colour and look.
bool looksDifferent(const ShownCell& a, const ShownCell& b) {
  if (isBlank(a) != isBlank(b) || a.background != b.background) return true;
  if (isBlank(b)) return false;
  return a.character != b.character || a.foreground != b.foreground || a.bold != b.bold ||
         a.blink != b.blink || a.reverse != b.reverse;
}

int utf8Length(char32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

struct Pen {
  int foreground = -1;
  int background = -1;
};

int digitsOf(int parameter) { return parameter >= 100 ? 3 : 2; }

// The shortest SGR that gives the cell the colours it shows (a blank shows only its
// background), from the pen; 0 when the pen already has them.
int sgrBytes(Pen& pen, const ShownCell& cell) {
  const bool needsForeground = !isBlank(cell) && cell.foreground != pen.foreground;
  const bool needsBackground = cell.background != pen.background;
  if (!needsForeground && !needsBackground) return 0;
  // CSI m puts both to the terminal's own colours.
  const bool resetDoes = (!needsForeground || cell.foreground < 0) &&
                         (!needsBackground || cell.background < 0) &&
                         (isBlank(cell) || cell.foreground < 0) && cell.background < 0;
  int parameters = 0;
  int count = 0;
  if (needsForeground) {
    parameters += digitsOf(cell.foreground < 0 ? 39 : cell.foreground < 8 ? 30 : 90);
    ++count;
  }
  if (needsBackground) {
    parameters += digitsOf(cell.background < 0 ? 49 : cell.background < 8 ? 40 : 100);
    ++count;
  }
  const int bytes = 3 + parameters + count - 1;
  if (needsForeground) pen.foreground = cell.foreground;
  if (needsBackground) pen.background = cell.background;
  if (resetDoes && bytes > 3) {
    pen = {};
    return 3;
  }
  return bytes;
}

// For each row with a differing cell a cup to its first one, then each differing cell's
// glyph and the colour changes it needs.
std::size_t paintBytes(const TerminalCapabilities& caps, const Picture& from, const Picture& to,
                       Pen pen) {
  std::size_t bytes = 0;
  for (int row = 0; row < kRows; ++row) {
    bool first = true;
    for (int column = 0; column < kColumns; ++column) {
      const std::size_t i = static_cast<std::size_t>(row * kColumns + column);
      if (!looksDifferent(from[i], to[i])) continue;
      if (first) bytes += caps.moveTo(row + 1, column + 1).size();
      first = false;
      bytes += static_cast<std::size_t>(sgrBytes(pen, to[i]));
      bytes += static_cast<std::size_t>(utf8Length(isBlank(to[i]) ? U' ' : to[i].character));
    }
  }
  return bytes;
}

// The smaller of painting the differences and clearing (in the background most of the
// new screen has), then painting from that blank screen.
std::size_t boundBytes(const TerminalCapabilities& caps, const Picture& from, const Picture& to,
                       Pen pen) {
  std::map<int, int> backgrounds;
  for (const ShownCell& cell : to) ++backgrounds[cell.background];
  const int background =
      std::max_element(backgrounds.begin(), backgrounds.end(), [](const auto& a, const auto& b) {
        return a.second < b.second;
      })->first;
  Pen cleared = pen;
  ShownCell blank;
  blank.character = U' ';
  blank.background = background;
  const std::size_t colour = static_cast<std::size_t>(sgrBytes(cleared, blank));
  const Picture blankScreen(to.size(), blank);
  return std::min(paintBytes(caps, from, to, pen),
                  colour + kClear.size() + paintBytes(caps, blankScreen, to, cleared));
}

struct Step {
  std::string name;   // empty: not measured (back at the menu)
  std::string typed;  // typed first, its echo not counted
  std::string key;    // the key that brings the screen
  bool ends = false;  // the program ends with it
};

const std::vector<Step> kEditors = {
    {"1 sysop name", "1", "\r"},
    {"", "", "\r"},
    {"2 BBS name", "2", "\r"},
    {"", "", "\r"},
    {"3 turns", "3", "\r"},
    {"", "", "\r"},
    {"4 minutes", "4", "\r"},
    {"", "", "\r"},
    {"6 fast logon", "6", "\r"},
    {"", "", "\r"},
    {"7 after-game program", "7", "\r"},
    {"", "", "\r"},
    {"8 highest number", "8", "\r"},
    {"", "", "\r"},
    {"0 confirm question", "0", "\r"},
    {"save question", "Y", "\r"},
};

// Runs the steps after the menu; true when the program did not stop early.
bool runSteps(PtySession& session, const TerminalCapabilities& caps, const std::vector<Step>& steps,
              std::vector<ScreenCost>& costs) {
  for (const Step& step : steps) {
    if (!step.typed.empty()) {
      session.send(step.typed);
      session.settle();
    }
    const Picture before = pictureOf(session.screen());
    const Pen pen{session.screen().penForeground(), session.screen().penBackground()};
    const std::size_t start = session.output().size();
    session.send(step.key);
    if (step.ends) {
      session.waitForExit();
    } else {
      session.settle();
      if (session.hasExited()) return false;
    }
    if (step.name.empty()) continue;
    if (std::getenv("KELPO_BENCH_DUMP") != nullptr) {
      std::fprintf(stderr, "== %s\n%s\n", step.name.c_str(),
                   escaped(session.output().substr(start)).c_str());
    }
    costs.push_back({step.name, session.output().size() - start,
                     boundBytes(caps, before, pictureOf(session.screen()), pen)});
  }
  return true;
}

std::optional<ScreenCost> startToMenu(PtySession& session, const TerminalCapabilities& caps) {
  const Picture blank = pictureOf(session.screen());
  const auto menuShown = [&] {
    for (int row = 0; row < kRows; ++row) {
      if (session.screen().rowText(row).find("[0-8]") != std::string::npos) return true;
    }
    return false;
  };
  if (!session.waitUntil(menuShown)) return std::nullopt;
  session.settle();
  if (std::getenv("KELPO_BENCH_DUMP") != nullptr)
    std::fprintf(stderr, "== main menu\n%s\n", escaped(session.output()).c_str());
  return ScreenCost{"main menu", session.output().size(),
                    boundBytes(caps, blank, pictureOf(session.screen()), Pen{})};
}

}  // namespace

std::vector<ScreenCost> measureSession(const std::string& program, const fs::path& scratch) {
  const auto caps = loadTerminalCapabilities("xterm-256color", -1);
  if (!caps) return {};
  std::vector<ScreenCost> costs;
  // The whole session, to the end of the run.
  fs::remove_all(scratch);
  fs::create_directories(scratch);
  {
    PtyOptions options;
    options.argv = {program};
    options.directory = scratch.string();
    PtySession session(options);
    const auto menu = startToMenu(session, *caps);
    if (!menu) return {};
    costs.push_back(*menu);
    std::vector<Step> steps = kEditors;
    steps.push_back({"lock-out list", "Y", "\r"});
    steps.push_back({"final clear", "0", "\r", true});
    if (!runSteps(session, *caps, steps, costs)) return {};
  }
  // A failure: the lock-out file cannot be read (a directory stands in its place).
  fs::remove_all(scratch);
  fs::create_directories(scratch / "SECURITY.NOT");
  {
    PtyOptions options;
    options.argv = {program};
    options.directory = scratch.string();
    PtySession session(options);
    std::vector<ScreenCost> run;
    if (!startToMenu(session, *caps)) return {};
    std::vector<Step> steps = {{"", "0", "\r"}, {"", "Y", "\r"}, {"failure report", "Y", "\r"}};
    if (!runSteps(session, *caps, steps, run)) return {};
    session.pressKeysUntilExit();
    // Before the final clear, as in the session.
    costs.insert(costs.end() - 1, run.back());
  }
  fs::remove_all(scratch);
  return costs;
}

}  // namespace kelpo::bench
