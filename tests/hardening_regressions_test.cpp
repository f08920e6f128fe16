// Defects the hardening work found outside the file and terminal tests, each pinned by
// the case that showed it.
#include <gtest/gtest.h>

#include <string>

#include "console/number_syntax.h"

namespace kelpo {
namespace {

// The exponent as written stopped growing at seven digits, and the digits before the
// point were counted only up to 100000, so a number whose long run of zeros was made up
// by an exponent as long got the wrong power of ten. (No file field or typed line is
// long enough for it; the scan is right for any text all the same.)
TEST(HardeningRegressionsTest, AWrittenExponentCountsInFullAgainstAsManyZeros) {
  const std::string million(1000000, '0');
  const std::string hundredThousand(100000, '0');
  struct Case {
    std::string text;
    float value;
  };
  const Case cases[] = {
      {"." + million + "1E1000001", 1.0f},
      {"." + million + "25E1000001", 2.5f},
      {"1" + hundredThousand + "E-100000", 1.0f},
      {"1" + hundredThousand + "E-100001", 0.1f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(c.text.size() - 12));
    const NumberValue<float> number = toSingle(scanNumber(c.text, BlanksInside::kEndNumber));
    EXPECT_EQ(number.fault, NumberFault::kNone);
    EXPECT_EQ(number.value, c.value);
  }
}

}  // namespace
}  // namespace kelpo
