#include "console/number_syntax.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace kelpo {
namespace {

// Exponents beyond this make every non-zero number overflow or vanish; clamping keeps
// the arithmetic on them in range.
constexpr int kExponentLimit = 100000;
// The exponent as written, and the count of digits before the point, are taken in full
// up to this (far beyond any text's length), so that either can make up for the other
// however long the text; only their sum is clamped to the limit above.
constexpr long long kCountCeiling = 1'000'000'000'000;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

int hexDigitValue(char c) {
  if (isDigit(c)) return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool isTypeCharacter(char c) { return c == '%' || c == '&' || c == '!' || c == '#'; }

// Walks the text, skipping blanks inside the number when they are allowed.
class Cursor {
 public:
  Cursor(std::string_view text, BlanksInside blanks) : text_(text), blanks_(blanks) {}

  char peek() {
    skipBlanks();
    return position_ < text_.size() ? text_[position_] : '\0';
  }
  bool atEnd() {
    skipBlanks();
    return position_ >= text_.size();
  }
  void advance() { ++position_; }
  // The position just after the last byte taken, not counting blanks after it.
  std::size_t taken() const { return taken_; }
  void take() { taken_ = ++position_; }

 private:
  void skipBlanks() {
    if (blanks_ == BlanksInside::kIgnored) {
      while (position_ < text_.size() && text_[position_] == ' ') ++position_;
    }
  }

  std::string_view text_;
  BlanksInside blanks_;
  std::size_t position_ = 0;
  std::size_t taken_ = 0;
};

void scanRadix(Cursor& cursor, ScannedNumber& number) {
  cursor.take();  // '&'
  int base = 8;
  const char marker = cursor.peek();
  if (marker == 'H' || marker == 'h') {
    base = 16;
    cursor.take();
  } else if (marker == 'O' || marker == 'o') {
    cursor.take();
  }
  std::uint32_t value = 0;
  for (;;) {
    const int digit = hexDigitValue(cursor.peek());
    if (cursor.atEnd() || digit < 0 || digit >= base) break;
    cursor.take();
    if (!number.radixTooLarge) {
      value = value * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(digit);
      if (value > 0xFFFF) number.radixTooLarge = true;
    }
  }
  number.radixValue = value;
}

// Digits and at most one point. Returns whether any was taken, and adds to the exponent
// the count of digits before the point (less the leading zeros after it).
bool scanMantissa(Cursor& cursor, ScannedNumber& number, long long& exponent) {
  bool seenPoint = false;
  bool seenMantissa = false;
  while (!cursor.atEnd()) {
    const char c = cursor.peek();
    if (c == '.' && !seenPoint) {
      seenPoint = true;
      seenMantissa = true;
      number.pointOrExponent = true;
      cursor.take();
      continue;
    }
    if (!isDigit(c)) break;
    seenMantissa = true;
    cursor.take();
    if (number.digits.empty() && c == '0') {
      if (seenPoint) --exponent;  // a leading zero after the point shifts the scale
      continue;
    }
    number.digits.push_back(c);
    if (!seenPoint && exponent < kCountCeiling) ++exponent;
  }
  return seenMantissa;
}

bool isExponentMarker(char c) { return c == 'E' || c == 'e' || c == 'D' || c == 'd'; }

// E or D, an optional sign and digits: the exponent as written.
long long scanExponent(Cursor& cursor, ScannedNumber& number) {
  number.pointOrExponent = true;
  cursor.take();
  bool negativeExponent = false;
  const char exponentSign = cursor.peek();
  if (!cursor.atEnd() && (exponentSign == '+' || exponentSign == '-')) {
    negativeExponent = exponentSign == '-';
    cursor.take();
  }
  long long written = 0;
  while (!cursor.atEnd() && isDigit(cursor.peek())) {
    if (written < kCountCeiling) written = written * 10 + (cursor.peek() - '0');
    cursor.take();
  }
  return negativeExponent ? -written : written;
}

void scanDecimal(Cursor& cursor, ScannedNumber& number) {
  const char sign = cursor.peek();
  if (sign == '+' || sign == '-') {
    number.negative = sign == '-';
    cursor.take();
  }
  long long exponent = 0;
  const bool seenMantissa = scanMantissa(cursor, number, exponent);
  if (seenMantissa && !cursor.atEnd() && isExponentMarker(cursor.peek())) {
    exponent += scanExponent(cursor, number);
  }
  // Trailing zeros carry no value; dropping them keeps the digit string canonical.
  while (!number.digits.empty() && number.digits.back() == '0') number.digits.pop_back();
  if (exponent > kExponentLimit) exponent = kExponentLimit;
  if (exponent < -kExponentLimit) exponent = -kExponentLimit;
  number.exponent = static_cast<int>(exponent);
}

// The value rounded to a whole number, halves to even, or tooLarge when it has more
// digits than any target can hold.
struct WholeValue {
  std::int64_t value = 0;
  bool tooLarge = false;
};

// A radix value that fits in 16 bits is a signed 16-bit value: &HFFFF is -1.
WholeValue wholeOfRadix(const ScannedNumber& number) {
  WholeValue whole;
  if (number.radixTooLarge) {
    whole.tooLarge = true;
  } else {
    whole.value = number.radixValue >= 0x8000
                      ? static_cast<std::int64_t>(number.radixValue) - 0x10000
                      : number.radixValue;
  }
  return whole;
}

// Whether the whole part, value, rounds up, halves to even. The first fraction digit, and
// whether any non-zero digit follows it, decide the rounding exactly, without passing
// through a binary fraction.
bool roundsUp(const ScannedNumber& number, int integerDigits, std::int64_t value) {
  const auto& digits = number.digits;
  const int firstFraction = integerDigits - (number.exponent < 0 ? -number.exponent : 0);
  int roundingDigit = 0;
  bool beyondHalf = false;
  if (firstFraction >= 0 && static_cast<std::size_t>(firstFraction) < digits.size()) {
    const auto index = static_cast<std::size_t>(firstFraction);
    roundingDigit = digits[index] - '0';
    beyondHalf = index + 1 < digits.size();  // digits never end in a zero
  }
  return roundingDigit > 5 || (roundingDigit == 5 && (beyondHalf || value % 2 == 1));
}

WholeValue roundedWhole(const ScannedNumber& number) {
  if (number.form == ScannedNumber::Form::kRadix) return wholeOfRadix(number);
  WholeValue whole;
  if (number.form == ScannedNumber::Form::kNone || number.digits.empty()) return whole;
  if (number.exponent > 18) {
    whole.tooLarge = true;
    return whole;
  }
  const auto& digits = number.digits;
  const int integerDigits = number.exponent > 0 ? number.exponent : 0;
  std::int64_t value = 0;
  for (int i = 0; i < integerDigits; ++i) {
    const auto index = static_cast<std::size_t>(i);
    value = value * 10 + (index < digits.size() ? digits[index] - '0' : 0);
  }
  if (roundsUp(number, integerDigits, value)) ++value;
  whole.value = number.negative ? -value : value;
  return whole;
}

bool fitsInteger16(const WholeValue& whole) {
  return !whole.tooLarge && whole.value >= std::numeric_limits<std::int16_t>::min() &&
         whole.value <= std::numeric_limits<std::int16_t>::max();
}

bool isWholeInteger16(const ScannedNumber& number) {
  if (number.form == ScannedNumber::Form::kRadix) return !number.radixTooLarge;
  const auto integerDigits = static_cast<long>(number.digits.size());
  if (!number.digits.empty() && number.exponent < integerDigits) return false;  // a fraction
  return fitsInteger16(roundedWhole(number));
}

// The type character's claim about the number: % a whole 16-bit value, & a number
// without point or exponent.
bool typeCharacterFits(const ScannedNumber& number) {
  switch (number.typeCharacter) {
    case '%':
      return isWholeInteger16(number);
    case '&':
      return number.form == ScannedNumber::Form::kRadix || !number.pointOrExponent;
    default:
      return true;
  }
}

template <typename T>
NumberValue<T> toWhole(const ScannedNumber& number) {
  NumberValue<T> result;
  if (!typeCharacterFits(number)) {
    result.fault = NumberFault::kTypeMismatch;
    return result;
  }
  const WholeValue whole = roundedWhole(number);
  if (whole.tooLarge || whole.value < std::numeric_limits<T>::min() ||
      whole.value > std::numeric_limits<T>::max()) {
    result.fault = NumberFault::kOverflow;
    return result;
  }
  result.value = static_cast<T>(whole.value);
  return result;
}

}  // namespace

ScannedNumber scanNumber(std::string_view text, BlanksInside blanks) {
  ScannedNumber number;
  Cursor cursor(text, blanks);
  if (cursor.atEnd()) return number;
  const char first = cursor.peek();
  if (first == '&') {
    number.form = ScannedNumber::Form::kRadix;
    scanRadix(cursor, number);
  } else if (isDigit(first) || first == '.' || first == '+' || first == '-') {
    number.form = ScannedNumber::Form::kDecimal;
    scanDecimal(cursor, number);
  } else {
    return number;
  }
  if (!cursor.atEnd() && isTypeCharacter(cursor.peek())) {
    number.typeCharacter = cursor.peek();
    cursor.take();
  }
  number.length = cursor.taken();
  return number;
}

NumberValue<std::int16_t> toInteger16(const ScannedNumber& number) {
  return toWhole<std::int16_t>(number);
}

NumberValue<std::int32_t> toInteger32(const ScannedNumber& number) {
  return toWhole<std::int32_t>(number);
}

NumberValue<float> toSingle(const ScannedNumber& number) {
  NumberValue<float> result;
  if (!typeCharacterFits(number)) {
    result.fault = NumberFault::kTypeMismatch;
    return result;
  }
  if (number.form == ScannedNumber::Form::kRadix) {
    const WholeValue whole = roundedWhole(number);
    if (whole.tooLarge) {
      result.fault = NumberFault::kOverflow;
    } else {
      result.value = static_cast<float>(whole.value);
    }
    return result;
  }
  if (number.form == ScannedNumber::Form::kNone || number.digits.empty()) return result;
  // strtof rounds the decimal text to the nearest single-precision value in one step.
  const std::string text =
      (number.negative ? "-0." : "0.") + number.digits + "e" + std::to_string(number.exponent);
  const float value = std::strtof(text.c_str(), nullptr);
  if (std::isinf(value)) {
    result.fault = NumberFault::kOverflow;
    return result;
  }
  // Too small to hold: 0 without a message (strtof's ERANGE on underflow is not a fault).
  result.value = value;
  return result;
}

double roundHalfEven(double value) {
  // Not std::nearbyint: that follows whatever rounding mode is in force.
  const double floor = std::floor(value);
  const double fraction = value - floor;
  if (fraction > 0.5) return floor + 1;
  if (fraction < 0.5) return floor;
  return std::fmod(floor, 2.0) == 0 ? floor : floor + 1;
}

}  // namespace kelpo
