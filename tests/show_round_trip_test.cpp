// --show prints each value as it would be typed at its editor; fed back to --set, line
// by line, it gives the same bytes. Random files of values an editor could give, with
// quoted texts, code page 437 glyphs and values only the $'...' form can give.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "console/value_forms.h"
#include "rules/lockout_rules.h"
#include "rules/setting_rules.h"
#include "storage/lockout_list.h"
#include "storage/settings.h"
#include "support/command_run.h"
#include "support/storage_fixtures.h"

namespace kelpo {
namespace {

using testing_support::CommandRun;
using testing_support::runCommandLine;
using testing_support::TempDirectory;

class RandomValues {
 public:
  explicit RandomValues(unsigned seed) : random_(seed) {}

  int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

  // Mostly plain letters and blanks, with the bytes that need care mixed in: commas,
  // double quotes, backslashes, single quotes, dollar signs and code page 437 glyphs.
  std::string typedText(int longest) {
    static const std::string kPlain = "abcXYZ019 .:\\";
    static const std::string kTricky = ",\"'$";
    std::string text;
    const int length = below(longest + 1);
    for (int i = 0; i < length; ++i) {
      const int kind = below(10);
      if (kind < 6) {
        text += kPlain[below(static_cast<int>(kPlain.size()))];
      } else if (kind < 8) {
        text += kTricky[below(static_cast<int>(kTricky.size()))];
      } else {
        text += static_cast<char>(0x7F + below(0x81));  // 0x7F..0xFF
      }
    }
    return text;
  }

  // A line typed at the setting's editor, often in double quotes.
  std::string typedLine() {
    std::string text = typedText(30);
    if (below(3) == 0) {
      std::erase(text, '"');
      return "\"" + std::string(below(3), ' ') + text + std::string(below(3), ' ') + "\"";
    }
    return text;
  }

  // Bytes that no typed line gives: a control character or a leading double quote.
  std::string exactText() {
    static const std::string kControls = "\t\r\n\x01\x1b";
    std::string text = typedText(10);
    text.insert(below(static_cast<int>(text.size()) + 1), 1,
                kControls[below(static_cast<int>(kControls.size()))]);
    if (below(4) == 0) text.insert(0, "\"");
    return text;
  }

 private:
  std::mt19937 random_;
};

// A record whose values an editor could give, or (now and then, for texts) the exact
// form could.
Settings randomSettings(RandomValues& random) {
  Settings settings;
  for (const Setting setting :
       {Setting::kSysopName, Setting::kBbsName, Setting::kTurnsPerUser, Setting::kMinutesAwarded,
        Setting::kFastLogonBypass, Setting::kAfterGameProgram, Setting::kHighestNumber}) {
    if (isTextSetting(setting) && setting != Setting::kFastLogonBypass && random.below(5) == 0) {
      std::string exact = random.exactText();
      if (fileCanHold(exact)) textOf(settings, setting) = exact;
      continue;
    }
    // Refused lines (an unquoted comma, letters for a number) leave the default.
    std::string line = isTextSetting(setting) ? random.typedLine()
                                              : std::to_string(random.below(70000) - 35000);
    std::ignore = takeTypedAnswer(settings, setting, line);
  }
  settings.reservedNumber = random.below(1 << 30);
  return settings;
}

LockoutList randomList(RandomValues& random) {
  LockoutList list;
  const int names = random.below(kLockoutSlots + 1);
  for (int i = 0; i < names; ++i) {
    const TypedLevel typed = typedLevelName(random.typedLine());
    if (!typed.refusal && !typed.name.empty()) addLevel(list, typed.name);
  }
  return list;
}

// Each line of --show as one argument, the way `while read -r line` passes it.
std::vector<std::string> setsFrom(const std::string& shown) {
  std::vector<std::string> words;
  std::istringstream lines(shown);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("reserved=")) continue;
    words.push_back("--set");
    words.push_back(line);
  }
  return words;
}

