// The character set on the far side of the program's text: what a terminal, a
// redirected stream or a command's output speaks, as the locale names it (UTF-8,
// ISO-8859-x, KOI8-R, CP850, ...). Code page 437 bytes go out as their PC glyphs
// (cp437.h's table, control bytes included) encoded in that set; a glyph the set lacks
// goes out as its ASCII stand-in. Typed text comes back as the code page byte of its
// glyph. The C library's iconv does the encoding; this class only asks it once per
// glyph, when it is made, so that a screen's cells cost a table look-up each.
//
// Nothing here touches a device. The locale is read from the names given (or from the
// environment); the process's own locale is left as it was.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "console/cp437.h"

namespace kelpo {

// What the C and POSIX locales mean. The screens keep their ASCII pictures there, as a
// terminal that speaks only ASCII needs; a command's output is read by scripts, which
// under cron's C locale expect UTF-8, and never by an eye that wants pictures.
enum class PlainLocale { kAsciiPictures, kUtf8 };

// ASCII's controls, C0 and DEL: control bytes in every set the C library knows.
constexpr bool isAsciiControl(std::uint8_t byte) { return byte < 0x20 || byte == 0x7F; }

// The variables that name the locale's character set, as the environment has them
// (nullptr where unset); the first of them that is set and not empty decides.
struct LocaleNames {
  const char* lcAll = nullptr;
  const char* lcCtype = nullptr;
  const char* lang = nullptr;
  static LocaleNames ofEnvironment();
};

class CharacterSet {
 public:
  static CharacterSet utf8();
  // Printable ASCII as itself; every other glyph as its stand-in.
  static CharacterSet asciiPictures();
  // The set iconv knows by this name ("ISO-8859-1", "KOI8-R", "UTF-8"), or nothing.
  static std::optional<CharacterSet> named(std::string_view codeset);
  // The locale's set. A locale that is named but not installed (common over SSH) is
  // taken at its name's word: "en_US.UTF-8" is UTF-8, "de_DE.ISO-8859-1" ISO-8859-1.
  static CharacterSet ofLocale(PlainLocale plain);
  static CharacterSet ofLocale(const LocaleNames& names, PlainLocale plain);

  // The set's name as iconv took it; "ASCII pictures" for the pictures.
  const std::string& name() const { return name_; }
  bool isUtf8() const { return utf8_; }
  bool isAsciiPictures() const { return pictures_; }

  // The byte's glyph in this set, or nothing when the set lacks it. Never a control
  // byte (C0 or DEL) of the set: such an encoding counts as lacking.
  std::optional<std::string_view> glyph(std::uint8_t byte) const;
  // The byte's glyph, or its ASCII stand-in when the set lacks it.
  void appendGlyph(std::string& out, std::uint8_t byte) const;
  std::string glyphs(std::string_view bytes) const;
  // Bytes of an output stream (text with CR LF line ends) made safe for a device that
  // is not a screen: CR and LF pass, every other byte is written as its glyph.
  std::string streamText(std::string_view bytes) const;

  // One character of typed text in this set, at the start of the bytes.
  struct Typed {
    enum Status { kComplete, kIncomplete, kInvalid } status = kInvalid;
    std::optional<std::uint8_t> byte;  // kComplete: the code page byte, if its glyph has one
    std::size_t length = 1;            // kComplete: bytes used; kInvalid: bytes to drop
    char32_t character = 0;            // kComplete: the character, in Unicode
  };
  // Only for bytes that are not C0 controls or DEL, which mean keys rather than text.
  Typed decode(std::string_view bytes) const;
  // A whole text in this set as code page bytes; nothing when any character is not a
  // screen character of the code page (a control, an unknown sign) or the text is not
  // in the set.
  std::optional<std::string> codePageBytes(std::string_view text) const;

 private:
  struct Decoder;
  CharacterSet() = default;

  std::string name_;
  bool utf8_ = false;
  bool pictures_ = false;
  // Each byte's glyph in the set, empty where the set lacks it.
  std::shared_ptr<const std::array<std::string, 256>> glyphs_;
  // For single-byte sets: each byte of the set as a code page byte, or -1 where it is not
  // a glyph of the page, or -2 where it is not a character of the set; and as Unicode.
  struct ByteMeaning {
    std::int16_t codePageByte = -2;
    char32_t character = 0;
  };
  std::shared_ptr<const std::array<ByteMeaning, 256>> typedBytes_;
  std::shared_ptr<Decoder> decoder_;  // multi-byte sets other than UTF-8
};

}  // namespace kelpo
