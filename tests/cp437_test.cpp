/*
 * Checks the code page 437 tables in both directions, their ASCII substitutes and the UTF-8
 * decoder. Loops over byte ranges hold the general rules, and single values pin down known
 * characters. Printable bytes are compared with iconv, while the symbols for control bytes are
 * checked against fixed values, because iconv converts those bytes to control characters.
 */
#include "console/cp437.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

namespace kelpo {
namespace {

std::string utf8Of(char32_t c) {
  std::string out;
  appendUtf8(out, c);
  return out;
}

// The C library's own code page 437 converter, as the reference for the printable bytes.
std::string iconvGlyph(unsigned char byte) {
  iconv_t cd = iconv_open("UTF-8", "CP437");
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
  char in[1] = {static_cast<char>(byte)};
  char out[8] = {};
  char* inPtr = in;
  char* outPtr = out;
  size_t inLeft = 1;
  size_t outLeft = sizeof out;
  iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
  iconv_close(cd);
  // iconv lowers outLeft by the number of bytes it writes, so the difference is the length: 0x82
  // becomes the two bytes of é, and 8 - 6 = 2.
  return std::string(out, sizeof out - outLeft);
}

TEST(Cp437Test, PrintableBytesMatchTheSystemConverter) {
  for (int byte = 0x20; byte <= 0xFF; ++byte) {
    // iconv turns 0x7F into the DEL control, but glyphOf gives the symbol U+2302, so the two
    // cannot be compared here.
    if (byte == 0x7F) continue;
    EXPECT_EQ(utf8Of(glyphOf(static_cast<std::uint8_t>(byte))),
              iconvGlyph(static_cast<unsigned char>(byte)))
        << "byte " << byte;
  }
}

TEST(Cp437Test, ControlBytesShowAsPcSymbolsNeverAsControls) {
  EXPECT_EQ(glyphOf(0x00), U' ');
  EXPECT_EQ(glyphOf(0x01), U'\u263A');
  EXPECT_EQ(glyphOf(0x07), U'\u2022');
  EXPECT_EQ(glyphOf(0x0D), U'\u266A');
  EXPECT_EQ(glyphOf(0x1B), U'\u2190');
  EXPECT_EQ(glyphOf(0x1F), U'\u25BC');
  EXPECT_EQ(glyphOf(0x7F), U'\u2302');
  for (int byte = 0; byte <= 0xFF; ++byte) {
    const char32_t g = glyphOf(static_cast<std::uint8_t>(byte));
    // Rules out the controls below 0x20, DEL and the C1 range 0x80 to 0x9F, which a terminal could
    // act on instead of showing.
    EXPECT_TRUE(g >= 0x20 && g != 0x7F && !(g >= 0x80 && g < 0xA0)) << "byte " << byte;
  }
}

TEST(Cp437Test, TypedGlyphsMapBackOnlyToScreenCharacters) {
  for (int byte = 0x20; byte <= 0xFF; ++byte) {
    // The round trip needs a different glyph for each byte from 0x20 up. Byte 0x00 also shows as a
    // blank, yet a typed blank must give 0x20.
    EXPECT_EQ(byteOfGlyph(glyphOf(static_cast<std::uint8_t>(byte))), byte);
  }
  EXPECT_EQ(byteOfGlyph(U'\u263A'), std::nullopt);  // a control byte's symbol stays out
  EXPECT_EQ(byteOfGlyph(U'\u20AC'), std::nullopt);  // the euro sign is not in the page
  EXPECT_EQ(byteOfGlyph(U'\n'), std::nullopt);
}

TEST(Cp437Test, AsciiStandInsArePrintableAndKeepAscii) {
  for (int byte = 0; byte <= 0xFF; ++byte) {
    const char c = asciiStandIn(static_cast<std::uint8_t>(byte));
    EXPECT_TRUE(c >= 0x20 && c <= 0x7E) << "byte " << byte;
    if (byte >= 0x20 && byte <= 0x7E) {
      EXPECT_EQ(c, byte);
    }
  }
  EXPECT_EQ(asciiStandIn(0x82), 'e');  // é
  EXPECT_EQ(asciiStandIn(0xC9), '+');  // ╔
  EXPECT_EQ(asciiStandIn(0xCD), '=');  // ═
  EXPECT_EQ(asciiStandIn(0xB3), '|');  // │
  EXPECT_EQ(asciiStandIn(0xDB), '#');  // █
}

TEST(Cp437Test, Utf8Decoding) {
  struct Case {
    std::string bytes;
    Utf8Step::Status status;
    char32_t character;
    // Bytes used up: an invalid sequence counts as 1 even when three bytes are given, so decoding
    // can go on at the very next byte.
    std::size_t length;
  };
  const Case cases[] = {
      {"A", Utf8Step::kComplete, U'A', 1},
      {"\xc3\xa9x", Utf8Step::kComplete, U'\u00E9', 2},
      {"\xe2\x95\x94", Utf8Step::kComplete, U'\u2554', 3},
      {"\xf0\x9f\x98\x80", Utf8Step::kComplete, U'\U0001F600', 4},
      {"\xe2\x95", Utf8Step::kIncomplete, 0, 0},
      {"\x80", Utf8Step::kInvalid, 0, 1},
      {"\xc0\xaf", Utf8Step::kInvalid, 0, 1},      // overlong '/'
      {"\xe0\x80\xaf", Utf8Step::kInvalid, 0, 1},  // overlong, three bytes
      {"\xed\xa0\x80", Utf8Step::kInvalid, 0, 1},  // a surrogate
      {"\xc3x", Utf8Step::kInvalid, 0, 1},
  };
  for (const Case& c : cases) {
    const Utf8Step step = decodeUtf8(c.bytes);
    EXPECT_EQ(step.status, c.status) << c.bytes;
    if (c.status != Utf8Step::kIncomplete) {
      EXPECT_EQ(step.length, c.length) << c.bytes;
    }
    if (c.status == Utf8Step::kComplete) {
      EXPECT_EQ(step.character, c.character) << c.bytes;
    }
  }
}

}  // namespace
}  // namespace kelpo
