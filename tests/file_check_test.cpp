// --check against the traps of the load rules: every place where the game reads a file
// differently from what a person sees in it is named by its line, and nothing else is.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/command_run.h"
#include "support/storage_fixtures.h"

namespace kelpo {
namespace {

using testing_support::CommandRun;
using testing_support::runCommandLine;
using testing_support::TempDirectory;

// An entry may hold line ends of its own: "NO\nNE" becomes one LF line and one CR LF line, which
// moves every later line number up by one.
std::string crlf(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

// In the order the game reads them: sysop-name, bbs-name, turns, minutes, reserved,
// fast-logon-bypass, after-game-program, highest-number. These values must give no report, or
// every case built on them would gain one. The reserved line accepts 65535, while 40000 as minutes
// is an Overflow.
const std::vector<std::string> kGood = {"Brin Toller", "Tide", "5",    "60",
                                        "65535",       "N",    "NONE", "250"};

std::vector<std::string> goodWith(std::size_t index, std::string line) {
  std::vector<std::string> lines = kGood;
  lines[index] = std::move(line);
  return lines;
}

// The reports are in the order the check prints them, those for KELPO.CFG before those for
// SECURITY.NOT. An empty list of reports means the check must stay silent and end with status 0.
struct Trap {
  std::string name;
  std::string settings;  // KELPO.CFG
  std::string list;      // SECURITY.NOT; empty: none
  // Each report's beginning, "FILE: line N: " and enough of what follows to tell it.
  std::vector<std::string> reports;
};

std::vector<Trap> traps() {
  // The same good values, with only the line ends changed. The game then takes all eight lines as
  // one text for sysop-name, which is why the load is expected to fail at bbs-name, the second
  // field.
  std::string lfOnly;
  for (const std::string& line : kGood) lfOnly += line + "\n";
  return {
      {"clean", crlf(kGood), "NEWUSER\r\nGUEST\r\n", {}},
      {"quoted comma reads back", crlf(goodWith(0, "\"Toller, Brin\"")), "", {}},
      {"unquoted comma",
       crlf(goodWith(0, "Toller, Brin")),
       "",
       {"KELPO.CFG: line 1: the game reads 2 fields, sysop-name=Toller and bbs-name=Brin: a comma",
        "KELPO.CFG: line 1: the game reads bbs-name=Brin, meant for line 2",
        "KELPO.CFG: line 2: the game reads turns=0, meant for line 3",
        "KELPO.CFG: line 3: the game reads minutes=5, meant for line 4",
        "KELPO.CFG: line 4: the game reads reserved=60, meant for line 5",
        "KELPO.CFG: line 5: the game reads fast-logon-bypass=$'65535', meant for line 6",
        "KELPO.CFG: line 6: the game reads after-game-program=N, meant for line 7",
        "KELPO.CFG: line 7: the game reads highest-number=100, meant for line 8",
        "KELPO.CFG: line 8: ignored, with every line after it"}},
      {"number, blank, text",
       crlf({"Brin", "Pool", "7 turns", "60", "0", "N", "NONE"}),
       "",
       {"KELPO.CFG: line 3: the game reads 2 fields, turns=7 and minutes=0: a blank ends a number",
        "KELPO.CFG: line 3: the game reads minutes=0, meant for line 4",
        "KELPO.CFG: line 4: the game reads reserved=60, meant for line 5",
        "KELPO.CFG: line 5: the game reads fast-logon-bypass=$'0', meant for line 6",
        "KELPO.CFG: line 6: the game reads after-game-program=N, meant for line 7",
        "KELPO.CFG: line 7: the game reads highest-number=100, meant for line 8"}},
      {"LF line ends",
       lfOnly,
       "",
       {"KELPO.CFG: lines 1 to 8: end in LF alone, not CR LF",
        "KELPO.CFG: line 8: the file ends here, and the load fails with \"Input past end of "
        "file\" reading bbs-name"}},
      {"one line ended by LF alone among CR LF lines",
       crlf(goodWith(6, "NO\nNE")),
       "",
       {"KELPO.CFG: line 7: ends in LF alone, not CR LF",
        "KELPO.CFG: line 9: the game reads highest-number=250, meant for line 8"}},
      {"LF bytes after the eighth line are only ignored",
       crlf(kGood) + std::string(5000, '\n'),
       "",
       {"KELPO.CFG: line 9: ignored, with every line after it"}},
      {"seven lines",
       crlf({"Brin", "Pool", "5", "60", "0", "N", "NONE"}),
       "",
       {"KELPO.CFG: line 8: no eighth line: the game reads highest-number=100"}},
      {"lines after the eighth",
       crlf(kGood) + "remark\r\n",
       "",
       {"KELPO.CFG: line 9: ignored, with every line after it"}},
      {"highest number 0",
       crlf(goodWith(7, "0")),
       "",
       {"KELPO.CFG: line 8: the game reads highest-number=0 as highest-number=100"}},
      {"highest number above 1000",
       crlf(goodWith(7, "5000")),
       "",
       {"KELPO.CFG: line 8: the game reads highest-number=5000 as highest-number=100"}},
      {"highest number below 0",
       crlf(goodWith(7, "-5")),
       "",
       {"KELPO.CFG: line 8: the game reads highest-number=-5, which no editor gives"}},
      {"text in a number line",
       crlf(goodWith(2, "12AB")),
       "",
       {"KELPO.CFG: line 3: the game reads turns=12 from '12AB': the number ends"}},
      {"no number at all",
       crlf(goodWith(3, "sixty")),
       "",
       {"KELPO.CFG: line 4: the game reads minutes=0 from 'sixty': text that is no number",
        "KELPO.CFG: line 4: the game reads minutes=0, which no editor gives"}},
      {"fraction",
       crlf(goodWith(2, "2.5")),
       "",
       {"KELPO.CFG: line 3: the game reads turns=2 from '2.5': the fraction is rounded"}},
      {"empty name",
       crlf(goodWith(0, "")),
       "",
       {"KELPO.CFG: line 1: the game reads sysop-name=$'', which no editor gives: an empty text"}},
      {"turns 0",
       crlf(goodWith(2, "0")),
       "",
       {"KELPO.CFG: line 3: the game reads turns=0, which no editor gives"}},
      {"fast logon neither Y nor N",
       crlf(goodWith(5, "y")),
       "",
       {"KELPO.CFG: line 6: the game reads fast-logon-bypass=$'y', which no editor gives"}},
      {"a tab in a name",
       crlf(goodWith(1, "Tide\tPool")),
       "",
       {"KELPO.CFG: line 2: the game reads bbs-name=$'Tide\\tPool', which no editor gives: a "
        "control"}},
      {"Ctrl-Z",
       crlf({"Brin", "Pool", "5", "60", "0", "N", "NONE"}) + "\x1A" + "250\r\n",
       "",
       {"KELPO.CFG: line 8: a Ctrl-Z: the game reads the file as ending there",
        "KELPO.CFG: line 8: no eighth line: the game reads highest-number=100"}},
      {"NUL",
       crlf(goodWith(0, std::string("Br\0in", 5))),
       "",
       {"KELPO.CFG: line 1: holds a NUL byte, which the game drops from a text"}},
      {"NULs over several lines of one text",
       crlf(goodWith(6, std::string("\0\n\0\nNONE", 8))),
       "",
       {"KELPO.CFG: lines 7 to 8: end in LF alone",
        "KELPO.CFG: lines 7 to 8: hold NUL bytes, which the game drops from a text",
        "KELPO.CFG: line 10: the game reads highest-number=250, meant for line 8"}},
      // Inside double quotes the game keeps the NUL, so it is told as part of the value.
      {"NUL in double quotes",
       crlf(goodWith(0, std::string("\"\0X\"", 4))),
       "",
       {"KELPO.CFG: line 1: the game reads sysop-name=$'\\x00X', which no editor gives: a "
        "control"}},
      {"Overflow",
       crlf(goodWith(3, "40000")),
       "",
       {"KELPO.CFG: line 4: the load fails with \"Overflow\" reading minutes"}},
      {"Type mismatch",
       crlf(goodWith(2, "2.5%")),
       "",
       {"KELPO.CFG: line 3: the load fails with \"Type mismatch\" reading turns"}},
      {"lock-out traps",
       crlf(kGood),
       "newuser\r\n\r\nA,B\r\nC\r\nD\r\nE\r\n",
       {"SECURITY.NOT: line 1: the game reads lockout=newuser in lower case",
        "SECURITY.NOT: line 2: blank:",
        "SECURITY.NOT: line 3: the game reads 2 fields, lockout=A and lockout=B: a comma",
        "SECURITY.NOT: line 3: the game reads lockout=B, meant for line 4",
        "SECURITY.NOT: line 4: the game reads lockout=C, meant for line 5",
        "SECURITY.NOT: line 5: ignored, with every line after it"}},
      {"more than five names",
       crlf(kGood),
       "A\r\nB\r\nC\r\nD\r\nE\r\nF\r\n",
       {"SECURITY.NOT: line 6: ignored, with every line after it"}},
  };
}

TEST(FileCheckTest, EachTrapIsNamedByItsLineAndNothingElseIs) {
  for (const Trap& trap : traps()) {
    SCOPED_TRACE(trap.name);
    // A new directory for each trap, so that no SECURITY.NOT from an earlier one is read where
    // this one has none.
    TempDirectory game;
    game.write("KELPO.CFG", trap.settings);
    if (!trap.list.empty()) game.write("SECURITY.NOT", trap.list);
    // Taken after the files are written and compared at the end: the check may only read, and must
    // not create a missing SECURITY.NOT either.
    const auto before = game.snapshot();
    const CommandRun check = runCommandLine(game.path(), {"--check"});
    EXPECT_EQ(check.status, trap.reports.empty() ? 0 : 1);
    // A load that would fail, as with Overflow or Type mismatch, is a finding on standard output,
    // not an error of the check itself.
    EXPECT_EQ(check.err, "");
    const std::vector<std::string> lines = testing_support::linesOf(check.out);
    // The count catches a report too many, which comparing beginnings could not, and keeps the
    // loop from indexing past the expected reports.
    ASSERT_EQ(lines.size(), trap.reports.size()) << check.out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      // Only the beginning is compared, so the explanation at the end of a report may be reworded
      // freely. A line shorter than expected still fails, since substr then returns the whole of
      // it.
      EXPECT_EQ(lines[i].substr(0, trap.reports[i].size()), trap.reports[i]) << check.out;
    }
    EXPECT_EQ(game.snapshot(), before);
  }
}

// Any bytes at all: the check ends with its reports (status 1) or none (status 0), and
// never with a failure of its own.
TEST(FileCheckTest, AnyBytesGetReportsOrNone) {
  // Pieces the load rules treat specially, rather than random bytes, which would seldom form a
  // quoted text, a number with a suffix or a CR LF pair. The NUL needs the count constructor, as
  // "\0" would give an empty string.
  static const std::vector<std::string> kPieces = {
      "\r\n", "\n", "\r", ",", "\"", " ", "\t", "\x1A", std::string(1, '\0'), "7", "-3",
      "2.5",  "&HFF", "1E3", "%", "x", "Y", "NONE", "\xdb", "40000"};
  // The fixed seed makes every run try the same files, so a failing round can be repeated.
  std::mt19937 random(23);
  TempDirectory game;
  for (int round = 0; round < 1500; ++round) {
    std::string bytes;
    // At least one piece, so the files are never empty; the test below covers the empty file.
    const int pieces = std::uniform_int_distribution<int>(1, 40)(random);
    for (int i = 0; i < pieces; ++i) bytes += kPieces[random() % kPieces.size()];
    game.write("KELPO.CFG", bytes);
    // The same bytes go through both sets of rules: the settings with their mixed texts and
    // numbers, and the list of names.
    game.write("SECURITY.NOT", bytes);
    const CommandRun check = runCommandLine(game.path(), {"--check"});
    ASSERT_EQ(check.err, "");
    // Ties the status to the output in both directions: status 1 without a report fails, and so
    // does a report with status 0. A crash fails here too, as it gives neither status.
    ASSERT_EQ(check.status, check.out.empty() ? 0 : 1) << check.out;
  }
}

// What a first run leaves is the defaults to the game, and nothing to report.
TEST(FileCheckTest, AMissingOrEmptyFileIsNoFindingAndIsNotCreated) {
  TempDirectory missing;
  const CommandRun check = runCommandLine(missing.path(), {"--check"});
  EXPECT_EQ(check.status, 0);
  EXPECT_EQ(check.out, "");
  // Only the verbose run speaks of the missing file, and its status stays 0, so the line is a
  // remark and not a finding. The missing SECURITY.NOT is not mentioned at all.
  const CommandRun told = runCommandLine(missing.path(), {"--check", "-v"});
  EXPECT_EQ(told.status, 0);
  EXPECT_EQ(told.out, "KELPO.CFG: missing: the game reads the defaults\n");
  // Checked after both runs, so neither the silent nor the verbose one may leave a file behind.
  EXPECT_TRUE(std::filesystem::is_empty(missing.path()));

  TempDirectory empty;
  // A file of no bytes counts as the defaults, unlike one that ends too early, such as the LF case
  // above, whose load fails.
  empty.write("KELPO.CFG", "");
  const auto before = empty.snapshot();
  EXPECT_EQ(runCommandLine(empty.path(), {"--check"}).out, "");
  // Uses the long spelling where the missing file used -v, so both forms of the option are tried.
  const CommandRun emptyTold = runCommandLine(empty.path(), {"--check", "--verbose"});
  EXPECT_EQ(emptyTold.status, 0);
  EXPECT_EQ(emptyTold.out, "KELPO.CFG: empty: the game reads the defaults\n");
  // The empty file must stay empty: the check does not write the defaults into it.
  EXPECT_EQ(empty.snapshot(), before);
}

}  // namespace
}  // namespace kelpo
