/*
 * Turns the settings record into the lines of its file and back. Loading finds the file's name on
 * disk, creates the file if it is missing, and parses it field by field; saving builds all the
 * bytes first and hands them to the game file save. The reader and the writer share no table of
 * fields, so a change to the order or type of one must be made in the other too. Loading, saving
 * and the read that creates nothing each run inside failuresNameFile, with the settings file's
 * message name.
 */
#include "storage/settings.h"

#include "console/failure.h"
#include "storage/dos_names.h"
#include "storage/field_reader.h"
#include "storage/field_writer.h"
#include "storage/game_file_contents.h"
#include "storage/internal/game_file_load.h"
#include "storage/internal/game_file_save.h"
#include "storage/game_directory.h"

namespace kelpo {
namespace {

Settings readSettings(FieldReader& reader) {
  Settings loaded;
  loaded.sysopName = reader.readText();
  loaded.bbsName = reader.readText();
  loaded.turnsPerUser = reader.readInt16();
  loaded.minutesAwarded = reader.readInt16();
  loaded.reservedNumber = reader.readInt32();
  loaded.fastLogonBypass = reader.readText();
  loaded.afterGameProgram = reader.readText();
  // A file of seven lines, written before the highest number could be set, is whole.
  if (reader.atEnd()) {
    loaded.highestNumber = kFallbackHighestNumber;
  } else {
    loaded.highestNumber = reader.readInt16();
    // A stored 0 or 1001 becomes 100 here, while 1000 is kept.
    if (highestNumberFallsBack(loaded.highestNumber)) {
      loaded.highestNumber = kFallbackHighestNumber;
    }
  }
  return loaded;
}

// The file of that name on disk, read as the game reads it; an empty one gives the
// defaults.
Settings readSettingsFile(const GameDirectory& directory, const std::string& name, off_t length) {
  // Returns before the file is opened, so the field reader never meets an empty file.
  if (length == 0) return Settings{};
  InputFile file(directory, name);
  FieldReader reader([&file](char* buffer, std::size_t size) { return file.read(buffer, size); });
  return readSettings(reader);
}

// The last step of the start: from here on the directory is listed afresh.
void loadSettingsFrom(Settings& settings, GameDirectory& directory) {
  const std::string name = dosName(directory, kSettingsFileName);
  const off_t length = createIfMissing(directory, name);
  directory.forgetNames();
  // Assigned only once the whole file has been read: a read that throws leaves the caller's
  // settings as they were.
  settings = readSettingsFile(directory, name, length);
}

void saveSettingsTo(const Settings& settings, GameDirectory& directory) {
  saveGameFile(directory, dosName(directory, kSettingsFileName), settingsFileBytes(settings));
}

}  // namespace

std::optional<Settings> readSettingsIfPresent(const GameDirectory& directory) {
  std::optional<Settings> settings;
  failuresNameFile(directory.messageName(kSettingsFileName), [&] {
    if (const auto present = presentGameFile(directory, kSettingsFileName)) {
      // Not reached when there is no file, so the result stays empty, which callers can tell from
      // the defaults of an empty file.
      settings = readSettingsFile(directory, present->name, present->length);
    }
  });
  return settings;
}

std::string settingsFileBytes(const Settings& settings) {
  std::string bytes;
  appendTextLine(bytes, settings.sysopName);
  appendTextLine(bytes, settings.bbsName);
  appendNumberLine(bytes, settings.turnsPerUser);
  appendNumberLine(bytes, settings.minutesAwarded);
  appendNumberLine(bytes, settings.reservedNumber);
  appendTextLine(bytes, settings.fastLogonBypass);
  appendTextLine(bytes, settings.afterGameProgram);
  // Written every time, so a seven-line file has eight lines after its next save.
  appendNumberLine(bytes, settings.highestNumber);
  return bytes;
}

void loadSettings(Settings& settings, GameDirectory& directory) {
  failuresNameFile(directory.messageName(kSettingsFileName),
                   [&] { loadSettingsFrom(settings, directory); });
}

void saveSettings(const Settings& settings, GameDirectory& directory) {
  failuresNameFile(directory.messageName(kSettingsFileName),
                   [&] { saveSettingsTo(settings, directory); });
}

}  // namespace kelpo
