#include "commands/internal/file_check.h"

#include <optional>
#include <string>

#include "commands/internal/file_check_layout.h"
#include "commands/internal/file_check_reading.h"
#include "commands/internal/file_check_reports.h"
#include "console/failure.h"
#include "storage/dos_names.h"
#include "storage/game_directory.h"
#include "storage/game_file_contents.h"

namespace kelpo {
namespace {

using TakeFields = TakenFile (*)(FieldReader::Source);
using FileReports = std::string (*)(std::string_view, const TakenFile&, const FileLayout&,
                                    const CharacterSet&);

// The file read twice from its start, each time a block at a time: once by the load's
// reader, once to place what it took on the lines a person sees.
std::string reportsOn(const GameDirectory& directory, const PresentGameFile& present,
                      std::string_view fileName, TakeFields take, FileReports reports,
                      const CharacterSet& set) {
  const TakenFile taken = take(gameFileBlocks(directory, present));
  const FileLayout layout = layOut(taken, gameFileBlocks(directory, present));
  return reports(fileName, taken, layout, set);
}

}  // namespace

int checkGameFiles(const GameDirectory& directory, const CharacterSet& set, bool verbose,
                   CommandOutput& output) {
  std::string reports;
  try {
    failuresNameFile(directory.messageName(kSettingsFileName), [&] {
      const auto settings = presentGameFile(directory, kSettingsFileName);
      if (settings && settings->length > 0) {
        reports += reportsOn(directory, *settings, kSettingsFileName, takeSettingsFields,
                             settingsFileReports, set);
      } else if (verbose) {
        // What a first run leaves, and what the game reads as the defaults: nothing wrong.
        output.out += std::string(kSettingsFileName) + (settings ? ": empty" : ": missing") +
                      ": the game reads the defaults\n";
      }
    });
    failuresNameFile(directory.messageName(kLockoutFileName), [&] {
      if (const auto list = presentGameFile(directory, kLockoutFileName)) {
        reports += reportsOn(directory, *list, kLockoutFileName, takeLockoutFields,
                             lockoutFileReports, set);
      }
    });
  } catch (const RuntimeFailure& failure) {
    output.err += "kelpocfg: " + failure.file() + ": " + failure.toldText() + "\n";
    return kExitFailure;
  }
  output.out += reports;
  return reports.empty() ? kExitSuccess : kExitCheckReported;
}

}  // namespace kelpo
