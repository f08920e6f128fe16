// Turning one typed line into the value asked for, or into a redo: the line is then
// asked again ("Redo from start"), with "Overflow" or "Type mismatch" first when the
// redo has that reason. Pure functions over bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kelpo {

enum class RedoReason { kNone, kPlain, kOverflow, kTypeMismatch };

template <typename T>
struct Conversion {
  T value{};
  RedoReason redo = RedoReason::kNone;
  bool accepted() const { return redo == RedoReason::kNone; }
};

Conversion<std::string> convertText(std::string_view line);
Conversion<std::int16_t> convertInteger(std::string_view line);
Conversion<float> convertReal(std::string_view line);

// The message shown above "Redo from start", or an empty text for a plain redo.
std::string_view redoMessage(RedoReason reason);

}  // namespace kelpo
