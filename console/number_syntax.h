// The number syntax shared by typed input and the number fields of the settings files:
// sign, digits, decimal point, exponent (E or D), the &H / &O radix forms and one type
// character. Scanning is pure: it reads bytes and describes the number it found; the
// conversions then round or range-check it for an integer or single-precision target.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kelpo {

struct ScannedNumber {
  enum class Form {
    kNone,     // nothing that starts a number (an empty text included)
    kDecimal,  // sign, digits, point, exponent; a lone sign or point is 0
    kRadix,    // &H hexadecimal or &O (or & alone) octal
  };
  Form form = Form::kNone;
  std::size_t length = 0;  // bytes taken, blanks inside and the type character included
  bool negative = false;
  // Decimal form: value = 0.<digits> x 10^exponent, digits without leading zeros
  // (empty for zero).
  std::string digits;
  int exponent = 0;
  bool pointOrExponent = false;  // the number was written with a point or an exponent
  // Radix form: the value as written; above 0xFFFF it cannot be taken.
  std::uint32_t radixValue = 0;
  bool radixTooLarge = false;
  char typeCharacter = 0;  // '%', '&', '!', '#' or 0
};

enum class BlanksInside {
  kEndNumber,  // a blank ends the number (a file field never holds one)
  kIgnored,    // typed input: "1 000" is one thousand
};

// Scans the number at the start of the text (leading blanks are not skipped).
ScannedNumber scanNumber(std::string_view text, BlanksInside blanks);

enum class NumberFault { kNone, kOverflow, kTypeMismatch };

template <typename T>
struct NumberValue {
  T value{};
  NumberFault fault = NumberFault::kNone;
};

// Rounds to the nearest whole number, halves to the even neighbour, and checks the
// range and the type character. A number of Form::kNone is 0.
NumberValue<std::int16_t> toInteger16(const ScannedNumber& number);
NumberValue<std::int32_t> toInteger32(const ScannedNumber& number);
// The nearest single-precision value; beyond its range an overflow, too small a 0.
NumberValue<float> toSingle(const ScannedNumber& number);

// A real rounded to the nearest whole number, halves to the even neighbour, as a real.
double roundHalfEven(double value);

}  // namespace kelpo
