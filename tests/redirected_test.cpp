// Redirected runs: the built programs with standard input and output as files.
#include <gtest/gtest.h>

#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <thread>

#include "support/made_locale.h"

namespace kelpo {
namespace {

namespace fs = std::filesystem;

struct Outcome {
  int status = -1;
  std::string output;
};

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The program with the given bytes as standard input and a file as standard output, in
// the environment given (NAME=value), LANG=C.UTF-8 by default.
Outcome runRedirected(const std::vector<std::string>& argv, const fs::path& directory,
                      const std::string& input, fs::path out = {},
                      const std::vector<std::string>& environment = {"LANG=C.UTF-8"}) {
  const fs::path in = directory / "in.txt";
  const bool ownOutput = out.empty();
  if (ownOutput) out = directory / "out.txt";
  std::ofstream(in, std::ios::binary) << input;
  const pid_t child = fork();
  if (child == 0) {
    if (!freopen(in.c_str(), "rb", stdin) || !freopen(out.c_str(), "wb", stdout)) _exit(126);
    if (chdir(directory.c_str()) != 0) _exit(126);
    std::vector<char*> args;
    for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    for (const std::string& variable : environment) {
      const auto equals = variable.find('=');
      setenv(variable.substr(0, equals).c_str(), variable.substr(equals + 1).c_str(), 1);
    }
    execv(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  Outcome run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, ownOutput ? slurp(out) : std::string()};
  fs::remove(in);
  if (ownOutput) fs::remove(out);
  return run;
}

class RedirectedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    directory_ = fs::temp_directory_path() / ("kelpo-redirected-" + std::to_string(getpid()));
    fs::create_directories(directory_);
  }
  void TearDown() override { fs::remove_all(directory_); }
  fs::path directory_;
};

TEST_F(RedirectedTest, EveryLineEndEndsOneLine) {
  for (const std::string end : {"\r", "\n", "\r\n"}) {
    SCOPED_TRACE(::testing::PrintToString(end));
    const Outcome run = runRedirected({KELPO_DEMO, "lines"}, directory_,
                                      "Ann" + end + "" + end + "B\xc3\xa9" + end + "quit" + end);
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.output.find(
                  "Name? Ann\r\nGot Ann\r\nName? \r\nGot \r\nName? B\u00e9\r\nGot B\u00e9\r\n"),
              std::string::npos)
        << run.output;
  }
}

TEST_F(RedirectedTest, OutputIsPlainTextWithCrLfAndGlyphs) {
  const Outcome run = runRedirected({KELPO_DEMO, "pattern"}, directory_, "quit\n");
  EXPECT_EQ(run.status, 0);
  ASSERT_FALSE(run.output.empty());
  for (std::size_t i = 0; i < run.output.size(); ++i) {
    const auto c = static_cast<unsigned char>(run.output[i]);
    ASSERT_TRUE(c >= 0x20 || c == '\r' || (c == '\n' && i > 0 && run.output[i - 1] == '\r'))
        << "control byte " << int(c) << " at " << i;
  }
  EXPECT_NE(run.output.find("\u263A"), std::string::npos);  // byte 1 as its glyph
}

TEST_F(RedirectedTest, EndOfInputIsInputPastEndOfFile) {
  const Outcome run = runRedirected({KELPOCFG}, directory_, "3\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.output.find(
                "Input past end of file in line No line number in module KELPOCFG at address "),
            std::string::npos)
      << run.output;
  EXPECT_EQ(run.output.find("Hit any key"), std::string::npos);
  EXPECT_EQ(slurp(directory_ / "KELPO.CFG"), "");  // created empty at the start, never saved
}

TEST_F(RedirectedTest, AWholeSessionFromAFile) {
  const Outcome run = runRedirected({KELPOCFG}, directory_, "3\n5\n0\nY\nN\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(slurp(directory_ / "KELPO.CFG"),
            "Tamsel\r\nQuorvane\r\n5\r\n30\r\n0\r\nY\r\nNONE\r\n100\r\n");
  EXPECT_NE(run.output.find(" 3) Number of turns :  5 \r\n"), std::string::npos) << run.output;
}

