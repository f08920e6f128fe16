#include "console/failure.h"

#include <array>
#include <cstdio>
#include <utility>

namespace kelpo {
namespace {

// The size must match the entries: a larger one would add pairs of 0 and an empty text, and
// failureText(0) would then find one.
constexpr std::array<std::pair<int, std::string_view>, 23> kFailureTexts{{
    {5, "Illegal function call"},
    {6, "Overflow"},
    {7, "Out of memory"},
    {9, "Subscript out of range"},
    {13, "Type mismatch"},
    {14, "Out of string space"},
    {16, "String formula too complex"},
    {25, "Device fault"},
    {52, "Bad file name or number"},
    {53, "File not found"},
    {54, "Bad file mode"},
    {55, "File already open"},
    {57, "Device I/O error"},
    {61, "Disk full"},
    {62, "Input past end of file"},
    {64, "Bad file name"},
    {67, "Too many files"},
    {68, "Device unavailable"},
    {70, "Permission denied"},
    {71, "Disk not ready"},
    {72, "Disk-media error"},
    {75, "Path/File access error"},
    {76, "Path not found"},
}};

// The file's base name, so that the location does not depend on where the tree was
// built.
std::string_view baseName(std::string_view path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

CodeLocation codeLocationOf(const std::source_location& where) {
  // FNV-1a over the file name, folded to 16 bits: stable from build to build.
  std::uint32_t hash = 2166136261u;
  for (const char c : baseName(where.file_name())) {
    hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  }
  return {static_cast<std::uint16_t>((hash >> 16) ^ (hash & 0xFFFF)),
          static_cast<std::uint16_t>(where.line())};
}

}  // namespace

std::string_view failureText(int number) {
  for (const auto& [known, text] : kFailureTexts) {
    if (known == number) return text;
  }
  return "Unprintable error";
}

std::string formatCodeLocation(CodeLocation location) {
  // Four digits, the colon, four digits and the closing NUL fill the ten bytes exactly.
  char text[10];
  std::snprintf(text, sizeof text, "%04X:%04X", static_cast<unsigned>(location.segment),
                static_cast<unsigned>(location.offset));
  return text;
}

RuntimeFailure::RuntimeFailure(int number, std::source_location where)
    : number_(number), location_(codeLocationOf(where)) {}

// data() works as a C string because failureText returns views of whole literals, which end in a
// NUL.
const char* RuntimeFailure::what() const noexcept { return failureText(number_).data(); }

std::string RuntimeFailure::toldText() const {
  std::string told(text());
  if (!systemReason_.empty() && systemReason_ != told) told += " (" + systemReason_ + ")";
  return told;
}

}  // namespace kelpo