void expectRoundTrips(const CharacterSet& set, unsigned seed) {
  RandomValues random(seed);
  for (int round = 0; round < 300; ++round) {
    Settings settings = randomSettings(random);
    const LockoutList list = randomList(random);
    TempDirectory original;
    original.write("KELPO.CFG", settingsFileBytes(settings));
    if (filledLength(list) > 0) original.write("SECURITY.NOT", lockoutFileBytes(list));

    const CommandRun shown = runCommandLine(original.path(), {"--show"}, set);
    ASSERT_EQ(shown.status, 0) << shown.err;
    TempDirectory copy;
    const CommandRun set_ = runCommandLine(copy.path(), setsFrom(shown.out), set);
    ASSERT_EQ(set_.status, 0) << shown.out << set_.err;

    settings.reservedNumber = 0;  // shown, never set
    ASSERT_EQ(copy.read("KELPO.CFG"), settingsFileBytes(settings)) << shown.out;
    ASSERT_EQ(copy.exists("SECURITY.NOT") ? copy.read("SECURITY.NOT") : "", lockoutFileBytes(list))
        << shown.out;
  }
}

TEST(ShowRoundTripTest, ShowFedToSetGivesTheSameBytesInUtf8) {
  expectRoundTrips(CharacterSet::utf8(), 17);
}

// A set without most of the page's glyphs: those go as \xHH inside $'...'.
TEST(ShowRoundTripTest, ShowFedToSetGivesTheSameBytesInLatin1) {
  const auto latin1 = CharacterSet::named("ISO-8859-1");
  ASSERT_TRUE(latin1);
  expectRoundTrips(*latin1, 18);
}

// Whatever the bytes, their $'...' form reads back as exactly them.
TEST(ShowRoundTripTest, AnyBytesComeBackFromTheShellForm) {
  const auto latin1 = CharacterSet::named("ISO-8859-1");
  ASSERT_TRUE(latin1);
  std::mt19937 random(19);
  for (const CharacterSet& set : {CharacterSet::utf8(), *latin1}) {
    for (int round = 0; round < 2000; ++round) {
      std::string bytes(std::uniform_int_distribution<int>(0, 12)(random), '\0');
      for (char& byte : bytes) byte = static_cast<char>(random() & 0xFF);
      const std::string quoted = shellQuoted(bytes, set);
      const GivenValue read = readGivenValue(quoted, set);
      ASSERT_EQ(read.fault, GivenValue::Fault::kNone) << quoted;
      ASSERT_TRUE(read.exact) << quoted;
      ASSERT_EQ(read.bytes, bytes) << quoted;
    }
  }
}

TEST(ShowRoundTripTest, ValuesAreShownAsTypedAtTheirEditor) {
  TempDirectory game;
  game.write("KELPO.CFG",
             "\"Toller, Brin\"\r\n\"  Tide Pool\"\r\n0\r\n30\r\n-1\r\nyes\r\nnone\r\n"
             "1000\r\n");
  game.write("SECURITY.NOT", "newuser\r\n\"\tTWIT\"\r\n");
  const CommandRun shown = runCommandLine(game.path(), {"--show"});
  EXPECT_EQ(shown.out,
            "sysop-name=\"Toller, Brin\"\n"
            "bbs-name=\"  Tide Pool\"\n"
            "turns=0\n"
            "minutes=30\n"
            "reserved=-1\n"
            "fast-logon-bypass=$'yes'\n"
            "after-game-program=$'none'\n"
            "highest-number=1000\n"
            "lockout-list=newuser,$'\\tTWIT'\n");
  // --get prints the value alone, plainly.
  EXPECT_EQ(runCommandLine(game.path(), {"--get=sysop-name"}).out, "Toller, Brin\n");
  EXPECT_EQ(runCommandLine(game.path(), {"--get", "turns"}).out, "0\n");
}

// Without the reserved line, which --set-from leaves alone.
std::string withoutReserved(const std::string& shown) {
  std::string kept;
  std::istringstream lines(shown);
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with("reserved=")) kept += line + "\n";
  }
  return kept;
}

