// A small program on the real terminal, for the pseudo-terminal tests: "pattern" draws
// the test picture and then asks for names, "lines" prints numbered lines until the
// screen scrolls; both answer each name with "Got" and the name until "quit" ("fail" ends
// the run as a failure does).
#include <cstring>
#include <string>

#include "console/colours.h"
#include "console/console.h"
#include "console/failure.h"
#include "terminal/device_choice.h"
#include "console/program.h"
#include "support/demo_pattern.h"

int main(int argc, char** argv) {
  kelpo::ChosenDevice process;
  try {
    process = kelpo::chooseDevice();
  } catch (const kelpo::TerminalRefused& refused) {
    return kelpo::kExitFailure;
  }
  kelpo::Console console(*process.device, process.geometry, process.start);
  const std::string mode = argc > 1 ? argv[1] : "pattern";
  return kelpo::runProgram(console, [&] {
    if (mode == "pattern") {
      kelpo::testing_support::drawPattern(console.screen());
    } else {
      for (int line = 1; line <= 30; ++line) {
        console.setColour(line % 15 + 1, kelpo::kBlack);
        console.printLine("Line " + std::to_string(line));
      }
    }
    for (;;) {
      const std::string name = console.inputText("Name", kelpo::PromptStyle::kQuestion);
      if (name == "quit") return;
      if (name == "fail") throw kelpo::RuntimeFailure(5);
      console.setColour(kelpo::kYellow, kelpo::kBlue);
      console.printLine("Got " + name);
      console.setColour(kelpo::kWhite, kelpo::kBlack);
    }
  });
}
