// The glyph tables of code page 437. The upper half is the standard mapping; the
// control bytes get the symbols the PC's character generator draws for them.
#include "console/cp437.h"

#include <algorithm>
#include <array>
#include <utility>

namespace kelpo {
namespace {

// Indexed by the byte itself, so the order is the code: byte 0x0D is entry 13, 0x266A. Entry 0 is
// a space, which makes byte 0x00 show as a blank.
constexpr std::array<char16_t, 32> kControlGlyphs{
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  //
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  //
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  //
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};

constexpr char16_t kHouse = 0x2302;  // byte 0x7F

// Indexed by byte - 0x80, so moving one entry gives every byte between the old and new place a
// wrong glyph. Byte 0x9B, for example, is entry 27, 0x00A2.
constexpr std::array<char16_t, 128> kUpperGlyphs{
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  //
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  //
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  //
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  //
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  //
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  //
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  //
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  //
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  //
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  //
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  //
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  //
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  //
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  //
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  //
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Stand-ins, sixteen bytes to a line: accented letters lose the accent, box drawing
// becomes + - | =, shades and blocks #, symbols their nearest look-alike.
constexpr std::string_view kControlStandIns = " oo*****#o#oo***><|!PS-|^v><L-^v";
constexpr char kHouseStandIn = '^';
constexpr std::string_view kUpperStandIns =
    "CueaaaaceeeiiiAA"
    "EaAooouuyOUcLYPf"
    "aiounNao?--%%!<>"
    "###|++++++|+++++"
    "++++-++++++++=++"
    "+++++++++++#_||-"
    "aBGpSsutOOOd8oen"
    "=+><()/~o..vn2# ";
// asciiStandIn indexes both strings without a bounds check, so a dropped or doubled character must
// stop the build here. Only the lengths are checked, not the order.
static_assert(kControlStandIns.size() == 32 && kUpperStandIns.size() == 128);

// Glyph -> byte for 0x7F and 0x80..0xFF, sorted by glyph.
using ReverseTable = std::array<std::pair<char32_t, std::uint8_t>, 129>;

// The house and the 128 upper glyphs fill the 129 entries exactly. Control glyphs are left out on
// purpose: 0x00A7 stands only among them, so typing it finds no byte instead of producing control
// byte 0x15.
ReverseTable makeReverseTable() {
  ReverseTable table{};
  table[0] = {kHouse, 0x7F};
  for (std::size_t i = 0; i < kUpperGlyphs.size(); ++i) {
    table[i + 1] = {kUpperGlyphs[i], static_cast<std::uint8_t>(0x80 + i)};
  }
  // Pairs compare by glyph first, which is the order the binary search in byteOfGlyph depends on.
  std::sort(table.begin(), table.end());
  return table;
}

// The length of the sequence a byte of 0x80 or more leads, and the bits it carries; a
// length of 0 for a byte that leads none.
struct Utf8Lead {
  std::size_t length = 0;
  char32_t bits = 0;
};

Utf8Lead utf8LeadOf(std::uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return {2, static_cast<char32_t>(lead & 0x1F)};
  if (lead >= 0xE0 && lead <= 0xEF) return {3, static_cast<char32_t>(lead & 0x0F)};
  if (lead >= 0xF0 && lead <= 0xF4) return {4, static_cast<char32_t>(lead & 0x07)};
  return {};
}

// Overlong forms and surrogates are not characters.
bool isUtf8Character(char32_t c, std::size_t length) {
  const bool overlong = (length == 3 && c < 0x800) || (length == 4 && c < 0x10000);
  return !overlong && !(c >= 0xD800 && c <= 0xDFFF) && c <= 0x10FFFF;
}

}  // namespace

char32_t glyphOf(std::uint8_t byte) {
  if (byte < 0x20) return kControlGlyphs[byte];
  if (byte < 0x7F) return byte;
  if (byte == 0x7F) return kHouse;
  return kUpperGlyphs[byte - 0x80];
}

// Splits the byte range exactly as glyphOf does, so both index their tables with the same offsets.
char asciiStandIn(std::uint8_t byte) {
  if (byte < 0x20) return kControlStandIns[byte];
  if (byte < 0x7F) return static_cast<char>(byte);
  if (byte == 0x7F) return kHouseStandIn;
  return kUpperStandIns[byte - 0x80];
}

std::optional<std::uint8_t> byteOfGlyph(char32_t character) {
  if (character >= 0x20 && character < 0x7F) return static_cast<std::uint8_t>(character);
  // Built once, on the first character outside printable ASCII; plain typing returns before
  // reaching it.
  static const ReverseTable table = makeReverseTable();
  // Byte 0 in the probe sorts before any real entry with the same glyph, so the search stops on
  // that entry and not past it: {0x00E9, 0} lands on {0x00E9, 0x82}.
  const auto found =
      std::lower_bound(table.begin(), table.end(), std::pair<char32_t, std::uint8_t>{character, 0});
  // The end test must come first, since a character above the largest glyph, 0x25A0, leaves
  // nothing to dereference. 0x263A is such a case.
  if (found == table.end() || found->first != character) return std::nullopt;
  return found->second;
}

// The lead byte carries the top bits and the sequence length, each further byte six bits under the
// mark 0x80. The house, 0x2302, becomes E2 8C 82.
void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

Utf8Step decodeUtf8(std::string_view bytes) {
  if (bytes.empty()) return {Utf8Step::kIncomplete, 0, 0};
  const auto lead = static_cast<std::uint8_t>(bytes[0]);
  if (lead < 0x80) return {Utf8Step::kComplete, lead, 1};
  const Utf8Lead start = utf8LeadOf(lead);
  if (start.length == 0) return {};
  char32_t c = start.bits;
  for (std::size_t i = 1; i < start.length; ++i) {
    if (i >= bytes.size()) return {Utf8Step::kIncomplete, 0, 0};
    const auto next = static_cast<std::uint8_t>(bytes[i]);
    if ((next & 0xC0) != 0x80) return {};
    c = (c << 6) | (next & 0x3F);
  }
  if (!isUtf8Character(c, start.length)) return {};
  return {Utf8Step::kComplete, c, start.length};
}

}  // namespace kelpo
