/*
 * Compares screen rows with expected text and describes a row's colours as runs. Both entry points
 * for text end in compare, which trims the expected rows as screenRows trims the shown ones, and
 * lists both sides with row numbers when they differ. Bytes outside printable ASCII are escaped
 * only in that listing; the comparison itself uses the raw bytes.
 */
#include "support/screen_picture.h"

#include <cstdio>

namespace kelpo::testing_support {
namespace {

std::string trimmed(std::string text) {
  // For a row of blanks npos + 1 is 0, which erases everything.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// Control and high bytes as \xNN, so that a failure message stays one line per row.
std::string readable(const std::string& text) {
  std::string shown;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F) {
      shown += c;
    } else {
      // Room for the backslash, the x, two digits and the closing zero: byte 0xC4 is shown as
      // \xC4.
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\x%02X", byte);
      shown += escape;
    }
  }
  return shown;
}

std::string listing(const std::vector<std::string>& rows, int firstRow) {
  std::string text;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    char number[8];
    std::snprintf(number, sizeof number, "%2d |", firstRow + static_cast<int>(i));
    text += number + readable(rows[i]) + "|\n";
  }
  return text;
}

::testing::AssertionResult compare(const Screen& screen, int firstRow,
                                   const std::vector<std::string>& wanted) {
  // Three rows from row 3 end at row 5. A picture that does not fit fails here, before rows
  // outside the screen are read.
  const int lastRow = firstRow + static_cast<int>(wanted.size()) - 1;
  if (firstRow < 1 || lastRow > screen.geometry().rows) {
    return ::testing::AssertionFailure() << "picture reaches past the screen";
  }
  const auto shown = screenRows(screen, firstRow, lastRow);
  std::vector<std::string> expected;
  for (const auto& row : wanted) expected.push_back(trimmed(row));
  if (shown == expected) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "\nexpected:\n"
                                       << listing(expected, firstRow) << "shown:\n"
                                       << listing(shown, firstRow);
}

}  // namespace

std::vector<std::string> screenRows(const Screen& screen, int firstRow, int lastRow) {
  if (lastRow == 0) lastRow = screen.geometry().rows;
  std::vector<std::string> rows;
  for (int row = firstRow; row <= lastRow; ++row) {
    rows.push_back(trimmed(screen.rowText(row)));
  }
  return rows;
}

::testing::AssertionResult showsRows(const Screen& screen, int firstRow,
                                     const std::vector<std::string>& picture) {
  return compare(screen, firstRow, picture);
}

::testing::AssertionResult showsScreen(const Screen& screen,
                                       const std::vector<std::string>& picture) {
  const auto rows = static_cast<std::size_t>(screen.geometry().rows);
  if (picture.size() > rows) {
    return ::testing::AssertionFailure() << "picture reaches past the screen";
  }
  std::vector<std::string> whole = picture;
  // The added rows are empty, so compare requires the rest of the screen to be blank.
  whole.resize(rows);
  return compare(screen, 1, whole);
}

std::string attributeRuns(const Screen& screen, int row) {
  std::string runs;
  const int columns = screen.geometry().columns;
  int column = 1;
  while (column <= columns) {
    const std::uint8_t attribute = screen.cell(row, column).attribute;
    int count = 0;
    // The column is checked before the cell is read, so no cell past the row is touched. The first
    // cell always matches its own attribute, so each round moves on by at least one column.
    while (column <= columns && screen.cell(row, column).attribute == attribute) {
      ++count;
      ++column;
    }
    char run[16];
    // The blank goes before each run except the first, so the result has none at either end.
    std::snprintf(run, sizeof run, "%s%02Xx%d", runs.empty() ? "" : " ",
                  static_cast<unsigned>(attribute), count);
    runs += run;
  }
  return runs;
}

}  // namespace kelpo::testing_support
