#include "console/value_forms.h"

#include <algorithm>
#include <cstdint>

namespace kelpo {
namespace {

constexpr std::uint8_t kDelete = 0x7F;
constexpr std::size_t kLongestQuotedInMessage = 64;

// A code page byte whose glyph no typing gives, since its key is a key of the line
// editor: C0. 0x7F is the house, a glyph the screen takes like any other.
bool isTypedAsKey(std::uint8_t byte) { return byte < 0x20; }

// A character a terminal could act on: C0, DEL and C1.
bool actsOnTerminal(char32_t c) { return c < 0x20 || (c >= kDelete && c < 0xA0); }

// One byte as the $'...' form escapes it: \t, \n, \r, or \xHH.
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

std::optional<std::uint8_t> hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return std::nullopt;
}

// The byte of a one-letter escape, for the letters the shell's $'...' knows.
std::optional<char> letterEscape(char letter) {
  switch (letter) {
    case 't':
      return '\t';
    case 'n':
      return '\n';
    case 'r':
      return '\r';
    case 'a':
      return '\a';
    case 'b':
      return '\b';
    case 'e':
    case 'E':
      return '\x1B';
    case 'f':
      return '\f';
    case 'v':
      return '\v';
    case '\\':
    case '\'':
    case '"':
      return letter;
    default:
      return std::nullopt;
  }
}

// The body of a text that is wholly $'...': it starts with $' and its only unescaped
// single quote is the last byte.
std::optional<std::string_view> shellQuotedBody(std::string_view text) {
  if (text.size() < 3 || !text.starts_with("$'") || !text.ends_with('\'')) return std::nullopt;
  const std::string_view body = text.substr(2, text.size() - 3);
  for (std::size_t i = 0; i < body.size(); ++i) {
    if (body[i] == '\\') {
      ++i;
    } else if (body[i] == '\'') {
      return std::nullopt;
    }
  }
  // A last backslash would escape the closing quote.
  std::size_t backslashes = 0;
  while (backslashes < body.size() && body[body.size() - 1 - backslashes] == '\\') ++backslashes;
  if (backslashes % 2 != 0) return std::nullopt;
  return body;
}

// One character of locale text as its code page byte, appended; the bytes it took, or 0
// with the fault set.
std::size_t takeCharacter(std::string_view text, const CharacterSet& set, GivenValue& value) {
  const CharacterSet::Typed typed = set.decode(text);
  if (typed.status != CharacterSet::Typed::kComplete) {
    value.fault = GivenValue::Fault::kNotInSet;
    return 0;
  }
  if (!typed.byte) {
    value.fault = GivenValue::Fault::kNotInCodePage;
    return 0;
  }
  value.bytes += static_cast<char>(*typed.byte);
  return typed.length;
}

void readShellQuoted(std::string_view body, const CharacterSet& set, GivenValue& value) {
  value.exact = true;
  std::size_t i = 0;
  while (i < body.size() && value.fault == GivenValue::Fault::kNone) {
    const auto byte = static_cast<std::uint8_t>(body[i]);
    if (body[i] != '\\') {
      // Inside $'...' even a control stands for itself.
      if (isAsciiControl(byte)) {
        value.bytes += body[i++];
      } else {
        const std::size_t length = takeCharacter(body.substr(i), set, value);
        i += length;
      }
      continue;
    }
    const char letter = body[i + 1];
    i += 2;
    if (letter == 'x') {
      const auto high = i < body.size() ? hexDigit(body[i]) : std::nullopt;
      if (!high) {
        value.fault = GivenValue::Fault::kUnknownEscape;
        break;
      }
      std::uint8_t code = *high;
      ++i;
      if (i < body.size()) {
        if (const auto low = hexDigit(body[i])) {
          code = static_cast<std::uint8_t>(code * 16 + *low);
          ++i;
        }
      }
      value.bytes += static_cast<char>(code);
    } else if (const auto escaped = letterEscape(letter)) {
      value.bytes += *escaped;
    } else {
      value.fault = GivenValue::Fault::kUnknownEscape;
    }
  }
}

}  // namespace