// A name typed in the locale's set is saved in code page 437 and shown back in the set;
// box drawing in the file shows in the set where it has it, as stand-ins elsewhere.
TEST_F(RedirectedTest, TextGoesBothWaysInTheLocalesCharacterSet) {
  const struct {
    const char* source;
    const char* charmap;
    std::string typed;  // a name in the set
    std::string saved;  // the name in code page 437
    std::string box;    // the file's ╔═╗ as the set shows it
  } cases[] = {
      {"en_US", "ISO-8859-1", "M\xFCller", "M\x81ller", "+=+"},
      {"de_DE", "IBM850", "M\x81ller", "M\x81ller", "\xC9\xCD\xBB"},
      {"ru_RU", "KOI8-R", "M\x90ller", "M\xB0ller", "\xA5\xA0\xA8"},  // a light shade
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.charmap);
    const auto made = testing_support::makeLocale(c.source, c.charmap);
    if (!made.made()) {
      std::cout << "[ SKIPPED  ] " << c.charmap << ": " << made.whyNot << "\n";
      continue;
    }
    const std::vector<std::string> environment = {"LOCPATH=" + made.locpath, "LC_ALL=" + made.name};
    std::ofstream(directory_ / "KELPO.CFG", std::ios::binary)
        << "Ann\r\n\xC9\xCD\xBB\r\n3\r\n30\r\n0\r\nY\r\nNONE\r\n100\r\n";
    const Outcome run =
        runRedirected({KELPOCFG}, directory_, "1\n" + c.typed + "\n0\nY\nN\n", {}, environment);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(slurp(directory_ / "KELPO.CFG"),
              c.saved + "\r\n\xC9\xCD\xBB\r\n3\r\n30\r\n0\r\nY\r\nNONE\r\n100\r\n");
    EXPECT_NE(run.output.find("Sysop's name : " + c.typed + "\r\n"), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find(" : " + c.box + "\r\n"), std::string::npos) << run.output;
  }
}

TEST_F(RedirectedTest, AFailureWhoseReportCannotBeWrittenStillEndsWithOne) {
  // A settings file that fails at once, so the report is the run's first output.
  std::ofstream(directory_ / "KELPO.CFG", std::ios::binary) << "garbage\xff\n";
  const Outcome run = runRedirected({KELPOCFG}, directory_, "", "/dev/full");
  EXPECT_EQ(run.status, 1);
}

// Output into a pipe that nobody reads: the program waits to write, and an ending
// signal still ends the run, with its status.
TEST_F(RedirectedTest, AnEndingSignalEndsTheWaitForAPipeNobodyReads) {
  std::string answers;
  for (int i = 0; i < 20000; ++i) answers += "1\nAda\n";
  std::ofstream(directory_ / "in.txt", std::ios::binary) << answers;
  int output[2];
  ASSERT_EQ(pipe(output), 0);
  const pid_t child = fork();
  if (child == 0) {
    if (!freopen((directory_ / "in.txt").c_str(), "rb", stdin)) _exit(126);
    if (dup2(output[1], STDOUT_FILENO) < 0 || chdir(directory_.c_str()) != 0) _exit(126);
    close(output[0]);
    close(output[1]);
    execl(KELPOCFG, KELPOCFG, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(output[1]);
  // Until the program waits for the pipe to take more: it has written, and it sleeps
  // (its input is a file, so the pipe is the one thing it can wait for).
  const auto waitsToWrite = [&] {
    int unread = 0;
    ioctl(output[0], FIONREAD, &unread);
    std::ifstream stat("/proc/" + std::to_string(child) + "/stat");
    std::string pid, name, state;
    stat >> pid >> name >> state;
    return unread > 0 && state == "S";
  };
  for (int tries = 0; tries < 2000 && !waitsToWrite(); ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(waitsToWrite());
  kill(child, SIGTERM);
  int status = 0;
  for (int tries = 0; tries < 1000 && waitpid(child, &status, WNOHANG) == 0; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (waitpid(child, &status, WNOHANG) == 0) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
  }
  close(output[0]);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGTERM) << status;
}

}  // namespace
}  // namespace kelpo
