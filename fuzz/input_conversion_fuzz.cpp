// Typed lines and file number fields, whatever their bytes: a number is the nearest
// value of its type, or a redo (with Overflow or Type mismatch where those apply), as
// an independent oracle works it out; a typed text, once saved and loaded, is itself.
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "console/input_conversion.h"
#include "console/number_syntax.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/number_oracle.h"
#include "storage/field_reader.h"
#include "storage/field_writer.h"

namespace kelpo::fuzzing {
namespace {

// Puts the reason a typed conversion gave into the oracle's terms, so that compare can set the two
// side by side.
Expected expectedFor(RedoReason redo) {
  switch (redo) {
    case RedoReason::kNone:
      return Expected::kValue;
    case RedoReason::kPlain:
      return Expected::kRedo;
    case RedoReason::kOverflow:
      return Expected::kOverflow;
    case RedoReason::kTypeMismatch:
      return Expected::kTypeMismatch;
  }
  // Reached only by a value outside the cases above; as a plain redo it is a finding wherever the
  // oracle wants another outcome.
  return Expected::kRedo;
}

// The faults of a file field include no plain redo: the oracle takes a field that is no number as
// the value 0.
Expected expectedFor(NumberFault fault) {
  switch (fault) {
    case NumberFault::kNone:
      return Expected::kValue;
    case NumberFault::kOverflow:
      return Expected::kOverflow;
    case NumberFault::kTypeMismatch:
      return Expected::kTypeMismatch;
  }
  // The oracle gives no kRedo for a file field, so a fault outside the cases above turns into a
  // finding.
  return Expected::kRedo;
}

const char* nameOf(Expected outcome) {
  switch (outcome) {
    case Expected::kValue:
      return "a value";
    case Expected::kRedo:
      return "a plain redo";
    case Expected::kOverflow:
      return "Overflow";
    case Expected::kTypeMismatch:
      return "Type mismatch";
  }
  return "?";
}

// The outcomes must agree, and the numbers too when the outcome is a value; after a fault the
// number is not judged. A long double holds every 32-bit integer and every float exactly, so
// comparing with == loses nothing. -0 and 0 count as equal.
void compare(std::string_view what, std::string_view text, Expected got, long double gotValue,
             Expected wanted, long double wantedValue) {
  const bool sameValue = got != Expected::kValue || gotValue == wantedValue;
  if (got == wanted && sameValue) return;
  const std::string detail = "\"" + escaped(text) + "\" gave " + nameOf(got) + " " +
                             std::to_string(static_cast<double>(gotValue)) + ", expected " +
                             nameOf(wanted) + " " +
                             std::to_string(static_cast<double>(wantedValue));
  reportFinding(what, detail);
}

// Judges one line against both typed targets. As an integer "-32768.5" is a value, since the tie
// goes to the even -32768, while "32767.5" rounds to 32768 and is an Overflow.
void checkTypedNumbers(std::string_view line) {
  const Conversion<std::int16_t> integer = convertInteger(line);
  const ExpectedInteger wantedInteger = expectedInteger(line, NumberForm::kTyped, -32768, 32767);
  compare("typed integer", line, expectedFor(integer.redo), integer.value, wantedInteger.outcome,
          static_cast<long double>(wantedInteger.value));

  const Conversion<float> real = convertReal(line);
  const ExpectedReal wantedReal = expectedReal(line);
  // Checked before the outcome is looked at, so a conversion that ends in a redo must leave a
  // finite number behind as well.
  require(!std::isnan(real.value) && !std::isinf(real.value), "typed real not finite",
          [&] { return escaped(line); });
  compare("typed real", line, expectedFor(real.redo), real.value, wantedReal.outcome,
          wantedReal.value);
}

// A single scan serves both widths, so they differ only in range: "40000" is an Overflow at 16
// bits and 40000 at 32, while "&HFFFF" is -1 at both.
void checkFileNumbers(std::string_view text) {
  const ScannedNumber scanned = scanNumber(text, BlanksInside::kEndNumber);
  const NumberValue<std::int16_t> short16 = toInteger16(scanned);
  const ExpectedInteger wanted16 = expectedInteger(text, NumberForm::kFileField, -32768, 32767);
  compare("16-bit file field", text, expectedFor(short16.fault), short16.value, wanted16.outcome,
          static_cast<long double>(wanted16.value));

  const NumberValue<std::int32_t> long32 = toInteger32(scanned);
  const ExpectedInteger wanted32 = expectedInteger(text, NumberForm::kFileField,
                                                   std::numeric_limits<std::int32_t>::min(),
                                                   std::numeric_limits<std::int32_t>::max());
  compare("32-bit file field", text, expectedFor(long32.fault), long32.value, wanted32.outcome,
          static_cast<long double>(wanted32.value));
}

// What the sysop typed is what the game's file gives back. The line editor takes only
// characters from 0x20 up, so only such lines are typed texts.
void checkTypedText(std::string_view line) {
  for (const char c : line) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed, and their lines
    // would be skipped.
    if (static_cast<unsigned char>(c) < 0x20) return;
  }
  const Conversion<std::string> text = convertText(line);
  if (!text.accepted()) return;
  require(text.value.size() <= line.size(), "typed text grew", [&] { return escaped(line); });
  std::string bytes;
  appendTextLine(bytes, text.value);
  FieldReader reader(bytes);
  std::string back;
  try {
    back = reader.readText();
  } catch (const std::exception& failure) {
    reportFinding("typed text does not load back", escaped(line) + ": " + failure.what());
  }
  // Equal text is not enough: atEnd also catches bytes the writer added that one readText does not
  // consume.
  require(back == text.value && reader.atEnd(), "typed text loads back changed",
          [&] { return "\"" + escaped(text.value) + "\" wrote \"" + escaped(bytes) + "\""; });
}

}  // namespace
}  // namespace kelpo::fuzzing

// The same bytes serve as a typed line, a file field and a typed text. The view carries its
// length, so zero bytes and an empty input reach the checks too.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kelpo::fuzzing;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  checkTypedNumbers(text);
  checkFileNumbers(text);
  checkTypedText(text);
  return 0;
}
