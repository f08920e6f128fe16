// The questions a program asks its terminal at the start, answered as xterm answers them:
// the cursor's position (at the top left, as in a fresh window), the primary and secondary
// device attributes, the cursor's style (DECRQSS), the default colours and the cursor's
// colour (OSC 10, 11 and 12), and the state of a private mode (DECRQM, as reset).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kelpo::bench {

class TerminalAnswers {
 public:
  // The program's output as it comes; gives the answers to the questions completed in it.
  std::vector<std::string> take(std::string_view output);
  // The questions seen so far, by name, in the order asked.
  const std::vector<std::string>& asked() const { return asked_; }

 private:
  std::string pending_;  // an escape sequence not yet complete
  std::vector<std::string> asked_;
};

}  // namespace kelpo::bench
