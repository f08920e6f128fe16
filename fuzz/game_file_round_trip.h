// What the fuzz targets of the two game files check alike: a load fails only as the
// bytes of a file can make it fail and never changes the file, and a saved record is
// the only entry left, loads back as itself and saves again to the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "console/failure.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/scratch_directory.h"
#include "storage/game_directory.h"

namespace kelpo::fuzzing {

// One case of a game file's target: the name in one of its spellings, the bytes the file
// holds (written into the emptied scratch directory) and the typed edits to make.
struct GameFileCase {
  std::string name;
  std::string_view file;
  FuzzInput edits;
};

inline GameFileCase startGameFileCase(const std::uint8_t* data, std::size_t size,
                                      const char* const (&spellings)[3]) {
  FuzzInput input(data, size);
  std::string name = spellings[input.takeByte() % 3];
  const std::string_view editBytes = input.takeRun(1024);
  const std::string_view file = input.takeRest();
  const ScratchDirectory& scratch = ScratchDirectory::instance();
  scratch.clear();
  scratch.write(name, file);
  return {std::move(name), file, FuzzInput(editBytes)};
}

// One game file: its record's load and save, and how a finding shows a record.
template <typename Record>
struct GameFile {
  void (*load)(Record&, GameDirectory&);
  void (*save)(const Record&, GameDirectory&);
  std::string (*describe)(const Record&);
  bool (*loadMayFail)(int failure);
};

// Loads the file the scratch directory holds under `name` with the bytes `written`:
// the record, or nothing when the load failed as such bytes may make it fail.
template <typename Record>
std::optional<Record> loadWritten(const GameFile<Record>& game, const std::string& name,
                                  std::string_view written) {
  const ScratchDirectory& scratch = ScratchDirectory::instance();
  GameDirectory directory(scratch.path());
  Record record;
  try {
    game.load(record, directory);
  } catch (const RuntimeFailure& failure) {
    require(game.loadMayFail(failure.number()), "a load failed as no file can make it",
            [&] { return std::to_string(failure.number()); });
    require(scratch.read(name) == written, "a failed load changed the file");
    return std::nullopt;
  }
  require(scratch.read(name) == written, "a load changed the file");
  require(scratch.names() == std::set<std::string>{name}, "a load left another entry");
  return record;
}

// Just after a save that left a file: it is the only entry, loads back as `expected`,
// and `expected` saves again to the same bytes.
template <typename Record>
void requireLoadsBack(const GameFile<Record>& game, const std::string& name,
                      const Record& expected) {
  const ScratchDirectory& scratch = ScratchDirectory::instance();
  GameDirectory directory(scratch.path());
  require(scratch.names() == std::set<std::string>{name}, "a save left another entry");
  const std::string saved = scratch.read(name);
  Record loaded;
  try {
    game.load(loaded, directory);
  } catch (const RuntimeFailure& failure) {
    reportFinding("a saved file does not load", "failure " + std::to_string(failure.number()));
  }
  require(loaded == expected, "a saved record loads back changed", [&] {
    return game.describe(expected) + " became " + game.describe(loaded) + " through \"" +
           escaped(saved) + "\"";
  });
  game.save(loaded, directory);
  require(scratch.read(name) == saved, "the same record saved to other bytes");
}

}  // namespace kelpo::fuzzing
