// The session holds the process's signals: one session at a time.
#include "terminal/internal/tty_session.h"

#include <gtest/gtest.h>

#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <stdexcept>

namespace kelpo {
namespace {

class TtySessionTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(openpty(&master_, &terminal_, nullptr, nullptr, nullptr), 0); }
  void TearDown() override {
    close(master_);
    close(terminal_);
  }

  int master_ = -1;
  int terminal_ = -1;
};

// Its handlers and the terminal's modes are the process's: a second session would take
// them over and, leaving first, put back what the first still needs.
TEST_F(TtySessionTest, ASecondSessionIsRefusedWhileTheFirstLasts) {
  {
    const TtySession first(terminal_, terminal_, true);
    EXPECT_THROW(TtySession(-1, -1, false), std::logic_error);
    termios modes{};
    ASSERT_EQ(tcgetattr(terminal_, &modes), 0);
    EXPECT_EQ(modes.c_lflag & ICANON, 0U) << "the refused one undid nothing of the first";
  }
  EXPECT_NO_THROW(TtySession(-1, -1, false));
}

}  // namespace
}  // namespace kelpo
