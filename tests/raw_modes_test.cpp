// The run's terminal modes worked out from the terminal's own: each flag that matters,
// from a terminal with every flag set and from one with none, and nothing else touched.
#include "terminal/internal/raw_modes.h"

#include <gtest/gtest.h>

#include <cstring>

namespace kelpo {
namespace {

// kKept expects whatever the flag was in the original, so only runs from both a set and a clear
// flag can tell it from kOn and kOff.
enum class After { kOff, kOn, kKept };

struct Flag {
  const char* name;
  tcflag_t termios::*field;
  tcflag_t bits;
  After whenKeysElsewhere;
  After whenKeysRead;
};

// ISIG, IXON and IXOFF are the rows whose two outcomes differ: kept while keys are read elsewhere,
// off once the run reads them. BRKINT goes on with IGNBRK off, since IGNBRK would discard a break
// before it could raise SIGINT.
const Flag kFlags[] = {
    {"ICANON", &termios::c_lflag, ICANON, After::kOff, After::kOff},
    {"ECHO", &termios::c_lflag, ECHO, After::kOff, After::kOff},
    {"ECHONL", &termios::c_lflag, ECHONL, After::kOff, After::kOff},
    {"IEXTEN", &termios::c_lflag, IEXTEN, After::kOff, After::kOff},
    {"ISIG", &termios::c_lflag, ISIG, After::kKept, After::kOff},
    {"INLCR", &termios::c_iflag, INLCR, After::kOff, After::kOff},
    {"IGNCR", &termios::c_iflag, IGNCR, After::kOff, After::kOff},
    {"ICRNL", &termios::c_iflag, ICRNL, After::kOff, After::kOff},
    {"ISTRIP", &termios::c_iflag, ISTRIP, After::kOff, After::kOff},
    {"PARMRK", &termios::c_iflag, PARMRK, After::kOff, After::kOff},
    {"IGNBRK", &termios::c_iflag, IGNBRK, After::kOff, After::kOff},
    {"BRKINT", &termios::c_iflag, BRKINT, After::kOn, After::kOn},
    {"IXON", &termios::c_iflag, IXON, After::kKept, After::kOff},
    {"IXOFF", &termios::c_iflag, IXOFF, After::kKept, After::kOff},
    {"OPOST", &termios::c_oflag, OPOST, After::kOff, After::kOff},
    {"PARENB", &termios::c_cflag, PARENB, After::kOff, After::kOff},
};

tcflag_t namedBits(tcflag_t termios::*field) {
  // CSIZE is a mask of several bits, not an on/off flag, so it has no row in the table and is
  // counted as named here.
  tcflag_t bits = field == &termios::c_cflag ? CSIZE : 0;
  for (const Flag& flag : kFlags) {
    if (flag.field == field) bits |= flag.bits;
  }
  return bits;
}

termios filledWith(unsigned char byte) {
  termios modes;
  // Filling the bytes reaches c_cc as well as the flag words, so control characters start as 0 or
  // 255.
  std::memset(&modes, byte, sizeof modes);
  return modes;
}

TEST(RawModesTest, EachFlagFromEveryFlagSetAndFromNone) {
  for (const bool readsKeys : {false, true}) {
    for (const unsigned char fill : {0x00, 0xFF}) {
      const termios original = filledWith(fill);
      const termios raw = rawModes(original, readsKeys);
      for (const Flag& flag : kFlags) {
        const After after = readsKeys ? flag.whenKeysRead : flag.whenKeysElsewhere;
        const bool was = (original.*flag.field & flag.bits) != 0;
        const bool is = (raw.*flag.field & flag.bits) != 0;
        // ISIG from 0xFF: keys elsewhere gives kKept, so true as it was; keys read gives kOff, so
        // false.
        const bool expected = after == After::kKept ? was : after == After::kOn;
        EXPECT_EQ(is, expected) << flag.name << (readsKeys ? ", keys read" : ", keys elsewhere")
                                << ", from " << (fill ? "all set" : "none set");
      }
      // The whole field is compared, because a nonzero test would also accept CS6 or CS7.
      EXPECT_EQ(raw.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
      // With VMIN 1 and VTIME 0, a blocking read waits without a timer for at least one byte.
      EXPECT_EQ(raw.c_cc[VMIN], 1);
      EXPECT_EQ(raw.c_cc[VTIME], 0);
      // Everything the table does not name is the terminal's own.
      for (tcflag_t termios::*const field :
           {&termios::c_iflag, &termios::c_oflag, &termios::c_cflag, &termios::c_lflag}) {
        // For c_oflag this is every bit but OPOST.
        const tcflag_t others = ~namedBits(field);
        EXPECT_EQ(raw.*field & others, original.*field & others);
      }
      EXPECT_EQ(raw.c_cc[VINTR], original.c_cc[VINTR]);
      EXPECT_EQ(raw.c_cc[VSUSP], original.c_cc[VSUSP]);
    }
  }
}

}  // namespace
}  // namespace kelpo
