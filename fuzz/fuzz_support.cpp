/*
 * Splits the fuzzer's bytes into choices by shrinking one view from the front, and prints a
 * finding before aborting. The order of calls therefore decides which bytes each choice gets. The
 * views handed out point into the input, which must outlive them.
 */
#include "fuzz/fuzz_support.h"

#include <cstdio>
#include <cstdlib>

namespace kelpo::fuzzing {

void reportFinding(std::string_view what, std::string_view detail) {
  std::fprintf(stderr, "\n*** fuzz finding: %.*s\n", static_cast<int>(what.size()), what.data());
  if (!detail.empty()) {
    std::fprintf(stderr, "    %.*s\n", static_cast<int>(detail.size()), detail.data());
  }
  std::abort();
}

std::string escaped(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    // A backslash is escaped too, so \x41 in the output stands for one byte, not four typed
    // characters.
    if (byte >= 0x20 && byte < 0x7F && c != '\\') {
      out += c;
    } else {
      char code[8];
      std::snprintf(code, sizeof code, "\\x%02X", byte);
      out += code;
    }
  }
  return out;
}

std::uint8_t FuzzInput::takeByte() {
  if (bytes_.empty()) return 0;
  const auto byte = static_cast<std::uint8_t>(bytes_.front());
  bytes_.remove_prefix(1);
  return byte;
}

int FuzzInput::takeInt(int lowest, int highest) {
  const unsigned span = static_cast<unsigned>(highest - lowest) + 1;
  unsigned raw = takeByte();
  // Spans up to 256 use one byte. For 0..300, the bytes 01 2D give 301, and 301 % 301 is 0.
  if (span > 256) raw = raw << 8 | takeByte();
  return lowest + static_cast<int>(raw % span);
}

std::string_view FuzzInput::takeBytes(std::size_t count) {
  const std::string_view taken = bytes_.substr(0, count);
  // Removes what was taken, not `count`: going past the end of a view is undefined.
  bytes_.remove_prefix(taken.size());
  return taken;
}

std::string_view FuzzInput::takeRun(std::size_t maxLength) {
  const auto length = static_cast<std::size_t>(takeInt(0, static_cast<int>(maxLength)));
  return takeBytes(length);
}

std::string_view FuzzInput::takeRest() {
  const std::string_view rest = bytes_;
  bytes_ = {};
  return rest;
}

std::string FuzzInput::takeTypedLine() {
  std::string line(takeRun(255));
  for (char& c : line) {
    if (static_cast<unsigned char>(c) < 0x20) c = static_cast<char>(c + 0x20);
  }
  return line;
}

}  // namespace kelpo::fuzzing
