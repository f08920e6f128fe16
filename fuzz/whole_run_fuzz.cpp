// The whole program on a scripted terminal, from any two game files and any keys: the
// run ends normally, with a break, or with a failure that the files' contents explain
// (or it runs out of keys); the screen's cursor stays on the screen; and each game file
// is left as it was or as a whole file that loads and saves back to the same bytes,
// with nothing else in the directory.
#include <cstdint>
#include <set>
#include <string>

#include "console/console.h"
#include "console/failure.h"
#include "console/program.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/scratch_directory.h"
#include "screens/configurator.h"
#include "storage/game_directory.h"
#include "storage/lockout_list.h"
#include "storage/settings.h"
#include "support/scripted_terminal.h"

namespace kelpo::fuzzing {
namespace {

using kelpo::testing_support::ScriptedTerminal;
using kelpo::testing_support::ScriptExhausted;

// Keys as the sysop presses them: mostly what the screens ask for (digits, answers,
// Enter), some editing keys, and now and then something unexpected.
void pressKey(ScriptedTerminal& terminal, std::uint8_t choice) {
  constexpr std::string_view kTyped = "0123456789YNyn .-E,\"&H%";
  if (choice == 0xFF) {
    terminal.pressCtrlBreak();
  } else if (choice < 5 * kTyped.size()) {
    terminal.type(kTyped.substr(choice % kTyped.size(), 1));
  } else if (choice < 5 * kTyped.size() + 60) {
    terminal.enter();
  } else {
    constexpr Key kEditing[] = {Key::kBackspace, Key::kLeft,   Key::kRight,  Key::kHome,
                                Key::kEnd,       Key::kEscape, Key::kInsert, Key::kDelete,
                                Key::kTab,       Key::kUp,     Key::kCtrlEnd};
    const Key key = kEditing[choice % std::size(kEditing)];
    terminal.press(key);
  }
}

// A file the program wrote loads, and saves back to the bytes it holds.
void requireWholeSettings(const ScratchDirectory& scratch, GameDirectory& directory,
                          const std::string& name) {
  const std::string bytes = scratch.read(name);
  Settings settings;
  try {
    loadSettings(settings, directory);
  } catch (const RuntimeFailure& failure) {
    reportFinding("the settings file written does not load",
                  std::to_string(failure.number()) + " from \"" + escaped(bytes) + "\"");
  }
  saveSettings(settings, directory);
  require(scratch.read(name) == bytes, "the settings file written saves back differently",
          [&] { return escaped(bytes); });
}

void requireWholeLockout(const ScratchDirectory& scratch, GameDirectory& directory,
                         const std::string& name) {
  const std::string bytes = scratch.read(name);
  LockoutList list;
  try {
    loadLockoutList(list, directory);
  } catch (const RuntimeFailure& failure) {
    reportFinding("the lock-out file written does not load",
                  std::to_string(failure.number()) + " from \"" + escaped(bytes) + "\"");
  }
  saveLockoutList(list, directory);
  require(scratch.read(name) == bytes, "the lock-out file written saves back differently",
          [&] { return escaped(bytes); });
}

}  // namespace
}  // namespace kelpo::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kelpo;
  using namespace kelpo::fuzzing;
  FuzzInput input(data, size);
  const std::uint8_t layout = input.takeByte();
  const bool hasSettings = (layout & 2) != 0;
  // A file of any spelling is kept under it; a missing one is created in upper case.
  const std::string settingsName = hasSettings && (layout & 1) != 0 ? "kelpo.cfg" : "KELPO.CFG";
  const bool hasLockout = (layout & 4) != 0;
  const std::string settingsBytes(input.takeRun(1024));
  const std::string lockoutBytes(input.takeRun(256));

  const ScratchDirectory& scratch = ScratchDirectory::instance();
  scratch.clear();
  if (hasSettings) scratch.write(settingsName, settingsBytes);
  if (hasLockout) scratch.write("SECURITY.NOT", lockoutBytes);
  GameDirectory directory(scratch.path());

  ScriptedTerminal terminal;
  while (!input.empty()) pressKey(terminal, input.takeByte());
  terminal.setInteractive((layout & 8) != 0);
  // The text modes a terminal can get; the start row as before in each.
  constexpr ScreenGeometry kModes[] = {{25, 80}, {43, 80}, {50, 80}, {25, 40}};
  Console console(terminal, kModes[layout >> 6], {1 + (layout >> 4) % 25, 1});
  int status = -1;
  try {
    status = runProgram(console, [&] { runConfigurator(console, directory); });
  } catch (const ScriptExhausted&) {
    // The keys ran out with the program still asking: a run cut short, like a hang-up.
  }
  const CursorPosition at = console.screen().cursor();
  const ScreenGeometry geometry = console.screen().geometry();
  require(at.row >= 1 && at.row <= geometry.rows && at.column >= 1 && at.column <= geometry.columns,
          "the cursor left the screen");
  require(status == -1 || status == kExitSuccess || status == kExitFailure || status == kExitBreak,
          "an exit status no end gives", [&] { return std::to_string(status); });
  if (status == kExitFailure) {
    bool explained = false;
    for (const int failure : kFileFailures) {
      const std::string report =
          std::string(failureText(failure)) + " in line No line number in module KELPOCFG";
      // At the start of a row, and in 40 columns wrapped onto the rows below it.
      std::string rows;
      for (int row = 1; row <= geometry.rows; ++row) rows += console.screen().rowText(row);
      for (std::size_t found = rows.find(report); found != std::string::npos && !explained;
           found = rows.find(report, found + 1)) {
        explained = found % static_cast<std::size_t>(geometry.columns) == 0;
      }
    }
    require(explained, "a failure the game files do not explain");
  }

  // Each file as it was, or whole; KELPO.CFG exists from the start of every run that
  // got as far as its first step (a break may come before it, and the keys may then run
  // out in the pause after the break).
  const std::set<std::string> names = scratch.names();
  std::set<std::string> expected = names;
  expected.erase("SECURITY.NOT");
  expected.erase(settingsName);
  require(expected.empty(), "an entry the run should not have left", [&] {
    std::string listed;
    for (const std::string& name : names) listed += name + " ";
    return listed;
  });
  require(names.contains(settingsName) || status == kExitBreak || status == -1,
          "no settings file after the run");
  const std::string settingsAfter = scratch.read(settingsName);
  if (settingsAfter != (hasSettings ? settingsBytes : std::string())) {
    requireWholeSettings(scratch, directory, settingsName);
  }
  if (names.contains("SECURITY.NOT")) {
    const std::string lockoutAfter = scratch.read("SECURITY.NOT");
    if (!hasLockout || lockoutAfter != lockoutBytes) {
      // An empty file is left only by a run cut short between the load and the save.
      require(!lockoutAfter.empty() || !hasLockout || lockoutBytes.empty(),
              "a lock-out file was emptied instead of deleted");
      if (!lockoutAfter.empty()) requireWholeLockout(scratch, directory, "SECURITY.NOT");
    }
  }
  return 0;
}
