// --set, the lock-out options and --dry-run: what they write, what they leave alone, and
// what they refuse with nothing written.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>

#include <cerrno>
#include <random>
#include <string>
#include <vector>

#include "commands/commands.h"
#include "console/character_set.h"
#include "storage/run_hold.h"
#include "storage/game_directory.h"
#include "support/command_run.h"
#include "support/storage_fixtures.h"

namespace kelpo {
namespace {

using testing_support::CommandRun;
using testing_support::runCommandLine;
using testing_support::TempDirectory;

const std::string kSaved =
    "Brin Toller\r\nThe Tide Pool\r\n5\r\n60\r\n65535\r\nN\r\nNONE\r\n250\r\n";

// A file's inode and modification time, which a save would change.
struct Stamp {
  ino_t inode = 0;
  timespec modified{};
  bool operator==(const Stamp& other) const {
    return inode == other.inode && modified.tv_sec == other.modified.tv_sec &&
           modified.tv_nsec == other.modified.tv_nsec;
  }
};

Stamp stampOf(const std::filesystem::path& path) {
  struct stat status {};
  EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
  return {status.st_ino, status.st_mtim};
}

// An old modification time, so that a rewrite within the same clock tick shows too.
void backdate(const std::filesystem::path& path) {
  const timeval old[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(::utimes(path.c_str(), old), 0);
}

class SetCommandTest : public ::testing::Test {
 protected:
  CommandRun run(std::vector<std::string> words) { return runCommandLine(game_.path(), words); }
  TempDirectory game_;
};

TEST_F(SetCommandTest, ValuesAreTakenInOrderAndAMissingFileIsCreatedAsAFirstSaveWould) {
  const CommandRun set = run({"--set", "turns=5", "--set", "turns=0", "--set", "minutes=60",
                              "--set", "sysop-name=\"Toller, Brin\""});
  EXPECT_EQ(set.status, 0) << set.err;
  EXPECT_EQ(set.out, "");
  EXPECT_EQ(set.err, "kelpocfg: turns: 0 is stored as 3, as its screen stores it\n");
  EXPECT_EQ(game_.read("KELPO.CFG"),
            "\"Toller, Brin\"\r\nQuorvane\r\n3\r\n60\r\n0\r\nY\r\nNONE\r\n100\r\n");
  EXPECT_FALSE(game_.exists("SECURITY.NOT"));
}

TEST_F(SetCommandTest, AValueWhollyInShellFormIsStoredAsItsBytes) {
  game_.write("KELPO.CFG", kSaved);
  const CommandRun set = run({"--set", "sysop-name=$'Brin\\tToller'", "--set",
                              "bbs-name=$'\\x01\\\\\\'\\xe9'", "--set", "after-game-program=$''"});
  EXPECT_EQ(set.status, 0) << set.err;
  EXPECT_EQ(game_.read("KELPO.CFG"),
            "Brin\tToller\r\n\x01\\'\xe9\r\n5\r\n60\r\n65535\r\nN\r\n\r\n250\r\n");
}

TEST_F(SetCommandTest, UnchangedRunsLeaveBothFilesAlone) {
  game_.write("KELPO.CFG", kSaved);
  game_.write("SECURITY.NOT", "NEWUSER\r\nGUEST\r\n");
  backdate(game_.path() / "KELPO.CFG");
  backdate(game_.path() / "SECURITY.NOT");
  const Stamp settings = stampOf(game_.path() / "KELPO.CFG");
  const Stamp list = stampOf(game_.path() / "SECURITY.NOT");
  for (const std::vector<std::string>& words : std::vector<std::vector<std::string>>{
           {"--set", "turns=5"},
           {"--set", "turns=5.2", "--set", "fast-logon-bypass=no"},
           {"--lockout-add=guest", "--lockout-remove=SYSOP"},
           {"--set", "minutes=60", "--lockout-add=NewUser"},
       }) {
    SCOPED_TRACE(words.front() + " " + words[1]);
    const CommandRun unchanged = run(words);
    EXPECT_EQ(unchanged.status, 0) << unchanged.err;
    EXPECT_EQ(stampOf(game_.path() / "KELPO.CFG"), settings);
    EXPECT_EQ(stampOf(game_.path() / "SECURITY.NOT"), list);
  }
  // And a change is written.
  EXPECT_EQ(run({"--set", "turns=6"}).status, 0);
  EXPECT_EQ(game_.read("KELPO.CFG"),
            "Brin Toller\r\nThe Tide Pool\r\n6\r\n60\r\n65535\r\nN\r\nNONE\r\n250\r\n");
}

TEST_F(SetCommandTest, TheLockoutOptionsFollowTheEditorsRules) {
  struct Case {
    std::string file;  // SECURITY.NOT before; empty: none
    std::vector<std::string> words;
    std::string after;  // empty: no file
  };
  const Case cases[] = {
      // Upper-cased into the first empty slot; a file is made for the first name.
      {"", {"--lockout-add=guest", "--lockout-add=NewUser"}, "GUEST\r\nNEWUSER\r\n"},
      // A name already listed, in any case, stays as it is; a change writes all upper case.
      {"guest\r\n", {"--lockout-add=GUEST", "--lockout-add=twit"}, "GUEST\r\nTWIT\r\n"},
      // Removing closes the gap, so no later name is dropped.
      {"A\r\nB\r\nC\r\nD\r\n", {"--lockout-remove=b"}, "A\r\nC\r\nD\r\n"},
      // The last name out leaves no file.
      {"GUEST\r\n", {"--lockout-remove=guest"}, ""},
      // Typed as at the name prompt: blanks around dropped, quotes keep a comma.
      {"", {"--lockout-add=  guest  ", "--lockout-add=\"a,b\""}, "GUEST\r\n\"A,B\"\r\n"},
      // Applied in order: the fifth name fits once one is gone.
      {"A\r\nB\r\nC\r\nD\r\nE\r\n",
       {"--lockout-remove=a", "--lockout-add=F"},
       "B\r\nC\r\nD\r\nE\r\nF\r\n"},
      // A lockout= line of --show given to --set adds its name, and touches no setting.
      {"A\r\n", {"--set", "lockout=guest"}, "A\r\nGUEST\r\n"},
      // Only the filled prefix counts; a name after a blank line comes back into it.
      {"A\r\n\r\nC\r\n", {"--lockout-add=B"}, "A\r\nB\r\nC\r\n"},
      // lockout-list=LIST makes the list exactly LIST, in its order, upper-cased, each
      // name in any form --show gives one.
      {"A\r\nB\r\n", {"--set", "lockout-list=b,a"}, "B\r\nA\r\n"},
      {"A\r\n", {"--set", "lockout-list=\"x,y\", guest,$'o,k',new,new"},
       "\"X,Y\"\r\nGUEST\r\n\"O,K\"\r\nNEW\r\nNEW\r\n"},
      {"A\r\nB\r\n", {"--set", "lockout-list="}, ""},
      {"A\r\nB\r\n", {"--set", "lockout-list=c", "--lockout-add=d"}, "C\r\nD\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file + " " + c.words.front());
    TempDirectory game;
    if (!c.file.empty()) game.write("SECURITY.NOT", c.file);
    const CommandRun changed = runCommandLine(game.path(), c.words);
    EXPECT_EQ(changed.status, 0) << changed.err;
    EXPECT_EQ(game.exists("SECURITY.NOT") ? game.read("SECURITY.NOT") : "", c.after);
    EXPECT_FALSE(game.exists("KELPO.CFG"));
  }
}

TEST_F(SetCommandTest, EachBadInputHasItsStatusAndWritesNothing) {
  game_.write("KELPO.CFG", kSaved);
  game_.write("SECURITY.NOT", "A\r\nB\r\nC\r\nD\r\nE\r\n");
  struct Case {
    std::vector<std::string> words;
    int status;
    std::string err;  // its first line
  };
  const Case cases[] = {
      {{"--set", "colour=blue"},
       2,
       "kelpocfg: 'colour': unknown setting; the settings are sysop-name, bbs-name, turns, "
       "minutes, fast-logon-bypass, after-game-program, highest-number, lockout-list, lockout"},
      {{"--set", "turns"}, 2, "kelpocfg: --set 'turns': needs NAME=VALUE"},
      {{"--set", "lockout-list=A,B,C,D,E,F"},
       2,
       "kelpocfg: lockout-list: 'A,B,C,D,E,F' names 6 security levels; the list holds 5"},
      {{"--set", "lockout-list=A,,B"}, 2, "kelpocfg: lockout-list: '' names no security level"},
      {{"--set", "turns=abc"}, 2, "kelpocfg: turns: 'abc' is not a number"},
      {{"--set", "turns=40000"}, 2, "kelpocfg: turns: '40000' is out of range (Overflow)"},
      {{"--set", "bbs-name=Tide, Pool"},
       2,
       "kelpocfg: bbs-name: 'Tide, Pool' has a comma outside double quotes"},
      {{"--set", "reserved=1"},
       2,
       "kelpocfg: reserved: '1' cannot be set: no screen edits this number"},
      {{"--set", "sysop-name=" + std::string(256, 'x')},
       2,
       "kelpocfg: sysop-name: '" + std::string(64, 'x') +
           "'... is longer than the 255 characters the editor takes"},
      {{"--set", "sysop-name=a\tb"},
       2,
       "kelpocfg: sysop-name: $'a\\tb' holds a control character, which the editor cannot "
       "take; give it as $'...'"},
      {{"--set", "sysop-name=\xff"}, 2, "kelpocfg: sysop-name: $'\\xff' is not text in UTF-8"},
      {{"--set", "sysop-name=\xe2\x82\xac"},
       2,
       "kelpocfg: sysop-name: '\xe2\x82\xac' holds a character that code page 437 does not have"},
      {{"--set", "sysop-name=$'a\\qb'"},
       2,
       "kelpocfg: sysop-name: $'$\\'a\\\\qb\\'' has an escape that $'...' does not know"},
      {{"--set", "sysop-name=$'\"a\r\n\"'"},
       2,
       "kelpocfg: sysop-name: $'$\\'\"a\\r\\n\"\\'' cannot be written so that the game reads "
       "it back"},
      {{"--lockout-add=F"}, 2, "kelpocfg: lockout: 'F' would be a sixth name; the list holds five"},
      {{"--lockout-add=a,b"}, 2, "kelpocfg: lockout: 'a,b' has a comma outside double quotes"},
      {{"--lockout-remove="}, 2, "kelpocfg: lockout: '' names no security level"},
      // One refusal among good changes: none of them is written.
      {{"--set", "turns=9", "--set", "turns=x", "--lockout-remove=A"},
       2,
       "kelpocfg: turns: 'x' is not a number"},
  };
  const auto before = game_.snapshot();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words.back());
    const CommandRun refused = run(c.words);
    EXPECT_EQ(refused.status, c.status);
    EXPECT_EQ(refused.err.substr(0, refused.err.find('\n')), c.err);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(game_.snapshot(), before);
  }
}

TEST_F(SetCommandTest, AFileTheLoadRefusesOrAnotherEditorEndsTheRunWithNothingWritten) {
  game_.write("KELPO.CFG", "a\r\nb\r\n40000\r\n");
  const auto before = game_.snapshot();
  const CommandRun overflow = run({"--set", "turns=5"});
  EXPECT_EQ(overflow.status, 1);
  EXPECT_EQ(overflow.err, "kelpocfg: 'KELPO.CFG': Overflow\n");
  EXPECT_EQ(game_.snapshot(), before);

  game_.write("KELPO.CFG", kSaved);
  GameDirectory menu(game_.path());
  holdGameFiles(menu, LockWait{});
  const auto locked = game_.snapshot();
  for (const std::vector<std::string>& words :
       std::vector<std::vector<std::string>>{{"--set", "turns=9"}, {"--lockout-add=GUEST"}}) {
    const CommandRun second = run(words);
    EXPECT_EQ(second.status, 75);
    EXPECT_EQ(second.err, "kelpocfg: another kelpocfg is editing 'KELPO.CFG'\n");
    EXPECT_EQ(game_.snapshot(), locked);
  }
  // Reading needs no lock.
  EXPECT_EQ(run({"--get=turns"}).out, "5\n");
}

TEST_F(SetCommandTest, ADryRunTellsEachChangeAndWritesNothing) {
  game_.write("KELPO.CFG", kSaved);
  game_.write("SECURITY.NOT", "NEWUSER\r\n");
  const auto before = game_.snapshot();
  const CommandRun dry =
      run({"--dry-run", "--set", "turns=3", "--set", "turns=7", "--set", "bbs-name=Tide, Pool",
           "--lockout-add=guest", "--lockout-remove=newuser"});
  EXPECT_EQ(dry.status, 2);  // the comma is refused, and nothing is told
  EXPECT_EQ(dry.out, "");
  const CommandRun told = run({"--dry-run", "--set", "turns=7", "--set", "sysop-name=", "--set",
                               "minutes=60", "--lockout-add=guest", "--lockout-remove=newuser"});
  EXPECT_EQ(told.status, 0) << told.err;
  EXPECT_EQ(told.out,
            "sysop-name: Brin Toller -> Tamsel\n"
            "turns: 5 -> 7\n"
            "lockout: - NEWUSER\n"
            "lockout: + GUEST\n");
  EXPECT_EQ(game_.snapshot(), before);
  // Into an empty directory, even the defaults make a file.
  TempDirectory empty;
  EXPECT_EQ(runCommandLine(empty.path(), {"--dry-run", "--set", "turns=3"}).out,
            "KELPO.CFG: created\n");
  EXPECT_TRUE(std::filesystem::is_empty(empty.path()));
}

// A file is written exactly when the dry run prints something for it, and the lines say
// every change: the list's names and their order, and a rewrite of the form alone.
TEST_F(SetCommandTest, TheDryRunTellsExactlyWhatTheRunWrites) {
  struct Case {
    std::string settings;  // KELPO.CFG before; empty: none
    std::string list;      // SECURITY.NOT before; empty: none
    std::vector<std::string> words;
    std::string told;      // by --dry-run
    std::string settingsAfter;
    std::string listAfter;
  };
  const std::string lowerTwit = "twit\r\n\x1a";
  const Case cases[] = {
      // The same names in the same order: nothing, not even the case or the Ctrl-Z.
      {kSaved, lowerTwit, {"--lockout-add=X", "--lockout-remove=X"}, "", kSaved, lowerTwit},
      {kSaved, lowerTwit, {"--lockout-remove=guest"}, "", kSaved, lowerTwit},
      // A name not listed is no change; the rest is.
      {kSaved, "twit\r\n", {"--lockout-add=guest", "--lockout-remove=twit"},
       "lockout: - TWIT\nlockout: + GUEST\n", kSaved, "GUEST\r\n"},
      {kSaved, "A\r\nB\r\n", {"--lockout-remove=A", "--lockout-add=A"},
       "lockout: order A,B -> B,A\n", kSaved, "B\r\nA\r\n"},
      {kSaved, "ab\r\n\x1a", {"--lockout-add=guest"},
       "lockout: + GUEST\nSECURITY.NOT: rewritten as the menu saves it: line 1's letter case, "
       "the Ctrl-Z at its end\n",
       kSaved, "AB\r\nGUEST\r\n"},
      // Values that stay, in a file the menu would write otherwise.
      {"Brin Toller\r\"The Tide Pool\"\r\n5\r\n 60 \r\n65535\r\nN\r\nNONE\r\n250\r\n", "",
       {"--set", "turns=5"},
       "KELPO.CFG: rewritten as the menu saves it: CR LF line ends, line 2's quotes, "
       "line 4's blanks\n",
       kSaved, ""},
      {"Brin Toller,The Tide Pool\r\n5\r\n60\r\n65535\r\nN\r\nNONE\r\n250\r\n\x1a", "",
       {"--set", "turns=5"},
       "KELPO.CFG: rewritten as the menu saves it: one value to a line, the Ctrl-Z at its end\n",
       kSaved, ""},
      {kSaved + "\x1a", "", {"--set", "turns=5"},
       "KELPO.CFG: rewritten as the menu saves it: the Ctrl-Z at its end\n", kSaved, ""},
      {"Brin Toller\r\nThe Tide Pool\r\n+5\r\n60\r\n65535\r\nN\r\nNONE\r\n0\r\n", "",
       {"--set", "minutes=60"},
       "KELPO.CFG: rewritten as the menu saves it: line 3's number, line 8's number\n",
       "Brin Toller\r\nThe Tide Pool\r\n5\r\n60\r\n65535\r\nN\r\nNONE\r\n100\r\n", ""},
      {kSaved.substr(0, kSaved.rfind("250")), "", {"--set", "highest-number=100"},
       "KELPO.CFG: rewritten as the menu saves it: line 8 added\n",
       kSaved.substr(0, kSaved.rfind("250")) + "100\r\n", ""},
      {kSaved, "", {"--set", "turns=5"}, "", kSaved, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list + " " + c.words.front());
    TempDirectory game;
    if (!c.settings.empty()) game.write("KELPO.CFG", c.settings);
    if (!c.list.empty()) game.write("SECURITY.NOT", c.list);
    const auto before = game.snapshot();
    std::vector<std::string> dryWords = c.words;
    dryWords.insert(dryWords.begin(), "--dry-run");
    const CommandRun dry = runCommandLine(game.path(), dryWords);
    EXPECT_EQ(dry.status, 0) << dry.err;
    EXPECT_EQ(dry.out, c.told);
    EXPECT_EQ(game.snapshot(), before);
    const CommandRun real = runCommandLine(game.path(), c.words);
    EXPECT_EQ(real.status, 0) << real.err;
    EXPECT_EQ(game.exists("KELPO.CFG") ? game.read("KELPO.CFG") : "", c.settingsAfter);
    EXPECT_EQ(game.exists("SECURITY.NOT") ? game.read("SECURITY.NOT") : "", c.listAfter);
  }
}

// Random files and random changes: --verbose prints after the saves exactly what
// --dry-run printed before them, nothing printed means neither file was touched, and
// the same settings and additions again print and touch nothing.
TEST(SetCommandRandomTest, VerbosePrintsWhatTheDryRunPrintsAndNothingMeansUntouched) {
  const std::vector<std::string> settingsFiles = {
      "", kSaved, kSaved + "\x1a", "Brin Toller\r\"The Tide Pool\"\r5\r 60\r65535\rN\rNONE\r250\r",
      "Tamsel\r\nQuorvane\r\n3\r\n30\r\n0\r\nY\r\nNONE\r\n"};
  const std::vector<std::string> listFiles = {"", "twit\r\n", "A\r\nB\r\n\x1a", "GUEST\r\nTWIT\r\n"};
  const std::vector<std::string> sets = {
      "turns=5", "turns=0", "turns=3", "minutes=60", "fast-logon-bypass=no", "fast-logon-bypass=Y",
      "sysop-name=Brin Toller", "sysop-name=", "bbs-name=\"The Tide Pool\"", "highest-number=250",
      "highest-number=5000", "after-game-program=none"};
  const std::vector<std::string> levels = {"twit", "GUEST", "a", "B", "X"};
  const std::vector<std::string> stateLines = {
      "turns=0", "turns=5", "highest-number=250", "sysop-name=Brin Toller", "lockout-list=",
      "lockout-list=GUEST,TWIT", "lockout-list=B,A", "fast-logon-bypass=N"};
  TempDirectory input;
  std::mt19937 random(20270102);
  const auto pick = [&](const auto& from) { return from[random() % from.size()]; };
  for (int round = 0; round < 150; ++round) {
    TempDirectory game;
    const std::string settings = round % 7 == 0 ? "" : pick(settingsFiles);
    const std::string list = pick(listFiles);
    if (!settings.empty() || round % 5 == 1) game.write("KELPO.CFG", settings);
    if (!list.empty()) game.write("SECURITY.NOT", list);
    std::vector<std::string> words;
    if (round % 4 == 3) {
      // A state given whole, as --show prints it, among the other changes; its reserved
      // number is the game's own, and left alone.
      std::string state = "reserved=7\n";
      for (int count = 1 + static_cast<int>(random() % 3); count > 0; --count) {
        state += pick(stateLines) + "\n";
      }
      input.write("state", state);
      words.push_back("--set-from=" + (input.path() / "state").string());
    }
    for (int count = 1 + static_cast<int>(random() % 4); count > 0; --count) {
      switch (random() % 3) {
        case 0:
          words.insert(words.end(), {"--set", pick(sets)});
          break;
        case 1:
          words.push_back("--lockout-add=" + pick(levels));
          break;
        default:
          words.push_back("--lockout-remove=" + pick(levels));
          break;
      }
    }
    std::string trace;
    for (const std::string& word : words) trace += word + " ";
    SCOPED_TRACE(trace + "on " + settings + " / " + list);
    for (const char* name : {"KELPO.CFG", "SECURITY.NOT"}) {
      if (game.exists(name)) backdate(game.path() / name);
    }
    const auto stamps = [&] {
      std::vector<std::pair<bool, Stamp>> taken;
      for (const char* name : {"KELPO.CFG", "SECURITY.NOT"}) {
        const bool there = game.exists(name);
        taken.emplace_back(there, there ? stampOf(game.path() / name) : Stamp{});
      }
      return taken;
    };
    const auto before = stamps();
    std::vector<std::string> dryWords = words;
    dryWords.insert(dryWords.begin(), "--dry-run");
    const CommandRun dry = runCommandLine(game.path(), dryWords);
    ASSERT_EQ(dry.status, 0) << dry.err;
    EXPECT_EQ(stamps(), before);
    words.insert(words.begin(), "--verbose");
    const CommandRun real = runCommandLine(game.path(), words);
    ASSERT_EQ(real.status, 0) << real.err;
    EXPECT_EQ(real.out, dry.out);
    EXPECT_EQ(real.err, dry.err);
    EXPECT_EQ(stamps() == before, dry.out.empty());
    // A removal and a later addition of one name moves it to the end each time.
    if (trace.find("--lockout-remove") != std::string::npos) continue;
    const auto after = stamps();
    const CommandRun again = runCommandLine(game.path(), words);
    EXPECT_EQ(again.out, "");
    EXPECT_EQ(stamps(), after);
  }
}

// The lines of a file saved are printed before a later file's save fails.
TEST(SetCommandFaultTest, VerboseHasToldTheFirstSaveWhenTheSecondFails) {
  TempDirectory game;
  game.write("KELPO.CFG", kSaved);
  testing_support::FaultyFileSystem files;
  files.failOn(testing_support::FileCall::kRename, 2, EACCES);
  GameDirectory directory(game.path(), files);
  CommandRequest request;
  request.verbose = true;
  request.changes = {{Change::Kind::kSet, "turns=6"}, {Change::Kind::kLockoutAdd, "guest"}};
  CommandOutput output;
  EXPECT_EQ(runCommands(request, directory, CharacterSet::utf8(), output), 1);
  ASSERT_TRUE(files.fired());
  EXPECT_EQ(output.out, "turns: 5 -> 6\n");
  EXPECT_EQ(output.err, "kelpocfg: 'SECURITY.NOT': Path/File access error (Permission denied)\n");
  EXPECT_EQ(game.read("KELPO.CFG"),
            "Brin Toller\r\nThe Tide Pool\r\n6\r\n60\r\n65535\r\nN\r\nNONE\r\n250\r\n");
  EXPECT_FALSE(game.exists("SECURITY.NOT"));
}

TEST_F(SetCommandTest, ShowWithSetShowsTheResult) {
  const CommandRun both = run({"--set", "turns=8", "--lockout-add=guest", "--show"});
  EXPECT_EQ(both.status, 0);
  EXPECT_EQ(both.out,
            "sysop-name=Tamsel\nbbs-name=Quorvane\nturns=8\nminutes=30\nreserved=0\n"
            "fast-logon-bypass=Y\nafter-game-program=NONE\nhighest-number=100\nlockout-list=GUEST\n");
  EXPECT_EQ(run({"--get=lockout-list"}).out, "GUEST\n");
}

}  // namespace
}  // namespace kelpo
