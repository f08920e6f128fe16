/*
 * Checks how KELPO.CFG turns into a Settings and back: eight CR LF lines, read and written in a
 * fixed order. A table of raw file contents covers loading, including bad numbers and files that
 * end early. The saving tests compare exact bytes and then load them again. Each test works in a
 * TempDirectory, so the file on disk is all that links a save to a later load.
 */
#include "storage/settings.h"

#include <gtest/gtest.h>

#include <optional>

#include "console/failure.h"
#include "storage/game_directory.h"
#include "support/storage_fixtures.h"

namespace kelpo {
namespace {

using testing_support::OneRun;
using testing_support::TempDirectory;

// The bytes a default Settings saves as. The load table also uses them the other way, expecting a
// default Settings back.
constexpr std::string_view kDefaultFile =
    "Tamsel\r\nQuorvane\r\n3\r\n30\r\n0\r\nY\r\nNONE\r\n100\r\n";

// Parameters follow the order of the file's lines. turns and minutes share a type, so swapping
// them at a call still compiles.
Settings settingsOf(std::string sysop, std::string bbs, std::int16_t turns, std::int16_t minutes,
                    std::int32_t reserved, std::string fast, std::string after,
                    std::int16_t highest) {
  return {std::move(sysop), std::move(bbs),   turns,  minutes, reserved,
          std::move(fast),  std::move(after), highest};
}

TEST(SettingsFileTest, MissingFileIsCreatedEmptyAndGivesTheDefaults) {
  TempDirectory directory;
  // Each value differs from its default, so a field the load leaves untouched makes the comparison
  // with Settings{} fail.
  Settings settings = settingsOf("x", "y", 1, 2, 3, "N", "z", 4);
  loadSettings(settings, OneRun(directory.path()));
  EXPECT_EQ(settings, Settings{});
  EXPECT_EQ(directory.names(), std::set<std::string>{"KELPO.CFG"});
  // The load creates the file but writes no defaults into it; the eight lines appear only with the
  // save below.
  EXPECT_EQ(directory.read("KELPO.CFG"), "");

  saveSettings(settings, OneRun(directory.path()));
  EXPECT_EQ(directory.read("KELPO.CFG"), kDefaultFile);
  EXPECT_EQ(directory.names(), std::set<std::string>{"KELPO.CFG"});
}

// A file's bytes and what they load as: the settings, or the failure number.
struct LoadCase {
  std::string_view name;
  std::string bytes;
  // No value means the load must throw.
  std::optional<Settings> settings;
  // Compared only when the load throws. Cases that expect settings leave it 0, so an unexpected
  // failure with a nonzero number shows up as a mismatch.
  int failure = 0;
};

TEST(SettingsFileTest, LoadsTheFieldsAndTheHighestNumberRules) {
  const Settings defaults;
  auto withHighest = [&](std::int16_t highest) {
    Settings s = defaults;
    s.highestNumber = highest;
    return s;
  };
  // Stops before the highest number so that each case can add its own eighth line: 1000 is kept,
  // while 0 and 1001 both become 100.
  const std::string sevenLines = "Tamsel\r\nQuorvane\r\n3\r\n30\r\n0\r\nY\r\nNONE\r\n";
  // In the shifting cases a stray word takes the next field. With "7 word", turns is 7, "word"
  // gives minutes 0, 30 lands in the reserved number, "0" and "Y" fill the two texts, and NONE,
  // read as the highest number, ends as 100. The 500 is not used.
  const LoadCase cases[] = {
      {"eight lines", std::string(kDefaultFile), defaults},
      {"seven lines", sevenLines, withHighest(100)},
      {"highest 0", sevenLines + "0\r\n", withHighest(100)},
      {"highest 1000", sevenLines + "1000\r\n", withHighest(1000)},
      {"highest 1001", sevenLines + "1001\r\n", withHighest(100)},
      {"highest 32767", sevenLines + "32767\r\n", withHighest(100)},
      {"highest -5", sevenLines + "-5\r\n", withHighest(-5)},
      {"highest 32768", sevenLines + "32768\r\n", std::nullopt, kOverflow},
      {"highest 1.5%", sevenLines + "1.5%\r\n", std::nullopt, kTypeMismatch},
      {"Ctrl-Z after line 8", std::string(kDefaultFile) + "\x1A", defaults},
      {"Ctrl-Z after line 7",
       sevenLines + "\x1A"
                    "500\r\n",
       withHighest(100)},
      {"anything after line 8", std::string(kDefaultFile) + "junk\r\n\x01\x02", defaults},
      {"an empty line after line 7", sevenLines + "\r\n", withHighest(100)},
      {"blanks around texts, tab kept",
       "  Tamsel Ost  \r\nQuorvane\t\r\n 3 \r\n30\r\n0\r\nY\r\nNONE\r\n100\r\n",
       settingsOf("Tamsel Ost", "Quorvane\t", 3, 30, 0, "Y", "NONE", 100)},
      {"a word after the turns shifts the rest",
       "Tamsel\r\nQuorvane\r\n7 word\r\n30\r\n0\r\nY\r\nNONE\r\n500\r\n",
       settingsOf("Tamsel", "Quorvane", 7, 0, 30, "0", "Y", 100)},
      {"a comma in the sysop name shifts the rest",
       "Ost, Tamsel\r\nQuorvane\r\n3\r\n30\r\n0\r\nY\r\nNONE\r\n100\r\n",
       settingsOf("Ost", "Tamsel", 0, 3, 30, "0", "Y", 100)},
      {"quoted texts", "\"Ost, Tamsel\"\r\n\" Quorvane\"\r\n3\r\n30\r\n0\r\nY\r\nNONE\r\n100\r\n",
       settingsOf("Ost, Tamsel", " Quorvane", 3, 30, 0, "Y", "NONE", 100)},
      {"line 5 above 16 bits", "a\r\nb\r\n1\r\n2\r\n65535\r\nN\r\nC:\\X.WCX\r\n7\r\n",
       settingsOf("a", "b", 1, 2, 65535, "N", "C:\\X.WCX", 7)},
      {"line 5 beyond 32 bits", "a\r\nb\r\n1\r\n2\r\n4294967296\r\nN\r\nX\r\n7\r\n", std::nullopt,
       kOverflow},
      {"turns beyond 16 bits", "a\r\nb\r\n40000\r\n2\r\n0\r\nN\r\nX\r\n7\r\n", std::nullopt,
       kOverflow},
      {"six lines", "a\r\nb\r\n1\r\n2\r\n0\r\nN\r\n", std::nullopt, kInputPastEndOfFile},
      {"LF line ends", "Tamsel\nQuorvane\n3\n30\n0\nY\nNONE\n100\n", std::nullopt,
       kInputPastEndOfFile},
      {"only blanks", "   ", std::nullopt, kInputPastEndOfFile},
  };
  for (const LoadCase& c : cases) {
    TempDirectory directory;
    directory.write("KELPO.CFG", c.bytes);
    Settings settings;
    try {
      loadSettings(settings, OneRun(directory.path()));
      // Must come before the dereference below. When it fails it leaves the whole test, so later
      // cases do not run.
      ASSERT_TRUE(c.settings.has_value()) << c.name << ": loaded";
      EXPECT_EQ(settings, *c.settings) << c.name;
    } catch (const RuntimeFailure& failure) {
      EXPECT_EQ(failure.number(), c.failure) << c.name;
    }
    // Reached after a throw as well, so a failed load must also leave the bytes alone.
    EXPECT_EQ(directory.read("KELPO.CFG"), c.bytes) << c.name << ": a load changed the file";
  }
}

TEST(SettingsFileTest, SavedSettingsLoadBackTheSameWithExactBytes) {
  // The second case shows the quoting: a comma, a leading blank or a trailing blank brings quotes,
  // while an empty text is a bare line. Highest numbers here must be ones a load keeps; 1001 would
  // come back as 100 and break the round trip.
  const std::pair<Settings, std::string> cases[] = {
      {settingsOf("Tamsel Ost", "The Quorvane BBS", 5, -10, 65535, "N", "C:\\WC\\AFTER.WCX", 1000),
       "Tamsel Ost\r\nThe Quorvane BBS\r\n5\r\n-10\r\n65535\r\nN\r\nC:\\WC\\AFTER.WCX\r\n1000\r\n"},
      {settingsOf("Ost, Tamsel", " lead", 0, 32767, -2147483647 - 1, "", "trail ", -32768),
       "\"Ost, Tamsel\"\r\n\" lead\"\r\n0\r\n32767\r\n-2147483648\r\n\r\n\"trail \"\r\n-32768\r\n"},
  };
  for (const auto& [settings, bytes] : cases) {
    TempDirectory directory;
    saveSettings(settings, OneRun(directory.path()));
    EXPECT_EQ(directory.read("KELPO.CFG"), bytes);
    Settings loaded;
    loadSettings(loaded, OneRun(directory.path()));
    EXPECT_EQ(loaded, settings);
  }
}

TEST(SettingsFileTest, AFileThatLoadsIsWrittenBackByteForByte) {
  const std::string bytes = "a\r\nb\r\n1\r\n2\r\n65535\r\nN\r\nC:\\X.WCX\r\n7\r\n";
  TempDirectory directory;
  directory.write("KELPO.CFG", bytes);
  Settings settings;
  loadSettings(settings, OneRun(directory.path()));
  saveSettings(settings, OneRun(directory.path()));
  EXPECT_EQ(directory.read("KELPO.CFG"), bytes);
}

}  // namespace
}  // namespace kelpo
