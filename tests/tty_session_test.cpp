// The session's watch on arriving input: keys that come are signalled, so that a break
// check needs no call while none comes, and the signal goes when the session does,
// since the terminal's open file is shared with the shell and whatever runs after.
#include "terminal/internal/tty_session.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>

namespace kelpo {
namespace {

class TtySessionTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(openpty(&master_, &terminal_, nullptr, nullptr, nullptr), 0); }
  void TearDown() override {
    close(master_);
    close(terminal_);
  }

  bool signalsInput() const { return (fcntl(terminal_, F_GETFL) & O_ASYNC) != 0; }

  // The signal follows the bytes on the kernel's own time: waited for, not timed.
  static bool arrivesSoon(TtySession& session) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < until) {
      if (session.takeInputArrived()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }

  int master_ = -1;
  int terminal_ = -1;
};

TEST_F(TtySessionTest, ArrivingKeysAreSignalledWhileTheSessionLasts) {
  struct sigaction before {};
  sigaction(SIGIO, nullptr, &before);
  {
    TtySession session(terminal_, terminal_, true);
    EXPECT_TRUE(signalsInput());
    EXPECT_TRUE(session.takeInputArrived())
        << "what was typed before the session is looked at once";
    EXPECT_FALSE(session.takeInputArrived());
    ASSERT_EQ(write(master_, "\x03", 1), 1);
    EXPECT_TRUE(arrivesSoon(session));
    EXPECT_FALSE(session.takeInputArrived()) << "taken once";
    session.markInputWaiting();
    EXPECT_TRUE(session.takeInputArrived());
  }
  EXPECT_FALSE(signalsInput()) << "left on, the signal would reach whoever reads the terminal next";
  struct sigaction after {};
  sigaction(SIGIO, nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
}

TEST_F(TtySessionTest, KeysReadElsewhereAreNotWatched) {
  TtySession session(terminal_, terminal_, false);
  EXPECT_FALSE(signalsInput());
  // Without the signal every check has to look.
  EXPECT_TRUE(session.takeInputArrived());
  EXPECT_TRUE(session.takeInputArrived());
}

// Its handlers and the terminal's modes are the process's: a second session would take
// them over and, leaving first, put back what the first still needs.
TEST_F(TtySessionTest, ASecondSessionIsRefusedWhileTheFirstLasts) {
  {
    const TtySession first(terminal_, terminal_, true);
    EXPECT_THROW(TtySession(-1, -1, false), std::logic_error);
    EXPECT_TRUE(signalsInput()) << "the refused one undid nothing of the first";
  }
  EXPECT_NO_THROW(TtySession(-1, -1, false));
}

}  // namespace
}  // namespace kelpo
