/*
 * Checks how a typed line becomes a text, a 16-bit integer or a single-precision value, or is
 * turned down with a reason for asking again. Each table row holds a line, the expected reason and
 * the expected value; the loop below the table passes the line to the converter and compares the
 * reason first. The value is compared only when the result was accepted, so in a refused row it is
 * a filler. Failure messages put the line in quotes, which keeps blanks at its ends visible.
 */
#include "console/input_conversion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kelpo {
namespace {

struct TextCase {
  std::string_view line;
  RedoReason redo;
  std::string_view value;
};

// Blanks, tabs and newlines go at the front, but a tab at the end stays. A comma outside quotes
// refuses the line, while a quote that opens the line protects it. Text behind the closing quote
// is refused; a quote left open runs to the end of the line and keeps the blanks there.
TEST(ConvertTextTest, FollowsTheTypedTextRules) {
  const TextCase cases[] = {
      {"", RedoReason::kNone, ""},
      {"     ", RedoReason::kNone, ""},
      {"  Tamsel  ", RedoReason::kNone, "Tamsel"},
      {"\t\n Tamsel", RedoReason::kNone, "Tamsel"},
      {"Tamsel\t", RedoReason::kNone, "Tamsel\t"},
      {"mixed Case", RedoReason::kNone, "mixed Case"},
      {"Smith, John", RedoReason::kPlain, ""},
      {",", RedoReason::kPlain, ""},
      {"\"Smith, John\"", RedoReason::kNone, "Smith, John"},
      {"  \"Smith, John\"   ", RedoReason::kNone, "Smith, John"},
      {"\"Smith, John\" x", RedoReason::kPlain, ""},
      {"\"open, to the end  ", RedoReason::kNone, "open, to the end  "},
      {"\"\"", RedoReason::kNone, ""},
      {"say \"hi\"", RedoReason::kNone, "say \"hi\""},
  };
  for (const auto& c : cases) {
    const auto result = convertText(c.line);
    EXPECT_EQ(result.redo, c.redo) << '"' << c.line << '"';
    if (result.accepted()) {
      EXPECT_EQ(result.value, c.value) << '"' << c.line << '"';
    }
  }
}

// value is as wide as the result, so the table can state both limits, -32768 and 32767, but
// nothing beyond them; overflow rows carry 0.
struct IntegerCase {
  std::string_view line;
  RedoReason redo;
  std::int16_t value;
};

// A half goes to the even neighbour: 2.5 gives 2, 3.5 gives 4, and 32767.5 would give 32768, so it
// overflows. Hex digits fill 16 bits as two's complement: &HFFFF is -1, while &H10000 needs a 17th
// bit. A number that does not suit its suffix is a type mismatch, as 40000% is; 40000& suits its
// suffix but overflows the result. Blanks inside a number are skipped, a leading tab is not.
TEST(ConvertIntegerTest, RoundsHalfToEvenAndChecksTheRange) {
  const IntegerCase cases[] = {
      {"", RedoReason::kNone, 0},
      {"   ", RedoReason::kNone, 0},
      {"-", RedoReason::kNone, 0},
      {"+", RedoReason::kNone, 0},
      {".", RedoReason::kNone, 0},
      {"5", RedoReason::kNone, 5},
      {"  +5  ", RedoReason::kNone, 5},
      {"-2", RedoReason::kNone, -2},
      {"1 000", RedoReason::kNone, 1000},
      {"- 1 2", RedoReason::kNone, -12},
      {"2.5", RedoReason::kNone, 2},
      {"3.5", RedoReason::kNone, 4},
      {"-2.5", RedoReason::kNone, -2},
      {"0.5", RedoReason::kNone, 0},
      {"2.5000001", RedoReason::kNone, 3},
      {"2.4999999999999999999999", RedoReason::kNone, 2},
      {"1.5E1", RedoReason::kNone, 15},
      {"25d-1", RedoReason::kNone, 2},
      {"1e", RedoReason::kNone, 1},
      {"0.0004e4", RedoReason::kNone, 4},
      {"32767", RedoReason::kNone, 32767},
      {"-32768", RedoReason::kNone, -32768},
      {"32767.5", RedoReason::kOverflow, 0},
      {"32768", RedoReason::kOverflow, 0},
      {"-32769", RedoReason::kOverflow, 0},
      {"1E30", RedoReason::kOverflow, 0},
      {"99999999999999999999999", RedoReason::kOverflow, 0},
      {"&HFFFF", RedoReason::kNone, -1},
      {"&h7fff", RedoReason::kNone, 32767},
      {"&H8000", RedoReason::kNone, -32768},
      {"&H10000", RedoReason::kOverflow, 0},
      {"&O17", RedoReason::kNone, 15},
      {"&17", RedoReason::kNone, 15},
      {"&H", RedoReason::kNone, 0},
      {"&18", RedoReason::kPlain, 0},
      {"7%", RedoReason::kNone, 7},
      {"7&", RedoReason::kNone, 7},
      {"7!", RedoReason::kNone, 7},
      {"7#", RedoReason::kNone, 7},
      {"2.0%", RedoReason::kNone, 2},
      {"2.5%", RedoReason::kTypeMismatch, 0},
      {"40000%", RedoReason::kTypeMismatch, 0},
      {"40000&", RedoReason::kOverflow, 0},
      {"1.5&", RedoReason::kTypeMismatch, 0},
      {"1E2&", RedoReason::kTypeMismatch, 0},
      {"abc", RedoReason::kPlain, 0},
      {"12abc", RedoReason::kPlain, 0},
      {"7%%", RedoReason::kPlain, 0},
      {"1,2", RedoReason::kPlain, 0},
      {"E5", RedoReason::kPlain, 0},
      {"1..2", RedoReason::kPlain, 0},
      {"\t5", RedoReason::kPlain, 0},
  };
  for (const auto& c : cases) {
    const auto result = convertInteger(c.line);
    EXPECT_EQ(result.redo, c.redo) << '"' << c.line << '"';
    if (result.accepted()) {
      EXPECT_EQ(result.value, c.value) << '"' << c.line << '"';
    }
  }
}

struct RealCase {
  std::string_view line;
  RedoReason redo;
  float value;
};

// 16777217 is 2^24 + 1, halfway between two floats, and goes to the even one, 16777216. A number
// too large overflows, but one too small, such as 1E-50, becomes zero.
TEST(ConvertRealTest, TakesTheNearestSinglePrecisionValue) {
  const RealCase cases[] = {
      {"", RedoReason::kNone, 0.0f},
      {"2.5E1", RedoReason::kNone, 25.0f},
      {"1.0", RedoReason::kNone, 1.0f},
      {"0.1", RedoReason::kNone, 0.1f},
      {"-7", RedoReason::kNone, -7.0f},
      {"999.5", RedoReason::kNone, 999.5f},
      {"16777217", RedoReason::kNone, 16777216.0f},
      {"3.4E38", RedoReason::kNone, 3.4e38f},
      {"1E39", RedoReason::kOverflow, 0.0f},
      {"-1E39", RedoReason::kOverflow, 0.0f},
      {"1E-50", RedoReason::kNone, 0.0f},
      {"&HFFFF", RedoReason::kNone, -1.0f},
      {"2.5%", RedoReason::kTypeMismatch, 0.0f},
      {"2.5!", RedoReason::kNone, 2.5f},
      {"2.5#", RedoReason::kNone, 2.5f},
      {"4 . 7", RedoReason::kNone, 4.7f},
      {"x", RedoReason::kPlain, 0.0f},
  };
  for (const auto& c : cases) {
    const auto result = convertReal(c.line);
    EXPECT_EQ(result.redo, c.redo) << '"' << c.line << '"';
    if (result.accepted()) {
      // An exact comparison: a result one float away from 0.1f or 4.7f fails.
      EXPECT_EQ(result.value, c.value) << '"' << c.line << '"';
    }
  }
}

TEST(ConvertRealTest, MessagesNameTheRedoReason) {
  EXPECT_EQ(redoMessage(RedoReason::kOverflow), "Overflow");
  EXPECT_EQ(redoMessage(RedoReason::kTypeMismatch), "Type mismatch");
  EXPECT_EQ(redoMessage(RedoReason::kPlain), "");
}

}  // namespace
}  // namespace kelpo
