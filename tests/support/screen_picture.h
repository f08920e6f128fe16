// Looking at a Screen the way a reader sees it: rows as text, colours as runs.
//
//   EXPECT_TRUE(showsRows(screen, 3, {"Name? Smith", "", "Redo from start"}));
//   EXPECT_TRUE(showsScreen(screen, {"row 1", "row 2"}));  // every other row blank
//   EXPECT_EQ(attributeRuns(screen, 3), "1Ex5 07x75");      // attribute x cells, hex
//
// Trailing blanks of a row are ignored on both sides, so a picture row holds only what
// is visible. A mismatch prints the screen's rows with their numbers.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/screen.h"

namespace kelpo::testing_support {

// The rows firstRow..lastRow (0: the screen's last), each without its trailing blanks.
std::vector<std::string> screenRows(const Screen& screen, int firstRow = 1, int lastRow = 0);

// The picture's rows, from firstRow down, are what the screen shows there.
::testing::AssertionResult showsRows(const Screen& screen, int firstRow,
                                     const std::vector<std::string>& picture);

// The screen shows the picture from row 1 and nothing below it.
::testing::AssertionResult showsScreen(const Screen& screen,
                                       const std::vector<std::string>& picture);

// A row's attributes as runs of "AAxN" (two hex digits, then the number of cells),
// separated by blanks; a row in one colour is a single run, e.g. "07x80".
std::string attributeRuns(const Screen& screen, int row);

}  // namespace kelpo::testing_support
