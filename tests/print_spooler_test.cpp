// The printer copy against a stand-in spooler on PATH that records what it was given.
#include "terminal/print_spooler.h"

#include "terminal/tty_session.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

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
  void usePath() { setenv("PATH", (directory_ / "bin").c_str(), 1); }

  fs::path directory_;
  std::string savedPath_;
};

TEST_F(PrintSpoolerTest, TheCopyGoesToTheSpoolerWhichStartsWithDefaultSignals) {
  installSpooler();
  usePath();
  // As the session (TtySession) has them while the program runs.
  struct sigaction ignore {
  }, oldPipe{}, oldSize{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &oldPipe);
  sigaction(SIGXFSZ, &ignore, &oldSize);
  {
    PrintSpooler printer;
    ASSERT_TRUE(printer.toggle());
    EXPECT_TRUE(printer.on());
    printer.write("Number of turns\r\n");
    ASSERT_TRUE(printer.toggle());  // off: the job is closed and printed
    EXPECT_FALSE(printer.on());
  }
  sigaction(SIGPIPE, &oldPipe, nullptr);
  sigaction(SIGXFSZ, &oldSize, nullptr);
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
    const TtySession session(-1, -1, false);
    PrintSpooler printer;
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

TEST_F(PrintSpoolerTest, WithoutASpoolerTheCopyStaysOff) {
  usePath();
  PrintSpooler printer;
  EXPECT_FALSE(printer.toggle());
  EXPECT_FALSE(printer.on());
  printer.write("nowhere");
}

}  // namespace
}  // namespace kelpo
