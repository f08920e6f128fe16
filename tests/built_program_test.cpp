// The built program as a Unix command: its options, its standard descriptors closed or
// pointing anywhere, reports on standard error, a terminal gone before the start, and
// memory running out.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "support/pty_session.h"
#include "support/storage_fixtures.h"

namespace kelpo {
namespace {

namespace fs = std::filesystem;
using testing_support::TempDirectory;

constexpr char kAnswers[] = "3\n5\n0\nY\nN\n";

// Where each standard descriptor of the run points.
struct Streams {
  std::vector<std::string> args;
  std::string input = kAnswers;
  bool inputClosed = false;
  std::string output;  // a path; empty: captured
  bool outputClosed = false;
  bool outputReadOnly = false;
  bool errorClosed = false;
  rlim_t addressSpace = 0;  // bytes; 0: no limit
  const char* lcAll = nullptr;  // LC_ALL, when set

  Streams& with(std::vector<std::string> words) {
    args = std::move(words);
    return *this;
  }
  Streams& typing(std::string bytes) {
    input = std::move(bytes);
    return *this;
  }
  Streams& writingTo(std::string path) {
    output = std::move(path);
    return *this;
  }
  Streams& limitedTo(rlim_t bytes) {
    addressSpace = bytes;
    return *this;
  }
};

struct Ended {
  int status = -1;  // the exit status, -1 when a signal ended the run
  int signal = 0;
  std::string out;
  std::string err;
};

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void pointAt(int fd, const char* path, int flags) {
  const int opened = open(path, flags, 0600);
  if (opened < 0 || dup2(opened, fd) < 0) _exit(126);
  if (opened != fd) close(opened);
}

// The program run in the game directory with the streams as given; what it wrote to
// standard output and error is kept outside that directory.
Ended runIn(const fs::path& game, const Streams& streams) {
  const TempDirectory io;
  const fs::path in = io.path() / "in", out = io.path() / "out", err = io.path() / "err";
  io.write("in", streams.input);
  const std::string outPath = streams.output.empty() ? out.string() : streams.output;
  const pid_t child = fork();
  if (child == 0) {
    if (chdir(game.c_str()) != 0) _exit(126);
    pointAt(STDIN_FILENO, in.c_str(), O_RDONLY);
    pointAt(STDOUT_FILENO, outPath.c_str(),
            streams.outputReadOnly ? O_RDONLY : O_WRONLY | O_CREAT | O_TRUNC);
    pointAt(STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC);
    if (streams.inputClosed) close(STDIN_FILENO);
    if (streams.outputClosed) close(STDOUT_FILENO);
    if (streams.errorClosed) close(STDERR_FILENO);
    if (streams.addressSpace != 0) {
      const rlimit limit{streams.addressSpace, streams.addressSpace};
      setrlimit(RLIMIT_AS, &limit);
    }
    std::vector<char*> argv{const_cast<char*>(KELPOCFG)};
    for (const std::string& arg : streams.args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    setenv("LANG", "C.UTF-8", 1);
    if (streams.lcAll != nullptr) setenv("LC_ALL", streams.lcAll, 1);
    execv(KELPOCFG, argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  Ended ended;
  if (WIFEXITED(status)) ended.status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) ended.signal = WTERMSIG(status);
  ended.out = slurp(out);
  ended.err = slurp(err);
  return ended;
}

std::vector<std::string> entriesOf(const TempDirectory& directory) {
  std::vector<std::string> names;
  for (const auto& [name, what] : directory.snapshot()) names.push_back(name);
  return names;
}

constexpr char kTryHelp[] = "Try 'kelpocfg --help'.\n";

TEST(BuiltProgramTest, HelpVersionAndMistakesEndBeforeAnythingIsTouched) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;  // a prefix
    std::string err;
  };
  const Case cases[] = {
      {{"--help"}, 0, "Usage: kelpocfg [OPTION]...\n", ""},
      {{"-h", "-C", "missing"}, 0, "Usage: kelpocfg", ""},
      {{"-V"}, 0, std::string("kelpocfg ") + KELPO_PROJECT_VERSION + "\n", ""},
      {{"somefile"}, 2, "", std::string("kelpocfg: unexpected argument 'somefile'\n") + kTryHelp},
      {{"--bogus"}, 2, "", std::string("kelpocfg: unknown option '--bogus'\n") + kTryHelp},
      {{"-C"}, 2, "", std::string("kelpocfg: option '-C' needs a directory\n") + kTryHelp},
      // Names as given, quoted, with what could act on a terminal escaped (C0, DEL, C1
      // raw or in UTF-8); -C names the directory as the chain has joined it.
      {{"-C", "missing"}, 1, "", "kelpocfg: 'missing': No such file or directory\n"},
      {{"-C", ""}, 1, "", "kelpocfg: '': No such file or directory\n"},
      {{"-C", ".", "-C", "missing"}, 1, "", "kelpocfg: './missing': No such file or directory\n"},
      {{"-C", "missing", "-C", "/"}, 1, "", "kelpocfg: 'missing': No such file or directory\n"},
      {{"-C", "/", "-C", "nowhere-kelpo"},
       1,
       "",
       "kelpocfg: '/nowhere-kelpo': No such file or directory\n"},
      {{"-C", "/x\x1b]0;pwned\a"},
       1,
       "",
       "kelpocfg: $'/x\\x1b]0;pwned\\x07': No such file or directory\n"},
      {{"x\x9b"
        "31m"},
       2,
       "",
       std::string("kelpocfg: unexpected argument $'x\\x9b31m'\n") + kTryHelp},
      {{"--\xc2\x9b"
        "2J"},
       2,
       "",
       std::string("kelpocfg: unknown option $'--\\xc2\\x9b2J'\n") + kTryHelp},
      {{"caf\xc3\xa9"},
       2,
       "",
       std::string("kelpocfg: unexpected argument 'caf\u00e9'\n") + kTryHelp},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const TempDirectory game;
    const Ended ended = runIn(game.path(), Streams().with(c.args));
    EXPECT_EQ(ended.status, c.status);
    EXPECT_EQ(ended.out.substr(0, c.out.size()), c.out);
    if (c.out.empty()) {
      EXPECT_EQ(ended.out, "");
    }
    EXPECT_EQ(ended.err, c.err);
    EXPECT_TRUE(entriesOf(game).empty());
  }
  // Help that cannot be printed is a failure, said where it can be.
  const TempDirectory game;
  const Ended full = runIn(game.path(), Streams().with({"--help"}).writingTo("/dev/full"));
  EXPECT_EQ(full.status, 1);
  EXPECT_EQ(full.err, "kelpocfg: standard output: No space left on device\n");
}

TEST(BuiltProgramTest, TheDirectoryOptionEditsTheGameFilesThere) {
  const TempDirectory game;
  fs::create_directories(game.path() / "a" / "b");
  const Ended ended = runIn(game.path(), Streams().with({"-C", "a", "--directory=b"}));
  EXPECT_EQ(ended.status, 0) << ended.err;
  EXPECT_EQ(entriesOf(game), (std::vector<std::string>{"a", "a/b", "a/b/KELPO.CFG"}));
  EXPECT_EQ(game.read("a/b/KELPO.CFG"),
            "Tamsel\r\nQuorvane\r\n5\r\n30\r\n0\r\nY\r\nNONE\r\n100\r\n");
}

TEST(BuiltProgramTest, ClosedStandardDescriptorsAreTakenAsEmpty) {
  const TempDirectory game;
  // No input: its end at the first prompt.
  const Ended noInput = runIn(game.path(), [] {
    Streams s;
    s.inputClosed = true;
    return s;
  }());
  EXPECT_EQ(noInput.status, 1);
  EXPECT_EQ(noInput.err, "kelpocfg: Input past end of file\n");
  EXPECT_NE(noInput.out.find(
                "\r\nInput past end of file in line No line number in module KELPOCFG at address "),
            std::string::npos);
  // No output and no standard error: the session goes on unseen.
  const TempDirectory other;
  const Ended noOutput = runIn(other.path(), [] {
    Streams s;
    s.outputClosed = s.errorClosed = true;
    return s;
  }());
  EXPECT_EQ(noOutput.status, 0);
  EXPECT_EQ(other.read("KELPO.CFG").substr(0, 8), "Tamsel\r\n");
  EXPECT_EQ(entriesOf(other), std::vector<std::string>{"KELPO.CFG"});
}

// A run's words, the status it ends with and what it says on standard error.
struct WordsCase {
  std::vector<std::string> words;
  int status;
  std::string err;
};

// A command with something to print fails when standard output was closed at the start,
// rather than printing into the /dev/null that stands in for it; one with nothing to
// print does not care. -v fails before it writes, since its silence means "unchanged".
TEST(BuiltProgramTest, ACommandWithSomethingToPrintFailsOnAClosedOutput) {
  const std::string closedOutput = "kelpocfg: standard output: Bad file descriptor\n";
  const WordsCase cases[] = {
      {{"--show"}, 1, closedOutput},
      {{"--get=turns"}, 1, closedOutput},
      {{"--help"}, 1, closedOutput},
      {{"--verbose", "--set", "turns=5"}, 1, closedOutput},
      {{"--dry-run", "--set", "turns=6"}, 1, closedOutput},
      {{"--set", "turns=6"}, 0, ""},
  };
  const TempDirectory game;
  const std::string before = "Tamsel\r\nQuorvane\r\n3\r\n30\r\n0\r\nY\r\nNONE\r\n100\r\n";
  game.write("KELPO.CFG", before);
  for (const WordsCase& c : cases) {
    SCOPED_TRACE(c.words.back());
    Streams streams = Streams().with(c.words);
    streams.outputClosed = true;
    const Ended ended = runIn(game.path(), streams);
    EXPECT_EQ(ended.status, c.status);
    EXPECT_EQ(ended.err, c.err);
    if (c.words.front() != "--set") {
      EXPECT_EQ(game.read("KELPO.CFG"), before);
    }
  }
  EXPECT_EQ(game.read("KELPO.CFG").substr(0, 22), "Tamsel\r\nQuorvane\r\n6\r\n3");
}

// Under the C and POSIX locales what is piped into the menu is read as UTF-8, as the
// commands read their values, while the screens keep their ASCII pictures.
TEST(BuiltProgramTest, ThePlainLocalesReadTypedTextAsUtf8LikeTheCommands) {
  for (const char* locale : {"C", "POSIX"}) {
    SCOPED_TRACE(locale);
    const TempDirectory piped;
    Streams menu = Streams().typing("1\nJ\xc3\xbcrgen\n0\nY\nN\n");
    menu.lcAll = locale;
    const Ended typed = runIn(piped.path(), menu);
    EXPECT_EQ(typed.status, 0) << typed.err;
    EXPECT_EQ(piped.read("KELPO.CFG").substr(0, 8), "J\x81rgen\r\n");
    EXPECT_NE(typed.out.find("Jurgen"), std::string::npos);
    const TempDirectory given;
    Streams set = Streams().with({"--set", "sysop-name=J\xc3\xbcrgen"});
    set.lcAll = locale;
    EXPECT_EQ(runIn(given.path(), set).status, 0);
    EXPECT_EQ(given.read("KELPO.CFG"), piped.read("KELPO.CFG"));
  }
}

// A message names a game file by the path the run reached it through, -C as given; a
// mistake on the command line is a mistake whatever the files hold.
TEST(BuiltProgramTest, MessagesNameAGameFileByThePathGiven) {
  const TempDirectory top;
  fs::create_directory(top.path() / "node3");
  top.write("node3/KELPO.CFG", "Tamsel\nQuorvane\n3\n30\n0\nY\nNONE\n100\n");
  const std::string lineEnds = ": Input past end of file\n";
  const WordsCase cases[] = {
      {{"-C", "node3", "--set", "turns=5"}, 1, "kelpocfg: 'node3/KELPO.CFG'" + lineEnds},
      {{"-C", "./node3/", "--get=turns"}, 1, "kelpocfg: './node3/KELPO.CFG'" + lineEnds},
      {{"-C", "node3", "--check"}, 1, ""},
      {{"-C", "node3"}, 1, "kelpocfg: 'node3/KELPO.CFG'" + lineEnds},
      {{"-C", "node3", "--set", "turn=5"}, 2, ""},
      {{"-C", "node3", "--set", "reserved=5"}, 2, ""},
      {{"-C", "node3", "--set", "turns"}, 2, ""},
  };
  for (const WordsCase& c : cases) {
    SCOPED_TRACE(c.words.back());
    const Ended ended = runIn(top.path(), Streams().with(c.words));
    EXPECT_EQ(ended.status, c.status) << ended.err;
    if (c.status == 2) {
      EXPECT_EQ(ended.err.find("KELPO.CFG"), std::string::npos) << ended.err;
    } else if (!c.err.empty()) {
      EXPECT_EQ(ended.err, c.err);
    }
  }
}

TEST(BuiltProgramTest, FailuresAreAlsoToldOnStandardError) {
  struct Case {
    const char* name;
    std::string settings;  // KELPO.CFG at the start; empty: none
    Streams streams;
    int status;
    std::string err;
  };
  const Case cases[] = {
      {"a game file that ends early",
       "Tamsel\r\n",
       {},
       1,
       "kelpocfg: 'KELPO.CFG': Input past end of file\n"},
      {"answers that end early", "", Streams().typing("3\n"), 1,
       "kelpocfg: Input past end of file\n"},
      {"a break", "", Streams().typing("3\n\x03"), 130, "kelpocfg: *Break*\n"},
      {"output on a full disk", "", Streams().writingTo("/dev/full"), 1,
       "kelpocfg: standard output: Disk full\n"},
      {"output that cannot be written", "",
       [] {
         Streams s;
         s.output = "/dev/null";
         s.outputReadOnly = true;
         return s;
       }(),
       1, "kelpocfg: standard output: Device fault\n"},
      {"both", "Tamsel\r\n", Streams().writingTo("/dev/full"), 1,
       "kelpocfg: 'KELPO.CFG': Input past end of file\nkelpocfg: standard output: Disk full\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TempDirectory game;
    if (!c.settings.empty()) game.write("KELPO.CFG", c.settings);
    const Ended ended = runIn(game.path(), c.streams);
    EXPECT_EQ(ended.status, c.status);
    EXPECT_EQ(ended.err, c.err);
  }
  // The screen stream keeps the report as the console writes it.
  const TempDirectory game;
  game.write("KELPO.CFG", "Tamsel\r\n");
  const std::string out = runIn(game.path(), {}).out;
  EXPECT_NE(
      out.find("\r\nInput past end of file in line No line number in module KELPOCFG at address "),
      std::string::npos);
}

TEST(BuiltProgramTest, ALastLineWithoutItsLineEndIsTheAnswerItPlainlyIs) {
  const TempDirectory game;
  const Ended lockout = runIn(game.path(), Streams().typing("0\nY\nY\n1\nnewuser\n0"));
  EXPECT_EQ(lockout.status, 0) << lockout.err;
  EXPECT_EQ(game.read("SECURITY.NOT"), "NEWUSER\r\n");
  // The end after that last line is the end of the answers, as after any line.
  const Ended turns = runIn(game.path(), Streams().typing("3\n5"));
  EXPECT_EQ(turns.status, 1);
  EXPECT_EQ(turns.err, "kelpocfg: Input past end of file\n");
  EXPECT_NE(turns.out.find(" 3) Number of turns :  5 \r\n"), std::string::npos);
}

TEST(BuiltProgramTest, ATerminalHungUpBeforeTheStartEndsAsAHangUp) {
  const TempDirectory game;
  int controller = -1, device = -1;
  ASSERT_EQ(openpty(&controller, &device, nullptr, nullptr, nullptr), 0);
  close(controller);  // the device is hung up from now on
  const pid_t child = fork();
  if (child == 0) {
    if (chdir(game.path().c_str()) != 0) _exit(126);
    for (int fd = 0; fd <= 2; ++fd) dup2(device, fd);
    execl(KELPOCFG, KELPOCFG, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(device);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 129);
  EXPECT_TRUE(entriesOf(game).empty());
}

// Keys from the terminal, the screens into a file: the terminal keeps its own cooked
// mode, so what is typed shows as typed, and Ctrl-C is a break through SIGINT.
TEST(BuiltProgramTest, AKeyboardWithTheScreensElsewhereStaysCooked) {
  const TempDirectory game, io;
  const fs::path screens = io.path() / "screens.txt";
  testing_support::PtyOptions options;
  options.argv = {KELPOCFG};
  options.directory = game.path();
  options.outputFile = screens;
  testing_support::PtySession run(options);
  const auto screensShow = [&](const std::string& text) {
    return run.waitUntil([&] { return slurp(screens).find(text) != std::string::npos; });
  };
  ASSERT_TRUE(screensShow(" Which Option would you like to edit [0-8]? "));
  EXPECT_FALSE(run.terminalInRawMode());
  run.send("3\r");
  ASSERT_TRUE(screensShow(" How many turns would you like to give each user? "));
  // The echo may reach the terminal after the program has answered.
  run.waitUntil([&] { return run.screen().rowText(0, 0, 1) == "3"; });
  EXPECT_EQ(run.screen().rowText(0, 0, 1), "3");  // echoed by the terminal itself
  run.send(
      "7\x7f"
      "5\r");  // its own line editing: 7 rubbed out
  ASSERT_TRUE(screensShow(" 3) Number of turns :  5 "));
  run.send("\x03");
  EXPECT_EQ(run.waitForExit(), 130);
  EXPECT_NE(run.output().find("kelpocfg: *Break*"), std::string::npos);
  EXPECT_EQ(game.read("KELPO.CFG"), "");
}

// Under address-space limits from below the smallest a run can start with to above
// what a whole session needs, memory runs out at every step of the run in turn.
TEST(BuiltProgramTest, MemoryRunningOutIsFailureSevenNeverAnAbort) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's shadow memory does not fit under an address-space limit";
#else
  std::map<std::string, int> ends;
  for (rlim_t limit = 4 << 20; limit <= 12 << 20; limit += 64 << 10) {
    const TempDirectory game;
    game.write("SECURITY.NOT", "NEWUSER\r\n");
    const Ended ended =
        runIn(game.path(), Streams().typing("3\n5\n0\nY\nY\n1\n\n0\n").limitedTo(limit));
    SCOPED_TRACE(std::to_string(limit >> 10) + " KiB: " + ended.err);
    ASSERT_EQ(ended.signal, 0);
    if (ended.status == 127) continue;  // the loader found no room for the libraries
    ASSERT_TRUE(ended.status == 0 || ended.status == 1);
    if (ended.status == 1) {
      ASSERT_TRUE(ended.err.ends_with("Out of memory\n"));
      EXPECT_NE(ended.out.find("Out of memory in line No line number in module KELPOCFG"),
                std::string::npos);
      // Each file as it stood before or after its save, never in between.
      const std::string settings = game.exists("KELPO.CFG") ? game.read("KELPO.CFG") : "none";
      EXPECT_TRUE(settings == "none" || settings == "" ||
                  settings.starts_with("Tamsel\r\nQuorvane\r\n5\r\n30"))
          << settings;
      if (game.exists("SECURITY.NOT")) {
        EXPECT_EQ(game.read("SECURITY.NOT"), "NEWUSER\r\n");
      }
    }
    ++ends[std::to_string(ended.status)];
  }
  EXPECT_GT(ends["1"], 0);
  EXPECT_GT(ends["0"], 0);
#endif
}

// The commands at a terminal: what they print is their plain text alone, and the
// terminal is left in its own modes, with no sequence sent to it.
TEST(BuiltProgramTest, TheCommandsNeverTouchTheTerminal) {
  const TempDirectory game;
  for (const std::vector<std::string>& words : std::vector<std::vector<std::string>>{
           {"--set", "turns=5", "--lockout-add=guest"}, {"--show"}, {"--check"}}) {
    SCOPED_TRACE(words.front());
    testing_support::PtyOptions options;
    options.argv = {KELPOCFG};
    options.argv.insert(options.argv.end(), words.begin(), words.end());
    options.directory = game.path();
    testing_support::PtySession run(options);
    const int status = run.waitForExit();
    EXPECT_EQ(run.output().find('\x1b'), std::string::npos) << run.output();
    EXPECT_FALSE(run.terminalInRawMode());
    if (words.front() == "--set") {
      EXPECT_EQ(status, 0);
      EXPECT_EQ(run.output(), "");
    } else if (words.front() == "--show") {
      EXPECT_TRUE(run.output().starts_with("sysop-name=Tamsel\r\nbbs-name=Quorvane\r\n"))
          << run.output();
    } else {
      EXPECT_EQ(status, 0) << run.output();
    }
  }
  EXPECT_EQ(slurp(game.path() / "KELPO.CFG"),
            "Tamsel\r\nQuorvane\r\n5\r\n30\r\n0\r\nY\r\nNONE\r\n100\r\n");
  EXPECT_EQ(slurp(game.path() / "SECURITY.NOT"), "GUEST\r\n");
}

}  // namespace
}  // namespace kelpo
