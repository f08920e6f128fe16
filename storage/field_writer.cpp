#include "storage/field_writer.h"

namespace kelpo {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

// Bytes an unquoted field ends at or drops.
bool breaksUnquoted(std::string_view text) {
  return text.find_first_of(std::string_view(",\r\n\0", 4)) != std::string_view::npos;
}

bool readsBackUnquoted(std::string_view text) {
  if (text.empty()) return true;
  const char first = text.front();
  return !breaksUnquoted(text) && first != ' ' && first != '\t' && first != '"' &&
         text.back() != ' ';
}

}  // namespace

void appendTextLine(std::string& bytes, std::string_view text) {
  if (readsBackUnquoted(text)) {
    bytes += text;
  } else if (text.find('"') == std::string_view::npos) {
    bytes += '"';
    bytes += text;
    bytes += '"';
  } else if (text.front() == '"' && !breaksUnquoted(text) && text.back() != ' ') {
    // A leading quote would open a quoted field, and the text cannot be quoted itself;
    // a tab in front keeps the field unquoted and is dropped again when it is read.
    bytes += '\t';
    bytes += text;
  } else {
    // A quote together with something else that needs quotes: neither a typed line
    // nor a read field gives such a text, so it is written as it is.
    bytes += text;
  }
  bytes += kLineEnd;
}

void appendNumberLine(std::string& bytes, std::int32_t value) {
  bytes += std::to_string(value);
  bytes += kLineEnd;
}

}  // namespace kelpo
