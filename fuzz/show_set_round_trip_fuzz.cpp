// Any values the game files can hold, in any of the character sets a locale may give:
// each line --show prints for them, given back to --set in a directory of its own,
// stores the same bytes, and so does the whole --show given to --set-from. A text the form cannot carry, or a line --set refuses, is a
// finding. The lock-out names come back as the editor saves a list: upper-cased.
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "commands/commands.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/scratch_directory.h"
#include "rules/lockout_rules.h"
#include "rules/setting_rules.h"
#include "storage/game_directory.h"
#include "storage/lockout_list.h"
#include "storage/settings.h"

namespace kelpo::fuzzing {
namespace {

const std::vector<CharacterSet>& characterSets() {
  static const std::vector<CharacterSet> sets = [] {
    std::vector<CharacterSet> made = {CharacterSet::utf8(), CharacterSet::asciiPictures()};
    for (const char* name : {"ISO-8859-1", "KOI8-R", "CP437"}) {
      if (auto set = CharacterSet::named(name)) made.push_back(*set);
    }
    return made;
  }();
  return sets;
}

// Bytes the file can hold as a text, else the value already there.
void storeText(std::string& field, std::string_view bytes) {
  if (fileCanHold(bytes)) field = std::string(bytes);
}

// A number the editor stores as typed: no fallback for it.
std::int16_t editorNumber(FuzzInput& input, int lowest, int highest, std::int16_t fallback) {
  const int number = input.takeInt(lowest, highest);
  return number == 0 ? fallback : static_cast<std::int16_t>(number);
}

Settings storedSettings(FuzzInput& input) {
  Settings settings;
  for (const Setting setting : {Setting::kSysopName, Setting::kBbsName, Setting::kFastLogonBypass,
                                Setting::kAfterGameProgram}) {
    storeText(textOf(settings, setting), input.takeRun(300));
  }
  settings.turnsPerUser = editorNumber(input, -32768, 32767, settings.turnsPerUser);
  settings.minutesAwarded = editorNumber(input, -32768, 32767, settings.minutesAwarded);
  settings.highestNumber = editorNumber(input, 1, 1000, settings.highestNumber);
  settings.reservedNumber = input.takeInt(0, 65535);
  return settings;
}

LockoutList storedList(FuzzInput& input) {
  LockoutList list;
  const int names = input.takeInt(0, kLockoutSlots);
  for (int slot = 0, taken = 0; taken < names; ++taken) {
    const std::string_view name = input.takeRun(40);
    if (!name.empty() && fileCanHold(name)) list.slots[slot++] = std::string(name);
  }
  return list;
}

// The list as the editor saves it.
LockoutList savedAsTheEditorSaves(LockoutList list) {
  upperCaseFilledPrefix(list);
  return list;
}

std::vector<Change> setsOf(const std::string& shown) {
  std::vector<Change> changes;
  std::istringstream lines(shown);
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with("reserved=")) changes.push_back({Change::Kind::kSet, line});
  }
  return changes;
}

}  // namespace
}  // namespace kelpo::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kelpo;
  using namespace kelpo::fuzzing;
  FuzzInput input(data, size);
  const std::vector<CharacterSet>& sets = characterSets();
  const CharacterSet& set = sets[input.takeByte() % sets.size()];
  Settings settings = storedSettings(input);
  const LockoutList list = storedList(input);

  const ScratchDirectory& scratch = ScratchDirectory::instance();
  scratch.clear();
  scratch.write("KELPO.CFG", settingsFileBytes(settings));
  if (filledLength(list) > 0) scratch.write("SECURITY.NOT", lockoutFileBytes(list));
  GameDirectory directory(scratch.path());
  CommandOutput shown;
  CommandRequest show;
  show.show = true;
  require(runCommands(show, directory, set, shown) == kExitSuccess, "--show failed",
          [&] { return shown.err; });

  scratch.clear();
  CommandRequest sets_;
  sets_.changes = setsOf(shown.out);
  CommandOutput setOutput;
  require(runCommands(sets_, directory, set, setOutput) == kExitSuccess,
          "--set refused a line --show printed", [&] { return set.name() + "\n" + shown.out + setOutput.err; });
  settings.reservedNumber = 0;  // shown, never set
  require(scratch.read("KELPO.CFG") == settingsFileBytes(settings),
          "--set stored other bytes than --show showed", [&] { return set.name() + "\n" + shown.out; });
  const std::string listBytes = lockoutFileBytes(savedAsTheEditorSaves(list));
  const std::set<std::string> names = scratch.names();
  require((names.contains("SECURITY.NOT") ? scratch.read("SECURITY.NOT") : "") == listBytes,
          "--set stored other names than --show showed", [&] { return set.name() + "\n" + shown.out; });

  // The whole --show as one --set-from input stores the same bytes again.
  scratch.clear();
  CommandRequest restore;
  restore.setFrom = StateInput{"-", shown.out, 0};
  CommandOutput restoreOutput;
  require(runCommands(restore, directory, set, restoreOutput) == kExitSuccess,
          "--set-from refused what --show printed",
          [&] { return set.name() + "\n" + shown.out + restoreOutput.err; });
  require(scratch.read("KELPO.CFG") == settingsFileBytes(settings),
          "--set-from stored other bytes than --show showed",
          [&] { return set.name() + "\n" + shown.out; });
  return 0;
}
