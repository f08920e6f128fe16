/*
 * Converts one typed line to text, a 16-bit integer or a float, or gives the reason to ask again.
 * Both number types share convertNumber, which scans the line and leaves the range to the
 * converter passed in. Text follows its own rules for quotes, commas and blanks. A refused line
 * keeps the default value, so callers test accepted() first.
 */
#include "console/input_conversion.h"

#include "console/failure.h"
#include "console/number_syntax.h"

namespace kelpo {
namespace {

bool isLeadingSpace(char c) { return c == ' ' || c == '\t' || c == '\n'; }

std::string_view skipBlanks(std::string_view text) {
  const auto start = text.find_first_not_of(' ');
  return start == std::string_view::npos ? std::string_view{} : text.substr(start);
}

RedoReason redoFor(NumberFault fault) {
  switch (fault) {
    case NumberFault::kNone:
      return RedoReason::kNone;
    case NumberFault::kOverflow:
      return RedoReason::kOverflow;
    case NumberFault::kTypeMismatch:
      return RedoReason::kTypeMismatch;
  }
  return RedoReason::kPlain;
}

// Scans a typed number: blanks before and inside it are ignored, and nothing but blanks
// may follow it. An empty line is 0.
template <typename T, typename Convert>
Conversion<T> convertNumber(std::string_view line, Convert convert) {
  Conversion<T> result;
  const std::string_view text = skipBlanks(line);
  if (text.empty()) return result;
  const ScannedNumber number = scanNumber(text, BlanksInside::kIgnored);
  // Anything left after the number refuses the whole line rather than cutting it short.
  if (number.form == ScannedNumber::Form::kNone ||
      !skipBlanks(text.substr(number.length)).empty()) {
    result.redo = RedoReason::kPlain;
    return result;
  }
  const NumberValue<T> value = convert(number);
  result.redo = redoFor(value.fault);
  if (result.accepted()) result.value = value.value;
  return result;
}

}  // namespace

Conversion<std::string> convertText(std::string_view line) {
  Conversion<std::string> result;
  // Leading tabs and newlines go as well as spaces, while the trimming at the end takes spaces
  // only.
  std::size_t start = 0;
  while (start < line.size() && isLeadingSpace(line[start])) ++start;
  const std::string_view text = line.substr(start);
  if (!text.empty() && text.front() == '"') {
    const auto closing = text.find('"', 1);
    if (closing == std::string_view::npos) {
      // Without a closing quote the rest of the line is the text, commas and trailing blanks
      // included.
      result.value = std::string(text.substr(1));
      return result;
    }
    // Only blanks may follow the closing quote: "A,B" in quotes gives A,B, but a letter after the
    // second quote means a redo.
    if (!skipBlanks(text.substr(closing + 1)).empty()) {
      result.redo = RedoReason::kPlain;
      return result;
    }
    result.value = std::string(text.substr(1, closing - 1));
    return result;
  }
  // Outside quotes a comma refuses the line, so A,B has to be typed in quotes.
  if (text.find(',') != std::string_view::npos) {
    result.redo = RedoReason::kPlain;
    return result;
  }
  const auto end = text.find_last_not_of(' ');
  // A line of blanks is accepted as an empty text.
  result.value = end == std::string_view::npos ? std::string{}
                                               : std::string(text.substr(0, end + 1));
  return result;
}

Conversion<std::int16_t> convertInteger(std::string_view line) {
  return convertNumber<std::int16_t>(line, toInteger16);
}

Conversion<float> convertReal(std::string_view line) {
  return convertNumber<float>(line, toSingle);
}

std::string_view redoMessage(RedoReason reason) {
  switch (reason) {
    case RedoReason::kOverflow:
      return failureText(kOverflow);
    case RedoReason::kTypeMismatch:
      return failureText(kTypeMismatch);
    case RedoReason::kNone:
    case RedoReason::kPlain:
      break;
  }
  return {};
}

}  // namespace kelpo