// --set-from restores what --show printed exactly, numbers no editor gives included,
// and --show then prints the same lines.
TEST(ShowRoundTripTest, ShowFedToSetFromGivesTheSameShow) {
  RandomValues random(20);
  TempDirectory inputs;
  for (int round = 0; round < 200; ++round) {
    Settings settings = randomSettings(random);
    settings.turnsPerUser = static_cast<std::int16_t>(random.below(65536) - 32768);
    settings.minutesAwarded = static_cast<std::int16_t>(random.below(3) - 1);
    const LockoutList list = randomList(random);
    TempDirectory original;
    original.write("KELPO.CFG", settingsFileBytes(settings));
    if (filledLength(list) > 0) original.write("SECURITY.NOT", lockoutFileBytes(list));

    const CommandRun shown = runCommandLine(original.path(), {"--show"});
    ASSERT_EQ(shown.status, 0) << shown.err;
    inputs.write("state", "# node 1\n\n" + shown.out);
    TempDirectory copy;
    const std::string from = "--set-from=" + (inputs.path() / "state").string();
    const CommandRun restored = runCommandLine(copy.path(), {from});
    ASSERT_EQ(restored.status, 0) << shown.out << restored.err;
    EXPECT_EQ(withoutReserved(runCommandLine(copy.path(), {"--show"}).out),
              withoutReserved(shown.out));
    settings.reservedNumber = 0;
    ASSERT_EQ(copy.read("KELPO.CFG"), settingsFileBytes(settings)) << shown.out;
  }
}

// One line it cannot take refuses the whole input, naming the line, and writes nothing.
TEST(ShowRoundTripTest, SetFromTakesAllLinesOrNone) {
  TempDirectory game;
  game.write("KELPO.CFG", settingsFileBytes(Settings{}));
  game.write("SECURITY.NOT", "TWIT\r\n");
  TempDirectory inputs;
  const std::string from = "--set-from=" + (inputs.path() / "state").string();
  const struct {
    std::string input;
    std::string err;
  } cases[] = {
      {"turns=5\nturns=5.0\n", "line 2: turns: '5.0' is not a whole number in decimal"},
      {"turns=5\n\nminutes=40000\n", "line 3: minutes: '40000' is outside its field's range"},
      {"turns=5\ncolour=red\n", "line 2: 'colour': unknown setting"},
      {"lockout-list=A,B,C,D,E,F\n", "line 1: lockout-list: 'A,B,C,D,E,F' names 6"},
      {"turns 5\n", "line 1: 'turns 5' is not NAME=VALUE"},
      {"# nothing here\nreserved=7\n", "holds no NAME=VALUE line to set"},
      {"", "holds no NAME=VALUE line to set"},
  };
  const auto before = game.snapshot();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    inputs.write("state", c.input);
    const CommandRun refused = runCommandLine(game.path(), {"-v", from});
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find(c.err), std::string::npos) << refused.err;
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(game.snapshot(), before);
  }
}

// A text typed at the screen that itself looks like the $'...' form is typed as it is,
// but --show cannot print it so: --set would read it as that form.
TEST(ShowRoundTripTest, ATextThatLooksLikeTheShellFormComesBackIntact) {
  for (const std::string typed : {"$'x'", "$'\\t'", "$'a' b'"}) {
    SCOPED_TRACE(typed);
    Settings settings;
    ASSERT_FALSE(takeTypedAnswer(settings, Setting::kSysopName, typed));
    ASSERT_EQ(settings.sysopName, typed);
    LockoutList list;
    const TypedLevel level = typedLevelName(typed);
    ASSERT_FALSE(level.refusal);
    addLevel(list, level.name);
    TempDirectory original;
    original.write("KELPO.CFG", settingsFileBytes(settings));
    original.write("SECURITY.NOT", lockoutFileBytes(list));

    const CommandRun shown = runCommandLine(original.path(), {"--show"});
    TempDirectory copy;
    ASSERT_EQ(runCommandLine(copy.path(), setsFrom(shown.out)).status, 0) << shown.out;
    EXPECT_EQ(copy.read("KELPO.CFG"), settingsFileBytes(settings)) << shown.out;
    EXPECT_EQ(copy.read("SECURITY.NOT"), lockoutFileBytes(list)) << shown.out;
  }
}

TEST(ShowRoundTripTest, ReadingCreatesNothingAndAMissingFileShowsTheDefaults) {
  TempDirectory game;
  const CommandRun shown = runCommandLine(game.path(), {"--show"});
  EXPECT_EQ(shown.status, 0);
  EXPECT_EQ(shown.out.substr(0, shown.out.find('\n')), "sysop-name=Tamsel");
  EXPECT_EQ(runCommandLine(game.path(), {"--get=highest-number"}).out, "100\n");
  const CommandRun unknown = runCommandLine(game.path(), {"--get=colour"});
  EXPECT_EQ(unknown.status, 2);
  EXPECT_TRUE(std::filesystem::is_empty(game.path()));
}

}  // namespace
}  // namespace kelpo
