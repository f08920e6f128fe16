// A game file's fields taken by the load's own reader, with where each lay in the bytes,
// so that --check judges exactly what the load reads. The bytes come from a source, a
// block at a time, so no file is held whole whatever its length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "storage/field_reader.h"

namespace kelpo {

// Where a read lay: the bytes the reader had taken before it and after it.
struct TakenSpan {
  std::size_t start = 0;
  std::size_t end = 0;  // just past its separator, when it had one
  bool number = false;
};

struct TakenField {
  TakenSpan span;
  std::string text;        // a text field's value
  std::int32_t value = 0;  // a number field's value as read, before any fallback
};

// The read the load fails in, and with what.
struct FailedRead {
  TakenSpan span;          // its end is where the failure came
  std::string_view field;  // the name of what was being read
  std::string_view failure;
};

struct TakenFile {
  std::vector<TakenField> fields;
  std::optional<FailedRead> failed;
  std::size_t stop = 0;       // the bytes taken in all: where the reading ended
  bool restIgnored = false;   // every field was taken, and bytes are left that the game skips
  bool noEighthLine = false;  // KELPO.CFG ended after seven fields
};

// The fields of KELPO.CFG in file order, as many as the load takes.
TakenFile takeSettingsFields(FieldReader::Source source);
// The names of SECURITY.NOT, slot by slot, as many as the load takes.
TakenFile takeLockoutFields(FieldReader::Source source);

}  // namespace kelpo
