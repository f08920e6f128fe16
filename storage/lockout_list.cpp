/*
 * Moves the lockout list between its slots and a text file. A load makes sure the file exists
 * before reading it; a save turns the slots into bytes first, and whether there are any decides
 * between writing the file and removing it.
 */
#include "storage/lockout_list.h"

#include "console/failure.h"
#include "storage/dos_names.h"
#include "storage/field_reader.h"
#include "storage/field_writer.h"
#include "storage/game_file_contents.h"
#include "storage/internal/game_file_load.h"
#include "storage/internal/game_file_save.h"
#include "storage/game_directory.h"
#include "storage/run_hold.h"

namespace kelpo {
namespace {

LockoutList readLockoutList(FieldReader& reader) {
  LockoutList loaded;
  // A file with fewer entries than slots leaves the remaining slots empty, and entries past the
  // last slot are not read.
  for (std::string& slot : loaded.slots) {
    if (reader.atEnd()) break;
    slot = reader.readText();
  }
  return loaded;
}

// The file of that name on disk, read as the game reads it.
LockoutList readLockoutFile(const GameDirectory& directory, const std::string& name) {
  InputFile file(directory, name);
  FieldReader reader([&file](char* buffer, std::size_t size) { return file.read(buffer, size); });
  return readLockoutList(reader);
}

void loadLockoutListFrom(LockoutList& list, GameDirectory& directory) {
  const std::string name = dosName(directory, kLockoutFileName);
  createIfMissing(directory, name);
  holdAppearedGameFile(directory, name);
  // Assigned only once the whole read has succeeded, so a failure leaves the caller's list as it
  // was.
  list = readLockoutFile(directory, name);
}

void saveLockoutListTo(const LockoutList& list, GameDirectory& directory) {
  const std::string bytes = lockoutFileBytes(list);
  // No bytes means the first slot is empty. Removal takes the upper-case name because it covers
  // every letter case on disk, while a save writes the one name dosName gives.
  if (bytes.empty()) {
    removeGameFile(directory, kLockoutFileName);
  } else {
    saveGameFile(directory, dosName(directory, kLockoutFileName), bytes);
  }
}

}  // namespace

std::optional<LockoutList> readLockoutListIfPresent(const GameDirectory& directory) {
  std::optional<LockoutList> list;
  failuresNameFile(directory.messageName(kLockoutFileName), [&] {
    // A missing file gives no list, but an empty file gives a list of empty slots.
    if (const auto present = presentGameFile(directory, kLockoutFileName)) {
      list = readLockoutFile(directory, present->name);
    }
  });
  return list;
}

std::string lockoutFileBytes(const LockoutList& list) {
  std::string bytes;
  for (const std::string& slot : list.slots) {
    // The first empty slot ends the file: slots A, B, empty, D write only A and B.
    if (slot.empty()) break;
    appendTextLine(bytes, slot);
  }
  return bytes;
}

void loadLockoutList(LockoutList& list, GameDirectory& directory) {
  failuresNameFile(directory.messageName(kLockoutFileName),
                   [&] { loadLockoutListFrom(list, directory); });
}

void saveLockoutList(const LockoutList& list, GameDirectory& directory) {
  failuresNameFile(directory.messageName(kLockoutFileName),
                   [&] { saveLockoutListTo(list, directory); });
}

}  // namespace kelpo
