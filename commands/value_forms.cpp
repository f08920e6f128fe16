/*
 * Converts values between code page bytes and the text a person types. typedForm picks the
 * plainest form that its caller's test accepts and falls back on shellQuoted. readGivenValue goes
 * the other way: it first looks for a text wholly in $'...' form and otherwise decodes character
 * by character. The reading helpers share one GivenValue, adding bytes until the end or the first
 * fault.
 */
#include "commands/internal/value_forms.h"

#include <cstdint>

#include "console/quoted_name.h"

namespace kelpo {
namespace {

constexpr std::uint8_t kDelete = 0x7F;
// Counted in bytes of the locale's text, not in characters.
constexpr std::size_t kLongestQuotedInMessage = 64;

bool isControl(std::uint8_t byte) { return byte < 0x20 || byte == kDelete; }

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
  // Three bytes at least, so that the opening and the closing quote are not the same one: $'' has
  // an empty body, $' is no such form.
  if (text.size() < 3 || !text.starts_with("$'") || !text.ends_with('\'')) return std::nullopt;
  const std::string_view body = text.substr(2, text.size() - 3);
  for (std::size_t i = 0; i < body.size(); ++i) {
    if (body[i] == '\\') {
      // Steps over the escaped byte, so \' does not count as a closing quote.
      ++i;
    } else if (body[i] == '\'') {
      return std::nullopt;
    }
  }
  // A last backslash would escape the closing quote.
  std::size_t backslashes = 0;
  while (backslashes < body.size() && body[body.size() - 1 - backslashes] == '\\') ++backslashes;
  // An odd run leaves the closing quote escaped: $'a\' is not the form, while $'a\\' is, with a
  // body that stands for a and one backslash.
  if (backslashes % 2 != 0) return std::nullopt;
  return body;
}

// One character of locale text as its code page byte, appended; the bytes it took, or 0
// with the fault set.
std::size_t takeCharacter(std::string_view text, const CharacterSet& set, GivenValue& value) {
  // The status is looked at before the byte, because text that does not decode has no byte either
  // and would get the wrong fault. A character cut off at the end counts as not in the set.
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

// Needs a body that shellQuotedBody has passed, since the byte after a backslash is read without a
// size check. On a fault the bytes read so far stay in the value, and exact stays true.
void readShellQuoted(std::string_view body, const CharacterSet& set, GivenValue& value) {
  value.exact = true;
  std::size_t i = 0;
  while (i < body.size() && value.fault == GivenValue::Fault::kNone) {
    const auto byte = static_cast<std::uint8_t>(body[i]);
    if (body[i] != '\\') {
      // Inside $'...' even a control stands for itself.
      if (isControl(byte)) {
        value.bytes += body[i++];
      } else {
        // A length of 0 comes with a fault, which ends the loop.
        const std::size_t length = takeCharacter(body.substr(i), set, value);
        i += length;
      }
      continue;
    }
    const char letter = body[i + 1];
    i += 2;
    if (letter == 'x') {
      // Takes one or two hex digits: \x41 gives byte 0x41, \x4g gives 0x04 and then a plain g, and
      // \xg is an unknown escape. The result is a code page byte as it is, not passed through the
      // set.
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

std::optional<std::string> glyphText(std::string_view bytes, const CharacterSet& set) {
  std::string text;
  for (const char c : bytes) {
    const auto glyph = set.glyph(static_cast<std::uint8_t>(c));
    // All or nothing: a single byte without a glyph discards the text.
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
    // Control bytes are escaped even where the set has a glyph to show for them.
    const auto glyph = isControl(byte) ? std::nullopt : set.glyph(byte);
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
  // Controls are ruled out first, because glyphText would return their pictures.
  for (const char c : bytes) printable = printable && !isControl(static_cast<std::uint8_t>(c));
  const auto glyphs = printable ? glyphText(bytes, set) : std::nullopt;
  // A text that begins like $'...' would be read back in that form.
  if (glyphs && !bytes.starts_with("$'")) {
    // The test gets code page bytes, while the returned text holds the set's glyphs for them.
    if (gives(bytes)) return *glyphs;
    const std::string quoted = "\"" + std::string(bytes) + "\"";
    // For an editor that refuses a bare comma, a,b comes out as "a,b". A value that itself holds a
    // double quote skips this form.
    if (bytes.find('"') == std::string_view::npos && gives(quoted)) return "\"" + *glyphs + "\"";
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
    if (isControl(static_cast<std::uint8_t>(text[i]))) {
      value.fault = GivenValue::Fault::kControl;
      break;
    }
    const std::size_t length = takeCharacter(text.substr(i), set, value);
    // Without this the loop would stay on the same character, as a fault moves nothing forward.
    if (length == 0) break;
    i += length;
  }
  return value;
}

std::string messageQuoted(std::string_view text, const CharacterSet& set) {
  if (text.size() <= kLongestQuotedInMessage) return quotedName(text, set);
  // A cut may split the last character; what is left of it is escaped as a stray byte.
  return quotedName(text.substr(0, kLongestQuotedInMessage), set) + "...";
}

}  // namespace kelpo
