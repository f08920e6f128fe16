// What a typed number line must give, worked out apart from the console's own number
// code: the line is cleaned (blanks dropped, the exponent letter made an 'e'), checked
// against the number grammar, and its value taken from the C library's correctly
// rounded strtod / strtof. Only ties, which a double cannot tell from a near miss, are
// settled by comparing the decimal digits exactly.
#pragma once

#include <cstdint>
#include <string_view>

namespace kelpo::fuzzing {

enum class Expected { kValue, kRedo, kOverflow, kTypeMismatch };

enum class NumberForm {
  kTyped,      // blanks anywhere are ignored; nothing else may follow the number
  kFileField,  // a blank ends the number, and whatever follows it is not read
};

struct ExpectedInteger {
  Expected outcome = Expected::kValue;
  long long value = 0;
};

struct ExpectedReal {
  Expected outcome = Expected::kValue;
  float value = 0;
};

// A whole-number target of the range lowest..highest (16 or 32 bits).
ExpectedInteger expectedInteger(std::string_view text, NumberForm form, long long lowest,
                                long long highest);
// A single-precision target of a typed line.
ExpectedReal expectedReal(std::string_view line);

}  // namespace kelpo::fuzzing
