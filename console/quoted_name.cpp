#include "console/quoted_name.h"

#include <cstdint>

namespace kelpo {
namespace {

bool isControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); }

}  // namespace

void appendShellEscape(std::string& out, std::uint8_t byte) {
  switch (byte) {
    case '\t':
      out += "\\t";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\r':
      out += "\\r";
      return;
    default:
      break;
  }
  constexpr char kHex[] = "0123456789abcdef";
  out += "\\x";
  out += kHex[byte >> 4];
  out += kHex[byte & 15];
}

std::string quotedName(std::string_view name, const CharacterSet& set) {
  std::string plain = "'";
  std::string escaped = "$'";
  bool needsEscapes = false;
  for (std::size_t i = 0; i < name.size();) {
    const auto byte = static_cast<std::uint8_t>(name[i]);
    // A byte of 0x80 or more is a control only where the set makes it one (KOI8-R draws
    // boxes with them).
    const CharacterSet::Typed typed = byte < 0x20 || byte == 0x7F ? CharacterSet::Typed{}
                                                                  : set.decode(name.substr(i));
    if (typed.status != CharacterSet::Typed::kComplete || isControl(typed.character)) {
      // The bytes of a control character, or one byte that is no character of the set.
      const std::size_t length = typed.status == CharacterSet::Typed::kComplete ? typed.length : 1;
      for (std::size_t j = i; j < i + length; ++j) {
        appendShellEscape(escaped, static_cast<std::uint8_t>(name[j]));
      }
      needsEscapes = true;
      i += length;
      continue;
    }
    const std::string_view character = name.substr(i, typed.length);
    plain += character;
    if (character == "'" || character == "\\") {
      escaped += '\\';
      // A quote cannot stand inside single quotes.
      needsEscapes = needsEscapes || character == "'";
    }
    escaped += character;
    i += typed.length;
  }
  return needsEscapes ? escaped + "'" : plain + "'";
}

const CharacterSet& messageCharacterSet() {
  static const CharacterSet set = CharacterSet::ofLocale(PlainLocale::kUtf8);
  return set;
}

std::string quotedName(std::string_view name) { return quotedName(name, messageCharacterSet()); }

}  // namespace kelpo
