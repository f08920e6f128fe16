// The size of the PC text screen: one of the text modes a PC offers, fixed for the run.
// All rows but the last form the scrolling area. What a terminal of some size can hold
// decides the mode at the start; nothing changes it later.
#pragma once

namespace kelpo {

struct ScreenGeometry {
  int rows = 25;
  int columns = 80;

  int scrollingRows() const { return rows - 1; }  // rows 1..rows-1 scroll; the last does not
  bool operator==(const ScreenGeometry&) const = default;
};

// The usual screen, and the screen of redirected output, whose stream rules know no other.
inline constexpr ScreenGeometry kUsualGeometry{25, 80};

// The largest PC text mode a terminal of this size holds whole, where one does: 50 rows
// when it has 50, 43 when it has 43, else 25; 80 columns when it has 80, else 40. A
// terminal smaller than 40x25 gets 40x25 and shows the part around the cursor.
constexpr ScreenGeometry textModeFor(int terminalRows, int terminalColumns) {
  const int rows = terminalRows >= 50 ? 50 : terminalRows >= 43 ? 43 : 25;
  const int columns = terminalColumns >= 80 ? 80 : 40;
  return {rows, columns};
}

}  // namespace kelpo
