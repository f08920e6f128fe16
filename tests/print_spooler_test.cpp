// The printer copy against a stand-in spooler on PATH that records what it was given.
#include "terminal/internal/print_spooler.h"

#include "terminal/internal/tty_session.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>

#include "console/failure.h"

namespace kelpo {
namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class PrintSpoolerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    directory_ = fs::temp_directory_path() / ("kelpo-spooler-" + std::to_string(getpid()));
    fs::create_directories(directory_ / "bin");
    const char* path = std::getenv("PATH");
    savedPath_ = path != nullptr ? path : "";
  }
  void TearDown() override {
    setenv("PATH", savedPath_.c_str(), 1);
    fs::remove_all(directory_);
  }
  // A spooler that keeps the signals it was started ignoring and the text it got.
  void installSpooler() {
    const fs::path lpr = directory_ / "bin" / "lpr";
    std::ofstream(lpr) << "#!/bin/sh\nPATH=/usr/bin:/bin\n"
                       << "grep SigIgn /proc/$$/status > '" << (directory_ / "ignored").string()
                       << "'\n"
                       << "cat > '" << (directory_ / "printed").string() << "'\n";
    fs::permissions(lpr, fs::perms::owner_all);
  }
  // One that keeps the signals it was started blocking (a shell would unblock them).
  void installMaskRecordingSpooler() {
    const fs::path lpr = directory_ / "bin" / "lpr";
    std::ofstream(lpr) << "#!/usr/bin/awk -f\n"
                       << "BEGIN { while ((getline line < \"/proc/self/status\") > 0)\n"
                       << "  if (line ~ /^SigBlk/) print line > \""
                       << (directory_ / "blocked").string() << "\" }\n"
                       << "{ }\n";
    fs::permissions(lpr, fs::perms::owner_all);
  }
  // One that never ends, and reads its pipe or not; it tells its process number.
  void installStuckSpooler(bool reads) {
    const fs::path lpr = directory_ / "bin" / "lpr";
    std::ofstream(lpr) << "#!/bin/sh\nPATH=/usr/bin:/bin\n"
                       << "echo $$ > '" << (directory_ / "pid").string() << ".new'\n"
                       << "mv '" << (directory_ / "pid").string() << ".new' '"
                       << (directory_ / "pid").string() << "'\n"
                       << (reads ? "cat > /dev/null\n" : "") << "exec sleep 1000\n";
    fs::permissions(lpr, fs::perms::owner_all);
  }
  pid_t stuckSpooler() const {
    for (int tries = 0; tries < 500 && !fs::exists(directory_ / "pid"); ++tries) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return static_cast<pid_t>(std::stol("0" + slurp(directory_ / "pid")));
  }
  void usePath() { setenv("PATH", (directory_ / "bin").c_str(), 1); }

  fs::path directory_;
  std::string savedPath_;
};

TEST_F(PrintSpoolerTest, TheCopyGoesToTheSpoolerWhichStartsWithDefaultSignals) {
  installSpooler();
  usePath();
  {
    // The session ignores SIGPIPE and SIGXFSZ while the program runs.
    TtySession session(-1, -1, false);
    PrintSpooler printer(session);
    ASSERT_TRUE(printer.toggle());
    EXPECT_TRUE(printer.on());
    printer.write("Number of turns\r\n");
    ASSERT_TRUE(printer.toggle());  // off: the job is closed and printed
    EXPECT_FALSE(printer.on());
  }
  EXPECT_EQ(slurp(directory_ / "printed"), "Number of turns\r\n");
  const std::string ignored = slurp(directory_ / "ignored");
  ASSERT_EQ(ignored.rfind("SigIgn:", 0), 0u) << ignored;
  const unsigned long long mask = std::stoull(ignored.substr(7), nullptr, 16);
  EXPECT_EQ(mask & (1ull << (SIGPIPE - 1)), 0u) << ignored;
  EXPECT_EQ(mask & (1ull << (SIGXFSZ - 1)), 0u) << ignored;
}

// The session blocks the signals that end the run; the spooler gets the mask the
// program started with.
TEST_F(PrintSpoolerTest, TheSpoolerStartsWithNoneOfTheSessionsBlockedSignals) {
  installMaskRecordingSpooler();
  usePath();
  {
    TtySession session(-1, -1, false);
    PrintSpooler printer(session);
    ASSERT_TRUE(printer.toggle());
    printer.write("Number of turns\r\n");
    ASSERT_TRUE(printer.toggle());
  }
  const std::string blocked = slurp(directory_ / "blocked");
  ASSERT_EQ(blocked.rfind("SigBlk:", 0), 0u) << blocked;
  const unsigned long long mask = std::stoull(blocked.substr(7), nullptr, 16);
  for (const int signal : {SIGHUP, SIGTERM, SIGRTMIN}) {
    EXPECT_EQ(mask & (1ull << (signal - 1)), 0u) << blocked;
  }
}

// A spooler that never ends or never reads holds the run up only until an ending
// signal comes; it is then left to finish on its own.
TEST_F(PrintSpoolerTest, AnEndingSignalEndsTheWaitForAStuckSpooler) {
  for (const bool reads : {true, false}) {
    SCOPED_TRACE(reads ? "never ends" : "never reads");
    fs::remove(directory_ / "pid");
    installStuckSpooler(reads);
    usePath();
    pid_t spooler = 0;
    int endedBy = 0;
    {
      TtySession session(-1, -1, false);
      PrintSpooler printer(session);
      ASSERT_TRUE(printer.toggle());
      spooler = stuckSpooler();
      ASSERT_GT(spooler, 0);
      // Blocked by the session, the signal waits for it on its descriptor.
      kill(getpid(), SIGTERM);
      try {
        if (reads) {
          printer.write("Number of turns\r\n");
          printer.toggle();  // off: the wait for its end
        } else {
          printer.write(std::string(1 << 20, 'x'));  // more than the pipe holds
        }
      } catch (const EndedBySignal& ended) {
        endedBy = ended.signal();
      }
    }
    EXPECT_EQ(endedBy, SIGTERM);
    EXPECT_EQ(kill(spooler, 0), 0) << "the spooler is left running";
    kill(spooler, SIGKILL);
    waitpid(spooler, nullptr, 0);
  }
}

TEST_F(PrintSpoolerTest, WithoutASpoolerTheCopyStaysOff) {
  usePath();
  TtySession session(-1, -1, false);
  PrintSpooler printer(session);
  EXPECT_FALSE(printer.toggle());
  EXPECT_FALSE(printer.on());
  printer.write("nowhere");
}

// PATH's empty and relative entries stand for the current directory (the game's) and
// the ones below it: a spooler there is never run.
TEST_F(PrintSpoolerTest, OnlyAbsoluteDirectoriesOfThePathAreSearched) {
  installSpooler();
  const fs::path before = fs::current_path();
  const std::pair<const char*, fs::path> cases[] = {
      {"", directory_ / "bin"},  // empty: the current directory
      {"/nonexistent::", directory_ / "bin"},
      {"bin", directory_},
      {"./bin:/nonexistent", directory_},
  };
  for (const auto& [path, current] : cases) {
    SCOPED_TRACE(path);
    setenv("PATH", path, 1);
    fs::current_path(current);
    TtySession session(-1, -1, false);
    PrintSpooler printer(session);
    EXPECT_FALSE(printer.toggle());
  }
  fs::current_path(before);
}

}  // namespace
}  // namespace kelpo
