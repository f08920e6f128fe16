// --check against the load on any bytes: for each game file, the check names the failure
// the load ends in, that one and only once, or no failure when the load reads the file;
// every setting a report names is named with the value the load gives it; the reports
// come in line order, on lines the file has; and the check changes nothing.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "commands/internal/file_check.h"
#include "commands/setting_names.h"
#include "commands/internal/shown_values.h"
#include "console/failure.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/scratch_directory.h"
#include "storage/dos_names.h"
#include "storage/game_directory.h"
#include "storage/lockout_list.h"
#include "storage/settings.h"

namespace kelpo::fuzzing {
namespace {

// The failure text the load of one file ends in; empty when it reads the file.
template <typename Read>
std::string loadFailure(Read read) {
  try {
    read();
  } catch (const RuntimeFailure& failure) {
    require(fileCanCause(failure.number()), "a load failed as no file can make it");
    return std::string(failure.text());
  }
  return {};
}

std::vector<std::string> reportsOn(std::string_view output, std::string_view file) {
  std::vector<std::string> lines;
  const std::string prefix = std::string(file) + ": ";
  for (std::size_t start = 0; start < output.size();) {
    const std::size_t end = output.find('\n', start);
    require(end != std::string_view::npos, "a report without its line end");
    const std::string_view line = output.substr(start, end - start);
    if (line.starts_with(prefix)) lines.emplace_back(line.substr(prefix.size()));
    start = end + 1;
  }
  return lines;
}

// "line N: ..." or "lines N to M: ...": N.
int firstLineOf(const std::string& report) {
  const std::size_t digits = report.find_first_of("0123456789");
  require(report.starts_with("line") && digits != std::string::npos, "a report without its line",
          [&] { return report; });
  return std::stoi(report.substr(digits));
}

void requireVerdict(const std::vector<std::string>& reports, const std::string& failure,
                    std::string_view bytes) {
  int failures = 0;
  int lastLine = 0;
  const int lines = 1 + static_cast<int>(std::count(bytes.begin(), bytes.end(), '\n'));
  for (const std::string& report : reports) {
    const int line = firstLineOf(report);
    require(line >= lastLine && line <= lines, "a report out of line order or past the file",
            [&] { return report + " in \"" + escaped(bytes) + "\""; });
    lastLine = line;
    const std::string_view finding = std::string_view(report).substr(report.find(": ") + 2);
    const std::string_view fails = "the load fails with \"";
    if (!finding.starts_with(fails) &&
        !finding.starts_with("the file ends here, and " + std::string(fails))) {
      continue;
    }
    ++failures;
    require(
        !failure.empty() && finding.find(std::string(fails) + failure + "\"") != std::string::npos,
        "the check names a failure the load does not end in",
        [&] { return report + " for \"" + failure + "\" in \"" + escaped(bytes) + "\""; });
  }
  require(failures == (failure.empty() ? 0 : 1), "the check does not name the load's failure once",
          [&] { return "\"" + failure + "\" in \"" + escaped(bytes) + "\""; });
}

// A report that starts by naming a setting, "the game reads NAME=VALUE" or "the game
// reads N fields, NAME=VALUE", names it with the value the load gave it (a highest number
// it cannot use: "NAME=READ as NAME=VALUE").
void requireLoadedValues(const std::vector<std::string>& reports, const Settings& loaded,
                         const CharacterSet& set) {
  for (const std::string& report : reports) {
    std::string_view finding = std::string_view(report).substr(report.find(": ") + 2);
    if (!finding.starts_with("the game reads ")) continue;
    finding.remove_prefix(std::string_view("the game reads ").size());
    if (const std::size_t fields = finding.find(" fields, ");
        fields != std::string_view::npos && fields <= 2) {
      finding.remove_prefix(fields + std::string_view(" fields, ").size());
    }
    for (const SettingName& entry : settingNames()) {
      const std::string named = std::string(entry.name) + "=";
      if (!finding.starts_with(named)) continue;
      const std::string shown = named + shownValue(loaded, entry.setting, set);
      // A highest number the game cannot use is named as read, then as the game takes it.
      const std::size_t as = finding.find(" as ");
      const bool fallsBack =
          as != std::string_view::npos &&
          finding.substr(named.size(), as - named.size()).find_first_not_of("-0123456789") ==
              std::string_view::npos &&
          finding.substr(as + 4).starts_with(shown);
      require(finding.starts_with(shown) || fallsBack,
              "a report names a value the load does not give",
              [&] { return report + " where the load gives " + shown; });
    }
  }
}

}  // namespace
}  // namespace kelpo::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kelpo;
  using namespace kelpo::fuzzing;
  FuzzInput input(data, size);
  const std::uint8_t flags = input.takeByte();
  const std::string_view list = input.takeRun(4096);
  const std::string_view settings = input.takeRest();
  const ScratchDirectory& scratch = ScratchDirectory::instance();
  scratch.clear();
  const std::string settingsName(kSettingsFileName), listName(kLockoutFileName);
  if ((flags & 1) != 0) scratch.write(settingsName, settings);
  if ((flags & 2) != 0) scratch.write(listName, list);
  const std::set<std::string> before = scratch.names();
  const GameDirectory directory(scratch.path());
  const CharacterSet& set = (flags & 4) != 0 ? CharacterSet::utf8() : CharacterSet::asciiPictures();

  std::optional<Settings> loaded;
  const std::string settingsFailure =
      loadFailure([&] { loaded = readSettingsIfPresent(directory); });
  const std::string listFailure =
      loadFailure([&] { std::ignore = readLockoutListIfPresent(directory); });

  CommandOutput output;
  const int status = checkGameFiles(directory, set, (flags & 8) != 0, output);
  require(output.err.empty(), "the check failed on its own", [&] { return output.err; });
  require(scratch.names() == before, "the check changed the directory");
  if ((flags & 1) != 0)
    require(scratch.read(settingsName) == settings, "the check changed KELPO.CFG");
  if ((flags & 2) != 0) require(scratch.read(listName) == list, "the check changed SECURITY.NOT");

  const auto settingsReports = reportsOn(output.out, kSettingsFileName);
  const auto listReports = reportsOn(output.out, kLockoutFileName);
  std::size_t findings = listReports.size();
  if ((flags & 2) != 0) requireVerdict(listReports, listFailure, list);
  if ((flags & 1) == 0 || settings.empty()) {
    // The defaults are nothing to report, and only the verbose run tells of them.
    require(settingsReports.size() == ((flags & 8) != 0 ? 1u : 0u),
            "a file the game reads as the defaults was reported");
  } else {
    findings += settingsReports.size();
    requireVerdict(settingsReports, settingsFailure, settings);
    if (loaded) requireLoadedValues(settingsReports, *loaded, set);
  }
  require(status == (findings > 0 ? 1 : 0), "the status does not tell whether there were reports");
  return 0;
}
