// The field reader over any bytes, asked for any sequence of fields: every read gives
// a field or one of the failures a file can cause; the bytes handed over in blocks of
// any size read exactly as the same bytes in one piece; every field written back by
// the field writer reads as itself; and once the end test is true nothing more reads.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "console/failure.h"
#include "fuzz/fuzz_support.h"
#include "storage/field_reader.h"
#include "storage/field_writer.h"

namespace kelpo::fuzzing {
namespace {

enum class Read { kText, kInt16, kInt32, kAtEnd };

struct Outcome {
  Read read = Read::kText;
  int failure = 0;  // the RuntimeFailure's number; 0 when the read succeeded
  std::string text;
  long long number = 0;
  bool operator==(const Outcome&) const = default;
};

std::string describe(const Outcome& outcome) {
  if (outcome.failure != 0) return "failure " + std::to_string(outcome.failure);
  if (outcome.read == Read::kText) return "text \"" + escaped(outcome.text) + "\"";
  return "number " + std::to_string(outcome.number);
}

Outcome perform(FieldReader& reader, Read read) {
  Outcome outcome;
  outcome.read = read;
  try {
    switch (read) {
      case Read::kText:
        outcome.text = reader.readText();
        break;
      case Read::kInt16:
        outcome.number = reader.readInt16();
        break;
      case Read::kInt32:
        outcome.number = reader.readInt32();
        break;
      case Read::kAtEnd:
        outcome.number = reader.atEnd();
        break;
    }
  } catch (const RuntimeFailure& failure) {
    outcome.failure = failure.number();
  }
  return outcome;
}

void checkWrittenBack(const Outcome& outcome) {
  std::string bytes;
  if (outcome.read == Read::kText) {
    appendTextLine(bytes, outcome.text);
  } else {
    appendNumberLine(bytes, static_cast<std::int32_t>(outcome.number));
  }
  FieldReader reader(bytes);
  const Outcome back = perform(reader, outcome.read);
  require(back == outcome && reader.atEnd(), "a field written back reads differently", [&] {
    return describe(outcome) + " wrote \"" + escaped(bytes) + "\", read " + describe(back);
  });
}

}  // namespace
}  // namespace kelpo::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kelpo;
  using namespace kelpo::fuzzing;
  FuzzInput input(data, size);
  const std::string_view reads = input.takeRun(64);
  const std::string_view blockSizes = input.takeRun(16);
  const std::string_view file = input.takeRest();

  FieldReader whole(file);
  std::size_t offset = 0;
  std::size_t block = 0;
  FieldReader inBlocks([&](char* buffer, std::size_t capacity) {
    std::size_t wanted = capacity;
    if (!blockSizes.empty()) {
      wanted = static_cast<unsigned char>(blockSizes[block++ % blockSizes.size()]) + 1u;
    }
    const std::size_t count = std::min({wanted, capacity, file.size() - offset});
    std::copy_n(file.data() + offset, count, buffer);
    offset += count;
    return count;
  });

  bool atEnd = false;
  // The chosen reads, then text fields to the end of the bytes; each read that
  // succeeds takes at least one byte, so this ends.
  for (std::size_t i = 0;; ++i) {
    const Read read = i < reads.size() ? static_cast<Read>(reads[i] & 3) : Read::kText;
    const Outcome outcome = perform(whole, read);
    const Outcome blocked = perform(inBlocks, read);
    require(outcome == blocked, "the bytes in blocks read differently",
            [&] { return describe(outcome) + " against " + describe(blocked); });
    if (atEnd && read != Read::kAtEnd) {
      require(outcome.failure == kInputPastEndOfFile, "a field was read past the end",
              [&] { return describe(outcome); });
    }
    if (outcome.failure != 0) {
      require(fileCanCause(outcome.failure), "a failure no file can cause",
              [&] { return describe(outcome); });
      break;
    }
    if (read == Read::kAtEnd) {
      atEnd = outcome.number != 0;
      if (atEnd && i >= reads.size()) break;
      continue;
    }
    if (read == Read::kText) {
      require(outcome.text.size() <= kMaxTextLength, "a text beyond the longest text");
      require(outcome.text.find('\x1A') == std::string::npos, "a text read past Ctrl-Z");
    }
    checkWrittenBack(outcome);
  }
  return 0;
}
