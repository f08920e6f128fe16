// Code page 437's glyphs: every screen byte as the glyph a PC shows for it (control
// bytes included, 0x00 as a blank), as Unicode or as the nearest printable ASCII
// stand-in, and typed Unicode back to the byte. Which character set the glyphs go out
// in is character_set.h's business.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kelpo {

// The Unicode character a PC shows for the byte.
char32_t glyphOf(std::uint8_t byte);

// A printable ASCII character (0x20..0x7E) that looks nearest to the byte's glyph.
char asciiStandIn(std::uint8_t byte);

// The byte whose glyph is the character, for typed text: only bytes that are
// characters on the screen (0x20..0xFF), so a typed glyph never becomes a control.
std::optional<std::uint8_t> byteOfGlyph(char32_t character);

void appendUtf8(std::string& out, char32_t character);

// One UTF-8 sequence at the start of the bytes.
struct Utf8Step {
  enum Status { kComplete, kIncomplete, kInvalid } status = kInvalid;
  char32_t character = 0;
  std::size_t length = 1;  // bytes used (kComplete) or bytes to drop (kInvalid)
};
Utf8Step decodeUtf8(std::string_view bytes);

}  // namespace kelpo
