/*
 * Fills rows 1 to 24 with 78 bytes each in changing colours, writes a status text on row 25, then
 * leaves the cursor at row 20, column 1.
 */
#include "support/demo_pattern.h"

#include <string>

namespace kelpo::testing_support {

void drawPattern(Screen& screen) {
  screen.setColour(7, 1);
  screen.clearScreen();
  for (int row = 1; row <= 24; ++row) {
    screen.locate(row, 1);
    std::string bytes;
    for (int column = 0; column < 78; ++column) {
      // Bytes 0..255 spread over the rows; those that act as controls become '*'.
      const int byte = (row * 78 + column) % 256;
      const bool acts = byte == 7 || (byte >= 9 && byte <= 13) || (byte >= 28 && byte <= 31);
      bytes += acts ? '*' : static_cast<char>(byte);
    }
    // Every fifth row adds 16 to its first colour: row 5 gets 21 and 1, row 6 gets 6 and 2.
    screen.setColour(row % 16 + (row % 5 == 0 ? 16 : 0), (row / 3) % 8);
    screen.printText(bytes);
  }
  screen.setColour(14, 4);
  screen.locate(25, 1);
  screen.printText("status row 25");
  screen.setColour(15, 0);
  screen.locate(20, 1);
}

}  // namespace kelpo::testing_support