std::string quotedName(std::string_view name, const CharacterSet& set) {
  std::string plain = "'";
  std::string escaped = "$'";
  bool needsEscapes = false;
  for (std::size_t i = 0; i < name.size();) {
    const auto byte = static_cast<std::uint8_t>(name[i]);
    // A byte of 0x80 or more is a control only where the set makes it one (KOI8-R draws
    // boxes with them).
    const CharacterSet::Typed typed = isAsciiControl(byte) ? CharacterSet::Typed{}
                                                           : set.decode(name.substr(i));
    if (typed.status != CharacterSet::Typed::kComplete || actsOnTerminal(typed.character)) {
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

std::optional<std::string> typedLineGiving(std::string_view value, const TypedGivesValue& gives) {
  if (gives(value)) return std::string(value);
  if (value.find('"') != std::string_view::npos) return std::nullopt;
  std::string quoted = "\"" + std::string(value) + "\"";
  if (gives(quoted)) return quoted;
  return std::nullopt;
}

std::optional<std::string> glyphText(std::string_view bytes, const CharacterSet& set) {
  std::string text;
  for (const char c : bytes) {
    const auto glyph = set.glyph(static_cast<std::uint8_t>(c));
    if (!glyph) return std::nullopt;
    text += *glyph;
  }
  return text;
}

std::string shellQuoted(std::string_view bytes, const CharacterSet& set) {
  std::string out = "$'";
  for (const char c : bytes) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (c == '\\' || c == '\'') {
      out += '\\';
      out += c;
      continue;
    }
    const auto glyph = isTypedAsKey(byte) ? std::nullopt : set.glyph(byte);
    if (glyph) {
      out += *glyph;
    } else {
      appendShellEscape(out, byte);
    }
  }
  out += '\'';
  return out;
}

std::string typedForm(std::string_view bytes, const CharacterSet& set,
                      const TypedGivesValue& gives) {
  bool printable = true;
  for (const char c : bytes) printable = printable && !isTypedAsKey(static_cast<std::uint8_t>(c));
  const auto glyphs = printable ? glyphText(bytes, set) : std::nullopt;
  // A text that begins like $'...' would be read back in that form.
  if (glyphs && !bytes.starts_with("$'")) {
    if (const auto line = typedLineGiving(bytes, gives)) {
      return line->size() == bytes.size() ? *glyphs : "\"" + *glyphs + "\"";
    }
  }
  return shellQuoted(bytes, set);
}

GivenValue readGivenValue(std::string_view text, const CharacterSet& set) {
  GivenValue value;
  if (const auto body = shellQuotedBody(text)) {
    readShellQuoted(*body, set, value);
    return value;
  }
  std::size_t i = 0;
  while (i < text.size()) {
    if (isAsciiControl(static_cast<std::uint8_t>(text[i]))) {
      value.fault = GivenValue::Fault::kControl;
      break;
    }
    const std::size_t length = takeCharacter(text.substr(i), set, value);
    if (length == 0) break;
    i += length;
  }
  return value;
}

namespace {

// Where the item that starts at `start` ends: at the comma after it, or at the end.
std::size_t itemEnd(std::string_view list, std::size_t start) {
  std::size_t i = start;
  if (list.substr(i).starts_with("$'")) {
    for (i += 2; i < list.size() && list[i] != '\''; ++i) {
      if (list[i] == '\\') ++i;
    }
  } else {
    while (i < list.size() && list[i] == ' ') ++i;
    if (i < list.size() && list[i] == '"') i = std::min(list.find('"', i + 1), list.size());
  }
  return std::min(list.find(',', std::min(i, list.size())), list.size());
}

}  // namespace

std::vector<std::string_view> listItems(std::string_view list) {
  std::vector<std::string_view> items;
  if (list.empty()) return items;
  for (std::size_t start = 0;;) {
    const std::size_t end = itemEnd(list, start);
    items.push_back(list.substr(start, end - start));
    if (end == list.size()) return items;
    start = end + 1;
  }
}

std::string quotedFileBytes(std::string_view bytes, const CharacterSet& set) {
  const bool controls = std::any_of(bytes.begin(), bytes.end(),
                                    [](char c) { return static_cast<unsigned char>(c) < 0x20; });
  const auto glyphs = controls ? std::nullopt : glyphText(bytes, set);
  return glyphs ? "'" + *glyphs + "'" : shellQuoted(bytes, set);
}

std::string messageQuoted(std::string_view text, const CharacterSet& set) {
  if (text.size() <= kLongestQuotedInMessage) return quotedName(text, set);
  // A cut may split the last character; what is left of it is escaped as a stray byte.
  return quotedName(text.substr(0, kLongestQuotedInMessage), set) + "...";
}

}  // namespace kelpo
