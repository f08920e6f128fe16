// A whole session of the configurator measured from outside: the real program in an
// 80x25 xterm-256color pseudo-terminal, libvterm as the terminal. For each screen, the
// bytes the program sent for it (from the key that brings it until the output settles)
// beside a lower bound for painting that screen from the one before, read off libvterm's
// pictures and pen:
//   paint = for each row with a cell that looks different, cup to its first such cell,
//           then each such cell's UTF-8 glyph and the shortest SGR wherever a colour the
//           cell shows changes (a blank shows only its background);
//   bound = the smaller of paint, and the SGR for the new screen's commonest background
//           (when the pen lacks it), clear, and paint from that blank screen.
// The screens: the menu (from the start, set-up strings included), the seven editors
// (left with Enter), the confirm question, the save question, the lock-out list, a
// failure report (a second run, where SECURITY.NOT is a folder) and the final clear.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace kelpo::bench {

struct ScreenCost {
  std::string name;
  std::size_t sent = 0;
  std::size_t bound = 0;
};

// Empty when the session did not go as scripted.
std::vector<ScreenCost> measureSession(const std::string& program,
                                       const std::filesystem::path& scratch);

}  // namespace kelpo::bench
