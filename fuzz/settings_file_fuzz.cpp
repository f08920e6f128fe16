// KELPO.CFG holding any bytes: the load fills the record or ends in one of the failures
// a file can cause, and never changes the file. A loaded record, changed as the sysop
// could change it by typing, saves to a file that loads back as the same record and
// saves again to the same bytes, with nothing else left in the directory.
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
#include "storage/settings.h"

namespace kelpo::fuzzing {
namespace {

constexpr const char* kSpellings[] = {"KELPO.CFG", "kelpo.cfg", "Kelpo.Cfg"};

std::string describe(const Settings& s) {
  return "\"" + escaped(s.sysopName) + "\" \"" + escaped(s.bbsName) + "\" " +
         std::to_string(s.turnsPerUser) + " " + std::to_string(s.minutesAwarded) + " " +
         std::to_string(s.reservedNumber) + " \"" + escaped(s.fastLogonBypass) + "\" \"" +
         escaped(s.afterGameProgram) + "\" " + std::to_string(s.highestNumber);
}

// One answer typed on an editor's screen; what no editor would store is left out.
void applyTypedAnswer(Settings& settings, int field, const std::string& line) {
  if (field <= 3) {
    const Conversion<std::string> text = convertText(line);
    if (!text.accepted() || text.value.empty()) return;
    std::string* fields[] = {&settings.sysopName, &settings.bbsName, &settings.fastLogonBypass,
                             &settings.afterGameProgram};
    *fields[field] = text.value;
    return;
  }
  const Conversion<std::int16_t> number = convertInteger(line);
  if (!number.accepted()) return;
  if (field == 4) settings.turnsPerUser = number.value;
  if (field == 5) settings.minutesAwarded = number.value;
  if (field == 6 && number.value != 0 && number.value <= 1000) {
    settings.highestNumber = number.value;
  }
}

}  // namespace
}  // namespace kelpo::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kelpo;
  using namespace kelpo::fuzzing;
  auto [name, file, edits] = startGameFileCase(data, size, kSpellings);
  const ScratchDirectory& scratch = ScratchDirectory::instance();
  GameDirectory directory(scratch.path());
  const GameFile<Settings> game{loadSettings, saveSettings, describe, fileCanCause};

  std::optional<Settings> settings = loadWritten(game, name, file);
  if (!settings) return 0;
  require(!file.empty() || *settings == Settings{}, "an empty file did not give the defaults");
  require(settings->highestNumber != 0 && settings->highestNumber <= 1000,
          "a highest number the game cannot use", [&] { return describe(*settings); });
  for (const std::string* text : {&settings->sysopName, &settings->bbsName,
                                  &settings->fastLogonBypass, &settings->afterGameProgram}) {
    require(text->size() <= kMaxTextLength, "a text beyond the longest text");
  }

  while (!edits.empty()) {
    const int field = edits.takeInt(0, 6);
    applyTypedAnswer(*settings, field, edits.takeTypedLine());
  }

  saveSettings(*settings, directory);
  requireLoadsBack(game, name, *settings);
  return 0;
}
