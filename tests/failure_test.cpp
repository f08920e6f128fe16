#include "console/failure.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace kelpo {
namespace {

TEST(FailureTest, KnownNumbersHaveTheirTextsAndOthersAreUnprintable) {
  EXPECT_EQ(failureText(5), "Illegal function call");
  EXPECT_EQ(failureText(62), "Input past end of file");
  EXPECT_EQ(failureText(75), "Path/File access error");
  EXPECT_EQ(failureText(68), "Device unavailable");
  EXPECT_EQ(failureText(1), "Unprintable error");
  EXPECT_EQ(failureText(255), "Unprintable error");
}

TEST(FailureTest, LocationIsTwoGroupsOfFourUpperCaseHexDigitsNamingThePlace) {
  const RuntimeFailure here(61);
  const RuntimeFailure there(61);
  const std::string shown = formatCodeLocation(here.location());
  ASSERT_EQ(shown.size(), 9u);
  for (std::size_t i = 0; i < shown.size(); ++i) {
    if (i == 4) {
      EXPECT_EQ(shown[i], ':');
    } else {
      EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(shown[i])) ||
                  (shown[i] >= 'A' && shown[i] <= 'F'))
          << shown;
    }
  }
  EXPECT_EQ(here.location().segment, there.location().segment);
  EXPECT_EQ(there.location().offset, here.location().offset + 1);
  EXPECT_EQ(formatCodeLocation({0x00AB, 0x1F}), "00AB:001F");
}

}  // namespace
}  // namespace kelpo
