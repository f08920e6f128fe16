/*
 * Checks both directions between code-page bytes and a terminal's character set: glyphs going out,
 * typed characters and whole texts coming back, and the choice of a set from locale names. Most
 * tests run tables of expected bytes through CharacterSet objects. The round-trip test ties the
 * two directions together by feeding each glyph back through codePageBytes. The installed-locale
 * test changes LOCPATH for the whole process, so it puts the old value back before it checks the
 * answer.
 */
#include "console/character_set.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/made_locale.h"

namespace kelpo {
namespace {

CharacterSet setNamed(const char* name) {
  // A set that cannot be had stops the test with an exception that names it, instead of an empty
  // optional being dereferenced below.
  const auto set = CharacterSet::named(name);
  if (!set) throw std::runtime_error(std::string("iconv lacks ") + name);
  return *set;
}

std::vector<CharacterSet> everySet() {
  return {CharacterSet::utf8(),       CharacterSet::asciiPictures(),
          setNamed("ISO-8859-1"),     setNamed("ISO-8859-5"),
          setNamed("KOI8-R"),         setNamed("IBM850"),
          setNamed("ANSI_X3.4-1968"), setNamed("EUC-JP"),
          setNamed("GB18030")};
}

TEST(CharacterSetTest, GlyphsGoOutInTheSetOrAsTheirStandIns) {
  // ü, ─ (box drawing), ☺ (byte 1), ⌂ (DEL), é and ░: what each set gets.
  const std::string text = "\x81\xC4\x01\x7F\x82\xB0";
  const struct {
    const char* set;
    std::string shown;
  } cases[] = {
      {"UTF-8", "\u00FC\u2500\u263A\u2302\u00E9\u2591"},
      {"ISO-8859-1", "\xFC-o^\xE9#"},
      {"KOI8-R", "u\x80o^e\x90"},
      {"IBM850", "\x81\xC4o^\x82\xB0"},
      {"ANSI_X3.4-1968", "u-o^e#"},
  };
  for (const auto& c : cases) {
    // In ISO-8859-1, ü and é have bytes of their own, 0xFC and 0xE9, but the line, the face, the
    // house and the shade do not, so they go out as '-', 'o', '^' and '#'.
    EXPECT_EQ(setNamed(c.set).glyphs(text), c.shown) << c.set;
  }
  EXPECT_EQ(CharacterSet::asciiPictures().glyphs(text), "u-o^e#");
  EXPECT_EQ(CharacterSet::asciiPictures().glyph(0x81), std::nullopt);
  EXPECT_EQ(setNamed("ISO-8859-1").glyph(0xC4), std::nullopt);
}

// Whatever the set, a file's bytes never reach the terminal as controls, and each glyph
// typed back in the set is the byte it came from.
TEST(CharacterSetTest, EveryGlyphIsPrintableAndTypesBackAsItsByte) {
  for (const CharacterSet& set : everySet()) {
    for (int byte = 0; byte < 256; ++byte) {
      std::string shown;
      set.appendGlyph(shown, static_cast<std::uint8_t>(byte));
      ASSERT_FALSE(shown.empty());
      for (const char c : shown) {
        const auto u = static_cast<unsigned char>(c);
        // Bytes 0x80 to 0x9F may pass: KOI8-R has its box drawing there and UTF-8 uses them inside
        // longer characters.
        ASSERT_TRUE(u >= 0x20 && u != 0x7F) << set.name() << " byte " << byte;
      }
      const auto glyph = set.glyph(static_cast<std::uint8_t>(byte));
      if (byte >= 0x20 && glyph) {
        EXPECT_EQ(set.codePageBytes(*glyph), std::string(1, static_cast<char>(byte)))
            << set.name() << " byte " << byte;
      }
    }
  }
}

TEST(CharacterSetTest, StreamTextKeepsLineEndsAndNothingElseThatControls) {
  const std::string bytes = "A\x07\t\x1b[2J\xff\x82\r\n";
  // The ESC becomes '<' or ←, which leaves "[2J" as plain text, and the tab turns into a picture
  // too; of the control bytes only CR and LF stay themselves.
  EXPECT_EQ(CharacterSet::asciiPictures().streamText(bytes), "A*o<[2J e\r\n");
  EXPECT_EQ(CharacterSet::utf8().streamText(bytes), "A\u2022\u25CB\u2190[2J\u00A0\u00E9\r\n");
  EXPECT_EQ(setNamed("ISO-8859-1").streamText(bytes), "A*o<[2J\xA0\xE9\r\n");
}

TEST(CharacterSetTest, TypedCharacters) {
  using T = CharacterSet::Typed;
  const struct {
    const char* set;
    std::string bytes;
    T::Status status;
    // Empty with kComplete means a whole character that the code page lacks; length still tells
    // how many bytes to step over, 2 for the kana.
    std::optional<std::uint8_t> byte;
    std::size_t length;
  } cases[] = {
      {"ISO-8859-1", "\xFCx", T::kComplete, 0x81, 1},
      {"ISO-8859-1", "\x9B", T::kComplete, std::nullopt, 1},  // C1: not a glyph
      {"ISO-8859-1", "\xA4", T::kComplete, std::nullopt, 1},  // the currency sign: not in the page
      {"KOI8-R", "\x80", T::kComplete, 0xC4, 1},
      {"ISO-8859-7", "\xFF", T::kInvalid, std::nullopt, 1},  // unassigned in the set
      {"EUC-JP", "\xA4", T::kIncomplete, std::nullopt, 0},
      {"EUC-JP", "\xA4\xA2", T::kComplete, std::nullopt, 2},  // a kana
      {"EUC-JP", "\xA6\xC1z", T::kComplete, 0xE0, 2},         // alpha
      {"UTF-8", "\xC3", T::kIncomplete, std::nullopt, 0},
      {"UTF-8", "\xE2\x95\x94", T::kComplete, 0xC9, 3},
      {"UTF-8", "\xFF", T::kInvalid, std::nullopt, 1},
  };
  for (const auto& c : cases) {
    const T typed = setNamed(c.set).decode(c.bytes);
    EXPECT_EQ(typed.status, c.status) << c.set << " " << c.bytes;
    EXPECT_EQ(typed.byte, c.byte) << c.set << " " << c.bytes;
    if (c.status != T::kIncomplete) {
      EXPECT_EQ(typed.length, c.length) << c.set << " " << c.bytes;
    }
  }
  EXPECT_EQ(CharacterSet::asciiPictures().decode("\xFC").status, T::kInvalid);
}

TEST(CharacterSetTest, WholeTextsAsCodePageBytes) {
  EXPECT_EQ(setNamed("ISO-8859-1").codePageBytes("M\xFCller"), "M\x81ller");
  EXPECT_EQ(CharacterSet::utf8().codePageBytes("M\u00FCller \u2554\u00A0"), "M\x81ller \xC9\xFF");
  EXPECT_EQ(CharacterSet::utf8().codePageBytes(""), "");
  // One character that cannot be converted refuses the whole text: the 'a' before the tab is not
  // returned on its own.
  for (const char* refused : {"a\tb", "\u20AC", "\u263A", "\xC3", "a\x7F"}) {
    EXPECT_EQ(CharacterSet::utf8().codePageBytes(refused), std::nullopt) << refused;
  }
}

TEST(CharacterSetTest, TheLocaleNamesTheSet) {
  const struct {
    // The first name that is neither null nor empty decides, so "POSIX" in second place hides
    // "C.UTF-8" in third.
    LocaleNames names;
    const char* screen;   // the set for the screen
    const char* command;  // the set for a command's output
  } cases[] = {
      {{}, "ASCII pictures", "UTF-8"},
      {{nullptr, nullptr, "C"}, "ASCII pictures", "UTF-8"},
      {{nullptr, "POSIX", "C.UTF-8"}, "ASCII pictures", "UTF-8"},
      {{"C", nullptr, "en_US.UTF-8"}, "ASCII pictures", "UTF-8"},  // LC_ALL wins
      {{"", "", "C.UTF-8"}, "UTF-8", "UTF-8"},                     // empty ones do not count
      {{nullptr, nullptr, "xx_XX.utf8"}, "UTF-8", "UTF-8"},        // named but not installed
      {{nullptr, nullptr, "xx_XX.ISO-8859-1@euro"}, "ISO-8859-1", "ISO-8859-1"},
      {{nullptr, nullptr, "xx_XX.NOSUCHSET"}, "ASCII pictures", "UTF-8"},
      {{nullptr, nullptr, "xx_XX"}, "ASCII pictures", "UTF-8"},
  };
  for (const auto& c : cases) {
    const char* lang = c.names.lang != nullptr ? c.names.lang : "(unset)";
    // The second argument shows only where the names yield no set; "xx_XX.ISO-8859-1@euro" gives
    // ISO-8859-1 under both, with the part from @ left out.
    EXPECT_EQ(CharacterSet::ofLocale(c.names, PlainLocale::kAsciiPictures).name(), c.screen)
        << lang;
    EXPECT_EQ(CharacterSet::ofLocale(c.names, PlainLocale::kUtf8).name(), c.command) << lang;
  }
}

TEST(CharacterSetTest, AnInstalledLocaleIsAskedForItsSet) {
  // A name that does not say its set: only the locale's own files know it is KOI8-R.
  const auto made = testing_support::makeLocale("ru_RU", "KOI8-R");
  if (!made.made()) GTEST_SKIP() << made.whyNot;
  const std::string alias = made.locpath + "/ru_RU";
  std::error_code ignored;
  std::filesystem::create_directory_symlink(made.locpath + "/" + made.name, alias, ignored);
  const char* saved = std::getenv("LOCPATH");
  // Copied now, because setenv may change or free the text that saved points to; afterwards saved
  // is used only to ask whether the variable was set.
  const std::string savedLocpath = saved != nullptr ? saved : "";
  setenv("LOCPATH", made.locpath.c_str(), 1);
  const LocaleNames names{nullptr, "ru_RU", nullptr};
  const std::string name = CharacterSet::ofLocale(names, PlainLocale::kUtf8).name();
  if (saved != nullptr) {
    setenv("LOCPATH", savedLocpath.c_str(), 1);
  } else {
    unsetenv("LOCPATH");
  }
  EXPECT_EQ(name, "KOI8-R");
}

}  // namespace
}  // namespace kelpo
