#include "support/program_run.h"

#include <algorithm>
#include <cstddef>

#include "console/console.h"
#include "console/program.h"
#include "screens/configurator.h"
#include "storage/game_directory.h"

namespace kelpo::testing_support {
namespace {

// The rows down to the last one showing anything, each cut after its last visible
// cell, one per line, after a first line end (so a raw string literal lines up).
template <typename CellShown>
std::string picture(const Screen& screen, CellShown shown) {
  std::vector<std::string> rows;
  for (int row = 1; row <= screen.geometry().rows; ++row) {
    std::string text;
    for (int column = 1; column <= screen.geometry().columns; ++column) {
      text += shown(screen.cell(row, column));
    }
    // On a row of blanks find_last_not_of gives npos, and npos + 1 is 0, so the whole row is
    // erased.
    text.erase(text.find_last_not_of(' ') + 1);
    rows.push_back(text);
  }
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  std::string result = "\n";
  for (const std::string& row : rows) result += row + "\n";
  return result;
}

std::vector<std::string> lines(const std::string& picture) {
  std::vector<std::string> result;
  // Skips the line end that picture() and raw string literals put first, so index 0 is screen row
  // 1.
  std::size_t start = picture.empty() || picture[0] != '\n' ? 0 : 1;
  while (start < picture.size()) {
    const std::size_t end = picture.find('\n', start);
    // Without a final line end, end is npos and substr simply takes the rest.
    result.push_back(picture.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return result;
}

// Every row where the two pictures differ, numbered, wanted above shown.
std::string differences(const std::string& what, const std::string& wanted,
                        const std::string& seen) {
  const std::vector<std::string> wantedRows = lines(wanted);
  const std::vector<std::string> seenRows = lines(seen);
  std::string report;
  for (std::size_t i = 0; i < std::max(wantedRows.size(), seenRows.size()); ++i) {
    // A row that one side lacks counts as empty, so blank rows at the end of a wanted picture make
    // no difference.
    const std::string a = i < wantedRows.size() ? wantedRows[i] : "";
    const std::string b = i < seenRows.size() ? seenRows[i] : "";
    if (a == b) continue;
    report +=
        what + ", row " + std::to_string(i + 1) + ":\n  wanted |" + a + "|\n  shown  |" + b + "|\n";
  }
  return report;
}

}  // namespace

namespace {

enum class RowChange { kReplace, kInsert };

// Rows count from 1, so firstRow must be at least 1. With "\na\nb\n", firstRow 2 and the row "x",
// kReplace gives "\na\nx\nb\n" without b, that is "\na\nx\n", while kInsert gives "\na\nx\nb\n".
std::string changed(const std::string& picture, int firstRow, const std::vector<std::string>& rows,
                    RowChange change) {
  std::vector<std::string> all = lines(picture);
  if (!all.empty() && all.back().empty()) all.pop_back();  // after the last line end
  const auto first = static_cast<std::size_t>(firstRow - 1);
  // A change that starts below the picture gets blank rows in between, and the insert position
  // then exists.
  if (all.size() < first) all.resize(first);
  if (change == RowChange::kInsert) {
    // Inserting only opens a gap of blank rows; the loop below fills it just as it overwrites rows
    // when replacing.
    all.insert(all.begin() + static_cast<std::ptrdiff_t>(first), rows.size(), "");
  }
  if (all.size() < first + rows.size()) all.resize(first + rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) all[first + i] = rows[i];
  while (!all.empty() && all.back().empty()) all.pop_back();
  std::string result = "\n";
  for (const std::string& row : all) result += row + "\n";
  return result;
}

}  // namespace

Picture Picture::with(int firstRow, const std::vector<std::string>& textRows,
                      const std::vector<std::string>& colourRows) const {
  return {changed(text, firstRow, textRows, RowChange::kReplace),
          changed(colours, firstRow, colourRows, RowChange::kReplace)};
}

// Each picture moves down by the length of its own list, so give as many colour rows as text rows
// or the two no longer line up.
Picture Picture::withInserted(int row, const std::vector<std::string>& textRows,
                              const std::vector<std::string>& colourRows) const {
  return {changed(text, row, textRows, RowChange::kInsert),
          changed(colours, row, colourRows, RowChange::kInsert)};
}

::testing::AssertionResult shows(const Screen& screen, const Picture& picture) {
  // Both reports are made before deciding, so a failure names the wrong colours along with the
  // wrong characters.
  const std::string report = differences("characters", picture.text, textPicture(screen)) +
                             differences("colours", picture.colours, colourPicture(screen));
  if (report.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "\n"
                                       << report << "the whole screen:\n"
                                       << textPicture(screen) << colourPicture(screen);
}

KeyEvent PromptRecorder::readKey() {
  // The screen is kept before the key is taken, so it holds the prompt but nothing of the answer.
  // The callback gets the index of the screen just stored.
  if (lineStart_) {
    prompts_.push_back(shown());
    if (look_) look_(static_cast<int>(prompts_.size()) - 1);
  }
  const KeyEvent key = ScriptedTerminal::readKey();
  // Whatever key is read after an Enter counts as the start of a line, whatever the program wants
  // it for.
  lineStart_ = key.key == Key::kEnter;
  return key;
}

ProgramRun runKelpocfg(GameDirectory& directory, PromptRecorder& terminal,
                       ScreenGeometry geometry) {
  Console console(terminal, geometry, {1, 1});
  ProgramRun run;
  run.status = runProgram(console, [&] { runConfigurator(console, directory); });
  run.prompts = terminal.prompts();
  run.end = terminal.shown();
  return run;
}

ProgramRun runKelpocfg(const std::filesystem::path& directory, PromptRecorder& terminal,
                       ScreenGeometry geometry) {
  GameDirectory game(directory);
  return runKelpocfg(game, terminal, geometry);
}

ProgramRun runKelpocfg(const std::filesystem::path& directory,
                       const std::vector<std::string>& lines) {
  PromptRecorder terminal;
  for (const std::string& line : lines) terminal.typeLine(line);
  return runKelpocfg(directory, terminal);
}

std::string textPicture(const Screen& screen) {
  return picture(screen, [](const Cell& cell) { return static_cast<char>(cell.byte); });
}

std::string colourPicture(const Screen& screen) {
  return picture(screen, [](const Cell& cell) {
    // The background is tested before the blank, so that a blank on a coloured background still
    // shows. Attribute 0x1E gives '?' for any character; 0x07 gives '7' for a letter and ' ' for a
    // blank.
    if ((cell.attribute & 0xF0) != 0) return '?';
    if (cell.byte == ' ') return ' ';
    return "0123456789abcdef"[cell.attribute & 0x0F];
  });
}

}  // namespace kelpo::testing_support
