#include "terminal/internal/capability_scan.h"

#include <cctype>
#include <string_view>

namespace kelpo {
namespace {

// The operators that take their operands from the stack and push numbers, and the
// if-then-else marks: arithmetic, bit and logical operators, comparisons, %i.
constexpr std::string_view kStackOperators = "+-*/m&|^=<>AO!~i?te;";
// printf-like conversions of a number.
constexpr std::string_view kNumberConversions = "doxXc";

bool isDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }
bool isLetter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }

bool isPrintfFlag(char c) { return c == '-' || c == '+' || c == '#' || c == ' '; }

// The position just after the digits that start at i.
std::size_t afterDigits(std::string_view text, std::size_t i) {
  while (i < text.size() && isDigit(text[i])) ++i;
  return i;
}

// A printf-like conversion with flags, width or precision (%:-3d, %03x, %.2d), from
// just after its %. Returns the length taken, 0 for one that is not a number's.
std::size_t formattedNumber(std::string_view rest) {
  std::size_t i = 0;
  if (i < rest.size() && rest[i] == ':') ++i;
  while (i < rest.size() && isPrintfFlag(rest[i])) ++i;
  i = afterDigits(rest, i);
  if (i < rest.size() && rest[i] == '.') i = afterDigits(rest, i + 1);
  if (i == 0 || i >= rest.size() || kNumberConversions.find(rest[i]) == std::string_view::npos) {
    return 0;
  }
  return i + 1;
}

// %p1..%p9 (a parameter, 1 to the numbers given), %Pa / %ga (set and get a variable).
std::size_t pushOrVariable(std::string_view rest, int numbers) {
  if (rest.size() < 2) return 0;
  if (rest[0] == 'p') return rest[1] >= '1' && rest[1] <= '0' + numbers ? 2 : 0;
  return isLetter(rest[1]) ? 2 : 0;
}

// %'c' (a character constant) and %{nn} (an integer constant).
std::size_t constant(std::string_view rest) {
  if (rest[0] == '\'') return rest.size() >= 3 && rest[2] == '\'' ? 3 : 0;
  const std::size_t i = afterDigits(rest, 1);
  return i > 1 && i < rest.size() && rest[i] == '}' ? i + 1 : 0;
}

// The length of the item after a %, or 0 when it is not allowed.
std::size_t itemLength(std::string_view rest, int numbers) {
  if (rest.empty()) return 0;
  const char c = rest[0];
  if (c == '%' || kNumberConversions.find(c) != std::string_view::npos ||
      kStackOperators.find(c) != std::string_view::npos) {
    return 1;
  }
  if (c == 'p' || c == 'P' || c == 'g') return pushOrVariable(rest, numbers);
  if (c == '\'' || c == '{') return constant(rest);
  return formattedNumber(rest);
}

}  // namespace

bool expandsSafely(std::string_view capability, int numbers) {
  for (std::size_t i = 0; i < capability.size(); ++i) {
    if (capability[i] != '%') continue;
    const std::size_t length = itemLength(capability.substr(i + 1), numbers);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

}  // namespace kelpo
