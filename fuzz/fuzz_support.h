// What every fuzz target shares: a reader that splits the fuzzer's bytes into the
// choices a target needs, the failures a game file may cause, and the check that turns
// a broken property into a finding.
// A finding aborts, so libFuzzer keeps the input and a corpus replay fails.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/failure.h"

namespace kelpo::fuzzing {

// Prints what broke and aborts.
[[noreturn]] void reportFinding(std::string_view what, std::string_view detail = {});

inline void require(bool holds, std::string_view what) {
  if (!holds) reportFinding(what);
}

// The detail is worked out only for a finding: describe() returns it.
template <typename Describe>
void require(bool holds, std::string_view what, Describe describe) {
  if (!holds) reportFinding(what, describe());
}

// The failures the bytes of a game file can cause when read; any other is a finding.
inline constexpr std::array<int, 4> kFileFailures = {kInputPastEndOfFile, kOverflow, kTypeMismatch,
                                                     kOutOfStringSpace};

inline bool fileCanCause(int failure) {
  for (const int known : kFileFailures) {
    if (known == failure) return true;
  }
  return false;
}

// The bytes shown with C escapes, for a finding's detail.
std::string escaped(std::string_view bytes);

// Takes choices from the front of the input. Once the bytes run out every choice is
// its smallest value, so any input, however short, is a complete case.
class FuzzInput {
 public:
  FuzzInput(const std::uint8_t* data, std::size_t size)
      : bytes_(reinterpret_cast<const char*>(data), size) {}
  // Choices taken from a run of bytes another input handed out.
  explicit FuzzInput(std::string_view bytes) : bytes_(bytes) {}

  bool empty() const { return bytes_.empty(); }
  std::size_t size() const { return bytes_.size(); }

  std::uint8_t takeByte();
  bool takeBool() { return (takeByte() & 1) != 0; }
  // A value in lowest..highest (highest - lowest below 65536).
  int takeInt(int lowest, int highest);
  // Up to `count` bytes, fewer at the end of the input.
  std::string_view takeBytes(std::size_t count);
  // A run of bytes whose length (0..maxLength) comes first, in one or two bytes.
  std::string_view takeRun(std::size_t maxLength);
  std::string_view takeRest();
  // A line as the line editor hands it over: up to 255 characters, none below 0x20
  // (a control byte of the input becomes the character 0x20 above it).
  std::string takeTypedLine();

 private:
  std::string_view bytes_;
};

}  // namespace kelpo::fuzzing
