/*
 * Checks how numbers are read from text fields: scanNumber finds the numeric beginning and its
 * length, then toInteger32 or toInteger16 makes a whole number of it or reports a fault. Rounding
 * to whole numbers is checked on its own with roundHalfEven.
 */
#include "console/number_syntax.h"

#include <gtest/gtest.h>

namespace kelpo {
namespace {

// A file field holds no blanks; the number is its numeric beginning, and a text that
// is no number is 0.
struct FieldCase {
  std::string_view field;
  std::size_t length;
  NumberFault fault;
  std::int32_t value;
};

TEST(NumberSyntaxTest, FileFieldsTakeTheirNumericBeginning) {
  // For "7.5x" the scan stops after three characters and 7.5 rounds to the even 8. In "40000%" the
  // sign belongs to the number, and the result is a type mismatch although 40000 alone would fit
  // in 32 bits.
  const FieldCase cases[] = {
      {"12AB", 2, NumberFault::kNone, 12},
      {"NONE", 0, NumberFault::kNone, 0},
      {"", 0, NumberFault::kNone, 0},
      {"-5", 2, NumberFault::kNone, -5},
      {"65535", 5, NumberFault::kNone, 65535},
      {"2147483647", 10, NumberFault::kNone, 2147483647},
      {"2147483648", 10, NumberFault::kOverflow, 0},
      {"-2147483648", 11, NumberFault::kNone, -2147483647 - 1},
      {"7.5x", 3, NumberFault::kNone, 8},
      {"40000%", 6, NumberFault::kTypeMismatch, 0},
      {"&HFF", 4, NumberFault::kNone, 255},
      {"1e3\t", 3, NumberFault::kNone, 1000},
  };
  for (const auto& c : cases) {
    const auto number = scanNumber(c.field, BlanksInside::kEndNumber);
    EXPECT_EQ(number.length, c.length) << c.field;
    const auto value = toInteger32(number);
    EXPECT_EQ(value.fault, c.fault) << c.field;
    // After a fault the value is not compared, so the 0 in those rows is only a filler.
    if (value.fault == NumberFault::kNone) {
      EXPECT_EQ(value.value, c.value) << c.field;
    }
  }
}

TEST(NumberSyntaxTest, ABlankEndsAFileNumber) {
  const auto number = scanNumber("1 000", BlanksInside::kEndNumber);
  EXPECT_EQ(number.length, 1u);
  EXPECT_EQ(toInteger16(number).value, 1);
  EXPECT_EQ(toInteger16(scanNumber("32768", BlanksInside::kEndNumber)).fault,
            NumberFault::kOverflow);
}

TEST(NumberSyntaxTest, RoundHalfEvenOnReals) {
  // A half goes to the even neighbour: 1.5 and 2.5 both give 2. 1e30 is far beyond the integer
  // types and has to come back unchanged.
  const std::pair<double, double> cases[] = {{0.5, 0},   {1.5, 2},      {2.5, 2},
                                             {-2.5, -2}, {999.5, 1000}, {0.4, 0},
                                             {2.6, 3},   {-0.5, -0},    {1e30, 1e30}};
  for (const auto& [in, out] : cases) EXPECT_EQ(roundHalfEven(in), out) << in;
}

}  // namespace
}  // namespace kelpo
