#include "console/value_forms.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace kelpo {
namespace {

TEST(ValueFormsTest, ControlsAreEscapedInTheSetsOwnForms) {
  const CharacterSet utf8 = CharacterSet::utf8();
  const CharacterSet latin1 = *CharacterSet::named("ISO-8859-1");
  const CharacterSet koi8r = *CharacterSet::named("KOI8-R");
  const struct {
    const CharacterSet& set;
    std::string name;
    std::string quoted;
  } cases[] = {
      {utf8, "game", "'game'"},
      {utf8, "", "''"},
      {utf8, "a\\b", "'a\\b'"},
      {utf8, "it's", "$'it\\'s'"},
      {utf8, "a\\b\x01", "$'a\\\\b\\x01'"},
      {utf8, "\t\n\r\x7f", "$'\\t\\n\\r\\x7f'"},
      {utf8, "\x1b]0;t\x07", "$'\\x1b]0;t\\x07'"},
      {utf8, "caf\xc3\xa9", "'caf\xc3\xa9'"},
      {utf8,
       "\xc2\x9b"
       "2J",
       "$'\\xc2\\x9b2J'"},  // CSI as UTF-8
      {utf8,
       "\x9b"
       "2J",
       "$'\\x9b2J'"},                       // CSI as a raw byte
      {utf8, "\xe2\x95", "$'\\xe2\\x95'"},  // a character cut short
      {latin1, "caf\xe9", "'caf\xe9'"},
      {latin1,
       "\x9b"
       "2J",
       "$'\\x9b2J'"},
      {koi8r, "\x9b", "'\x9b'"},  // a sign of KOI8-R, not a control there
  };
  for (const auto& c : cases) {
    EXPECT_EQ(quotedName(c.name, c.set), c.quoted) << c.set.name() << " " << c.name;
  }
}

}  // namespace
}  // namespace kelpo

namespace kelpo {
namespace {

TEST(ValueFormsTest, ListItemsSplitAtCommasOutsideTheirQuotes) {
  const std::pair<std::string, std::vector<std::string>> cases[] = {
      {"", {}},
      {"TWIT", {"TWIT"}},
      {"A,B", {"A", "B"}},
      {"A,,B,", {"A", "", "B", ""}},
      {"\"A,B\",C", {"\"A,B\"", "C"}},
      {"  \"A,B\"  ,C", {"  \"A,B\"  ", "C"}},
      {"A\"B,C\"", {"A\"B", "C\""}},  // a quote inside a plain item opens nothing
      {"$'a,\\',b',C", {"$'a,\\',b'", "C"}},
      {"\"open,", {"\"open,"}},
      {"$'open,", {"$'open,"}},
  };
  for (const auto& [list, items] : cases) {
    const std::vector<std::string_view> got = listItems(list);
    EXPECT_EQ(std::vector<std::string>(got.begin(), got.end()), items) << list;
  }
}

}  // namespace
}  // namespace kelpo

namespace kelpo {
namespace {

// Code page 437's 0x7F is the house, typed and shown like any glyph where the set has
// it; the C0 bytes are keys, so no typing gives their glyphs.
TEST(ValueFormsTest, TheHouseIsShownPlainlyWhereTheSetHasIt) {
  const CharacterSet utf8 = CharacterSet::utf8();
  const CharacterSet latin1 = *CharacterSet::named("ISO-8859-1");
  const auto anyLine = [](std::string_view) { return true; };
  const struct {
    const CharacterSet& set;
    std::string bytes;
    std::string shown;
  } cases[] = {
      {utf8, "a\x7f", "a\xe2\x8c\x82"},
      {latin1, "a\x7f", "$'a\\x7f'"},
      {utf8, "a\x01", "$'a\\x01'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.set.name() + " " + c.shown);
    EXPECT_EQ(typedForm(c.bytes, c.set, anyLine), c.shown);
    const GivenValue read = readGivenValue(c.shown, c.set);
    EXPECT_EQ(read.fault, GivenValue::Fault::kNone);
    EXPECT_EQ(read.bytes, c.bytes);
  }
}

}  // namespace
}  // namespace kelpo
