// A whole session of the configurator measured from outside: the real program in an
// 80x25 xterm-256color pseudo-terminal, libvterm as the terminal. For each screen, the
// bytes the program sent for it beside a lower bound for painting that screen from the
// one before.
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
