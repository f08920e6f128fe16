/*
 * Pins the fixed texts of several failure numbers and the printed form of the code location that a
 * RuntimeFailure carries.
 */
#include "console/failure.h"

#include <gtest/gtest.h>

#include <cctype>

namespace kelpo {
namespace {

TEST(FailureTest, KnownNumbersHaveTheirTextsAndOthersAreUnprintable) {
  EXPECT_EQ(failureText(5), "Illegal function call");
  EXPECT_EQ(failureText(62), "Input past end of file");
  EXPECT_EQ(failureText(75), "Path/File access error");
  EXPECT_EQ(failureText(68), "Device unavailable");
  // 1 and 255 share one fallback text.
  EXPECT_EQ(failureText(1), "Unprintable error");
  EXPECT_EQ(failureText(255), "Unprintable error");
}

TEST(FailureTest, LocationIsTwoGroupsOfFourUpperCaseHexDigitsNamingThePlace) {
  const RuntimeFailure here(61);
  const RuntimeFailure there(61);
  const std::string text = formatCodeLocation(here.location());
  ASSERT_EQ(text.size(), 9u);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    EXPECT_TRUE(i == 4 ? c == ':' : (std::isdigit(c) || (c >= 'A' && c <= 'F'))) << text;
  }
  EXPECT_EQ(here.location().segment, there.location().segment);
  // Keep the two declarations directly one after the other: their offsets must differ by exactly
  // 1.
  EXPECT_EQ(there.location().offset, here.location().offset + 1);
  // Each half is padded to four digits, so 0x1F prints as 001F.
  EXPECT_EQ(formatCodeLocation({0x00AB, 0x1F}), "00AB:001F");
}

}  // namespace
}  // namespace kelpo
