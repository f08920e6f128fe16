/*
 * Works out the outcome and value a number text must give. Both entry points split the text into a
 * Parsed, then settle in turn a text that is no number, a type character that does not fit, and
 * the range; the first fault met is the answer. Radix numbers become signed 16-bit values, while
 * decimals are rebuilt as plain text for strtod or strtof, with Exact keeping the digits for
 * questions a double cannot settle. The results rely on the process keeping '.' as its decimal
 * point and rounding to nearest, halves to even.
 */
#include "fuzz/number_oracle.h"

#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

namespace kelpo::fuzzing {
namespace {

// Far beyond any exponent a value of a few hundred digits can come back from.
constexpr long long kExponentCeiling = 1'000'000'000;

// The parts of a number text as parse found them. A default one means no number, which is why
// parse returns Parsed{} to reject a text.
struct Parsed {
  enum class Kind { kNoNumber, kDecimal, kRadix } kind = Kind::kNoNumber;
  bool negative = false;
  std::string integerDigits;
  std::string fractionDigits;
  // Kept apart from the digits because "5." has a point and no fraction, and the point alone makes
  // "5.&" a type mismatch.
  bool point = false;
  bool exponentMarker = false;
  bool exponentNegative = false;
  std::string exponentDigits;
  unsigned long radixValue = 0;  // saturates above 0xFFFF
  char type = 0;
};

bool digit(char c) { return c >= '0' && c <= '9'; }

// Gives -1 for a character that is no digit of the base, so in base 8 the digits 8 and 9 end the
// number just as letters do.
int digitIn(char c, int base) {
  int value = -1;
  if (digit(c)) value = c - '0';
  if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
  if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
  return value < base ? value : -1;
}

// Typed blanks vanish first, so a typed "1 2" is 12; in a file field the blank stays and ends the
// number at 1.
Parsed parse(std::string_view text, NumberForm form) {
  std::string s;
  for (const char c : text) {
    if (c != ' ' || form == NumberForm::kFileField) s += c;
  }
  Parsed p;
  std::size_t i = 0;
  // Past the end this gives '\0', which matches none of the characters looked for below, so
  // looking ahead needs no length check.
  const auto at = [&](std::size_t k) { return k < s.size() ? s[k] : '\0'; };
  // An empty text, or a typed line of blanks only, is a decimal without digits and so counts as 0,
  // not as no number.
  if (s.empty()) {
    p.kind = Parsed::Kind::kDecimal;
    return p;
  }
  if (s[0] == '&') {
    p.kind = Parsed::Kind::kRadix;
    int base = 8;
    i = 1;
    if (at(i) == 'H' || at(i) == 'h') {
      base = 16;
      ++i;
    } else if (at(i) == 'O' || at(i) == 'o') {
      ++i;
    }
    while (i < s.size() && digitIn(s[i], base) >= 0) {
      // Once above 0xFFFF the value stays put, at most 0xFFFFF, while the remaining digits are
      // still consumed. Leaving them unread would make a long typed number look like one with
      // trailing characters.
      if (p.radixValue <= 0xFFFF) p.radixValue = p.radixValue * base + digitIn(s[i], base);
      ++i;
    }
  } else {
    if (at(i) == '+' || at(i) == '-') p.negative = s[i++] == '-';
    while (digit(at(i))) p.integerDigits += s[i++];
    if (at(i) == '.') {
      p.point = true;
      ++i;
      while (digit(at(i))) p.fractionDigits += s[i++];
    }
    const char marker = at(i);
    // The exponent letter needs a digit or a point before it, so "E5" consumes nothing and is no
    // number.
    if ((!p.integerDigits.empty() || p.point) &&
        (marker == 'E' || marker == 'e' || marker == 'D' || marker == 'd')) {
      p.exponentMarker = true;
      ++i;
      if (at(i) == '+' || at(i) == '-') p.exponentNegative = s[i++] == '-';
      while (digit(at(i))) p.exponentDigits += s[i++];
    }
    // A lone sign or point has moved i and passes as a decimal zero.
    if (i == 0) return Parsed{};
    p.kind = Parsed::Kind::kDecimal;
  }
  const char type = at(i);
  if (i < s.size() && (type == '%' || type == '&' || type == '!' || type == '#')) {
    p.type = type;
    ++i;
  }
  // Characters left over reject a typed line but are ignored in a file field.
  if (i != s.size() && form == NumberForm::kTyped) return Parsed{};
  return p;
}

// A decimal magnitude as digits x 10^scale: digits without leading or trailing zeros,
// empty for zero.
struct Exact {
  std::string digits;
  long long scale = 0;
};

Exact exactOf(const Parsed& p) {
  long long exponent = 0;
  for (const char c : p.exponentDigits) {
    // Clamping at each digit keeps the product within long long however many exponent digits there
    // are.
    exponent = std::min(exponent * 10 + (c - '0'), kExponentCeiling);
  }
  if (p.exponentNegative) exponent = -exponent;
  Exact x{p.integerDigits + p.fractionDigits,
          exponent - static_cast<long long>(p.fractionDigits.size())};
  // For zero no such digit is found and the whole string goes, leaving empty digits and a scale
  // that means nothing. Otherwise "0.0250" ends as digits 25 with scale -3.
  x.digits.erase(0, x.digits.find_first_not_of('0'));
  while (!x.digits.empty() && x.digits.back() == '0') {
    x.digits.pop_back();
    ++x.scale;
  }
  return x;
}

// The magnitude as a whole number, when it is one and below 10^15.
std::optional<long long> wholeOf(const Exact& x) {
  if (x.digits.empty()) return 0;
  // With trailing zeros gone, a negative scale proves a real fraction: "1.50E1" is 15 with scale 0
  // and passes. The limit of 15 places also keeps stoll and the loop below from overflowing.
  if (x.scale < 0 || static_cast<long long>(x.digits.size()) + x.scale > 15) return {};
  long long value = std::stoll(x.digits);
  for (long long k = 0; k < x.scale; ++k) value *= 10;
  return value;
}

// -1, 0 or 1 as a is below, equal to or above b; both non-zero.
int compare(const Exact& a, const Exact& b) {
  // Size plus scale places the first digit. When the places agree, padding with zeros to one
  // length makes text order the order of the numbers: 2.5 against 2.500001 compares "2500000" with
  // "2500001".
  const long long leadA = static_cast<long long>(a.digits.size()) + a.scale;
  const long long leadB = static_cast<long long>(b.digits.size()) + b.scale;
  if (leadA != leadB) return leadA < leadB ? -1 : 1;
  const std::size_t length = std::max(a.digits.size(), b.digits.size());
  std::string paddedA = a.digits;
  std::string paddedB = b.digits;
  paddedA.resize(length, '0');
  paddedB.resize(length, '0');
  return paddedA < paddedB ? -1 : paddedA > paddedB ? 1 : 0;
}

// Missing parts are filled with 0 and the type character is left out: "-.5D3" becomes "-0.5e3".
std::string cleanedText(const Parsed& p) {
  std::string text = p.negative ? "-" : "";
  text += p.integerDigits.empty() ? "0" : p.integerDigits;
  text += "." + p.fractionDigits + "e";
  text += p.exponentNegative ? "-" : "";
  text += p.exponentDigits.empty() ? "0" : p.exponentDigits;
  return text;
}

// Reads the value as 16-bit two's complement, so 0xFFFF is -1 and 0x8000 is -32768. It must not
// exceed 0xFFFF, which both callers check first.
std::int16_t signedRadix(unsigned long value) {
  return static_cast<std::int16_t>(value >= 0x8000 ? static_cast<long>(value) - 0x10000
                                                   : static_cast<long>(value));
}

// The type character's claim does not hold for the number.
bool typeMismatch(const Parsed& p) {
  // Whatever the target, % claims a whole 16-bit value.
  if (p.type == '&') return p.kind == Parsed::Kind::kDecimal && (p.point || p.exponentMarker);
  if (p.type != '%') return false;
  if (p.kind == Parsed::Kind::kRadix) return p.radixValue > 0xFFFF;
  const std::optional<long long> whole = wholeOf(exactOf(p));
  // Neither a fraction nor 10^15 and above can be a 16-bit whole: "1.5%" is a mismatch, while
  // "1E2%" goes on as 100.
  if (!whole) return true;
  // The sign comes before the range check, so "-32768%" fits and "32768%" does not.
  const long long value = p.negative ? -*whole : *whole;
  return value < -32768 || value > 32767;
}

// The decimal magnitude rounded to a whole number, halves to even; nothing when it is
// far beyond any 32-bit range.
std::optional<long long> roundedMagnitude(const Parsed& p) {
  const double d = std::fabs(std::strtod(cleanedText(p).c_str(), nullptr));
  if (!std::isfinite(d) || d >= 1e12) return {};
  const double below = std::floor(d);
  // Below 10^12 every half is exactly a double, so a number beside a tie may round onto it but not
  // across it. Any other d therefore already lies on the right side.
  if (d - below != 0.5) return static_cast<long long>(std::nearbyint(d));
  // d is a tie; the number itself may lie just off it, by less than d can show.
  const Exact x = exactOf(p);
  // Builds the tie in decimal: for 2.5 this is 5, and 5 * 5 with scale -1 is 2.5 again. An odd
  // number times 5 ends in 5, so the digits have no trailing zero, as Exact requires.
  const auto doubled = static_cast<long long>(2 * d);  // odd
  const Exact tie{std::to_string(doubled * 5), -1};
  // 2.5 followed by many zeros and a 1 gives the double 2.5 but compares above the tie, so it
  // becomes 3; 2.5 itself goes to the even 2.
  const int side = compare(x, tie);
  if (side > 0) return static_cast<long long>(below) + 1;
  if (side < 0) return static_cast<long long>(below);
  return static_cast<long long>(std::nearbyint(d));
}

}  // namespace

ExpectedInteger expectedInteger(std::string_view text, NumberForm form, long long lowest,
                                long long highest) {
  const Parsed p = parse(text, form);
  if (p.kind == Parsed::Kind::kNoNumber) {
    // A file field that is no number reads as 0; a typed one is asked again.
    return {form == NumberForm::kTyped ? Expected::kRedo : Expected::kValue};
  }
  // Asked before any range, so "70000%" is a type mismatch and not an Overflow.
  if (typeMismatch(p)) return {Expected::kTypeMismatch};
  if (p.kind == Parsed::Kind::kRadix) {
    // Radix numbers are 16 bits wide whatever the target, so lowest and highest play no part:
    // "&H10000" overflows a 32-bit field too.
    if (p.radixValue > 0xFFFF) return {Expected::kOverflow};
    return {Expected::kValue, signedRadix(p.radixValue)};
  }
  const std::optional<long long> magnitude = roundedMagnitude(p);
  if (!magnitude) return {Expected::kOverflow};
  const long long value = p.negative ? -*magnitude : *magnitude;
  if (value < lowest || value > highest) return {Expected::kOverflow};
  return {Expected::kValue, value};
}

ExpectedReal expectedReal(std::string_view line) {
  const Parsed p = parse(line, NumberForm::kTyped);
  if (p.kind == Parsed::Kind::kNoNumber) return {Expected::kRedo};
  if (typeMismatch(p)) return {Expected::kTypeMismatch};
  if (p.kind == Parsed::Kind::kRadix) {
    if (p.radixValue > 0xFFFF) return {Expected::kOverflow};
    return {Expected::kValue, static_cast<float>(signedRadix(p.radixValue))};
  }
  // Rounds straight from the text to float; going through a double would round twice and could
  // miss the nearest float. A number too small for a float stays a value, and only infinity is an
  // Overflow.
  const float value = std::strtof(cleanedText(p).c_str(), nullptr);
  if (std::isinf(value)) return {Expected::kOverflow};
  return {Expected::kValue, value};
}

}  // namespace kelpo::fuzzing
