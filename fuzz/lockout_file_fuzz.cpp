// SECURITY.NOT holding any bytes: the load fills the five slots or ends in one of the
// failures a file can cause, and never changes the file. A loaded list, with names
// typed into any slots, saves its filled prefix: the file loads back as that prefix and
// saves again to the same bytes, and an empty prefix leaves no file at all.
#include <cstdint>
#include <optional>
#include <string>

#include "console/failure.h"
#include "console/input_conversion.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/game_file_round_trip.h"
#include "fuzz/scratch_directory.h"
#include "storage/field_reader.h"
#include "storage/game_directory.h"
#include "storage/lockout_list.h"

namespace kelpo::fuzzing {
namespace {

constexpr const char* kSpellings[] = {"SECURITY.NOT", "security.not", "Security.Not"};

std::string describe(const LockoutList& list) {
  std::string text;
  for (const std::string& slot : list.slots) text += "\"" + escaped(slot) + "\" ";
  return text;
}

// A list holds only texts: no number can fail.
bool mayFailToLoad(int failure) {
  return failure == kInputPastEndOfFile || failure == kOutOfStringSpace;
}

LockoutList filledPrefix(const LockoutList& list) {
  LockoutList prefix;
  for (int k = 0; k < kLockoutSlots && !list.slots[k].empty(); ++k) {
    prefix.slots[k] = list.slots[k];
  }
  return prefix;
}

}  // namespace
}  // namespace kelpo::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kelpo;
  using namespace kelpo::fuzzing;
  auto [name, file, edits] = startGameFileCase(data, size, kSpellings);
  const ScratchDirectory& scratch = ScratchDirectory::instance();
  GameDirectory directory(scratch.path());
  const GameFile<LockoutList> game{loadLockoutList, saveLockoutList, describe, mayFailToLoad};

  std::optional<LockoutList> list = loadWritten(game, name, file);
  if (!list) return 0;
  for (const std::string& slot : list->slots) {
    require(slot.size() <= kMaxTextLength, "a name beyond the longest text");
  }

  // Names typed into slots, as the editor stores them: an empty answer empties a slot.
  while (!edits.empty()) {
    const int slot = edits.takeInt(0, kLockoutSlots - 1);
    const Conversion<std::string> typed = convertText(edits.takeTypedLine());
    if (typed.accepted()) list->slots[slot] = typed.value;
  }

  const LockoutList prefix = filledPrefix(*list);
  saveLockoutList(*list, directory);
  if (prefix.slots[0].empty()) {
    require(scratch.names().empty(), "an empty list left a file behind");
    return 0;
  }
  requireLoadsBack(game, name, prefix);
  return 0;
}
