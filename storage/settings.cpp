#include "storage/settings.h"

#include "console/failure.h"
#include "storage/dos_names.h"
#include "storage/field_reader.h"
#include "storage/field_writer.h"
#include "storage/game_file_contents.h"
#include "storage/game_file_load.h"
#include "storage/game_file_save.h"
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
    if (loaded.highestNumber == 0 || loaded.highestNumber > kLargestHighestNumber) {
      loaded.highestNumber = kFallbackHighestNumber;
    }
  }
  return loaded;
}

void loadSettingsFrom(Settings& settings, const GameDirectory& directory) {
  const std::string name = dosName(directory, kSettingsFileName);
  if (createIfMissing(directory, name) == 0) {
    settings = Settings{};
    return;
  }
  InputFile file(directory, name);
  FieldReader reader([&file](char* buffer, std::size_t size) { return file.read(buffer, size); });
  settings = readSettings(reader);
}

void saveSettingsTo(const Settings& settings, const GameDirectory& directory) {
  saveGameFile(directory, dosName(directory, kSettingsFileName), settingsFileBytes(settings));
}

}  // namespace

std::optional<Settings> readSettingsIfPresent(const GameDirectory& directory) {
  std::optional<Settings> settings;
  failuresNameFile(kSettingsFileName, [&] {
    const auto length = gameFileLength(directory, kSettingsFileName);
    if (!length) return;
    if (*length == 0) {
      settings.emplace();
      return;
    }
    InputFile file(directory, dosName(directory, kSettingsFileName));
    FieldReader reader([&file](char* buffer, std::size_t size) { return file.read(buffer, size); });
    settings = readSettings(reader);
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
  appendNumberLine(bytes, settings.highestNumber);
  return bytes;
}

void loadSettings(Settings& settings, const GameDirectory& directory) {
  failuresNameFile(kSettingsFileName, [&] { loadSettingsFrom(settings, directory); });
}

void saveSettings(const Settings& settings, const GameDirectory& directory) {
  failuresNameFile(kSettingsFileName, [&] { saveSettingsTo(settings, directory); });
}

}  // namespace kelpo
