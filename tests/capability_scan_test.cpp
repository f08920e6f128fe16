// The look at a terminfo string before it is expanded: what real entries use passes,
// what would make the expansion read text or numbers it was not given does not.
#include "terminal/internal/capability_scan.h"

#include <gtest/gtest.h>

namespace kelpo {
namespace {

TEST(CapabilityScanTest, OnlyNumbersAndOnlyTheParametersGiven) {
  struct Case {
    const char* capability;
    int numbers;
    bool safe;
  };
  const Case cases[] = {
      // From real entries (xterm, linux, vt100, screen, the colours of 256-colour ones).
      {"\x1b[%i%p1%d;%p2%dH", 2, true},
      {"\x1b[%i%p1%d;%p2%dr", 2, true},
      {"\x1b[%p1%dX", 1, true},
      {"\x1b[%p1%d q", 1, true},
      {"\x1b[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m", 1, true},
      {"\x1b[%i%p1%02d;%p2%02dH", 2, true},
      {"%p1%c%p2%'\x20'%+%c", 2, true},
      {"%p1%Pa%ga%:-3x%%", 1, true},
      {"plain, no parameters", 0, true},
      // Text where numbers are given, parameters past those given, and the unknown.
      {"%p1%s%p2%s", 2, false},
      {"%p1%s", 1, false},
      {"\x1b[%i%p1%d;%p2%d%p9%sH", 2, false},
      {"\x1b[%p3%dm", 2, false},
      {"\x1b[%p1%dm", 0, false},
      {"%p0%d", 1, false},
      {"%p1%l%d", 1, false},
      {"%p1%:-10s", 1, false},
      {"%p1%z", 1, false},
      {"%p1%d%", 1, false},
      {"%{12", 1, false},
      {"%'a", 1, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(expandsSafely(c.capability, c.numbers), c.safe) << c.capability;
  }
}

}  // namespace
}  // namespace kelpo
