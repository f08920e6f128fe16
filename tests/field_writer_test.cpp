/*
 * Checks the lines that appendTextLine and appendNumberLine add to a byte string, first against
 * exact bytes, then by reading texts back with FieldReader. The read-back tests draw on
 * allShortTexts and pass each text to expectReadsBack, which puts a second line behind it, so a
 * field that ends too early or too late shows.
 */
#include "storage/field_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/failure.h"
#include "storage/field_reader.h"

namespace kelpo {
namespace {

using namespace std::string_literals;

std::string textLine(std::string_view text) {
  std::string bytes;
  appendTextLine(bytes, text);
  return bytes;
}

TEST(FieldWriterTest, TextsThatReadBackUnquotedAreWrittenAsTheyAre) {
  for (const std::string_view text : {"", "Tamsel", "C:\\WC\\LOGON2.WCX", "a\tb\t", "a \"b\""}) {
    EXPECT_EQ(textLine(text), std::string(text) + "\r\n") << text;
  }
}

// Quotes go around a text that the reader would cut, trim or thin out. A text that begins with a
// quote gets a tab in front instead: the reader drops the tab, and the quote, no longer first,
// stays text.
TEST(FieldWriterTest, TextsThatWouldNotReadBackAreProtected) {
  const std::pair<std::string, std::string> cases[] = {
      {"Ost, Tamsel", "\"Ost, Tamsel\"\r\n"},
      {" lead", "\" lead\"\r\n"},
      {"\tlead", "\"\tlead\"\r\n"},
      {"\nlead", "\"\nlead\"\r\n"},
      {"trail ", "\"trail \"\r\n"},
      {"   ", "\"   \"\r\n"},
      {"a\rb", "\"a\rb\"\r\n"},
      {"a\nb", "\"a\nb\"\r\n"},
      {"a\0b"s, "\"a\0b\"\r\n"s},
      {"\"quoted first", "\t\"quoted first\r\n"},
  };
  for (const auto& [text, bytes] : cases) {
    EXPECT_EQ(textLine(text), bytes) << text;
  }
}

TEST(FieldWriterTest, NumbersArePlainDecimal) {
  std::string bytes;
  // Written as a subtraction because 2147483648 does not fit a 32-bit int; the list needs one
  // element type.
  for (const std::int32_t value : {0, 7, -5, 32767, -32768, 65535, -2147483647 - 1}) {
    appendNumberLine(bytes, value);
  }
  EXPECT_EQ(bytes, "0\r\n7\r\n-5\r\n32767\r\n-32768\r\n65535\r\n-2147483648\r\n");
}

// Every text of up to four bytes over the bytes that matter to the field rules.
std::vector<std::string> allShortTexts() {
  const std::string alphabet = "a \t\r\n,\"\0"s;
  std::vector<std::string> texts{""};
  for (std::size_t start = 0, length = 1; length <= 4; ++length) {
    // From start to end lie the texts of the previous length; end is fixed before the loop
    // appends. In all 1 + 8 + 64 + 512 + 4096 = 4681 texts.
    const std::size_t end = texts.size();
    for (std::size_t i = start; i < end; ++i) {
      for (const char c : alphabet) texts.push_back(texts[i] + c);
    }
    start = end;
  }
  return texts;
}

// The text reads back the same, and so does the line after it.
void expectReadsBack(const std::string& text, std::string_view origin) {
  std::string bytes;
  appendTextLine(bytes, text);
  appendTextLine(bytes, "NEXT");
  FieldReader reader(bytes);
  EXPECT_EQ(reader.readText(), text) << origin << " " << testing::PrintToString(bytes);
  EXPECT_EQ(reader.readText(), "NEXT") << origin << " " << testing::PrintToString(bytes);
  EXPECT_TRUE(reader.atEnd());
}

TEST(FieldWriterTest, EveryTextWithoutAQuoteReadsBack) {
  for (const std::string& text : allShortTexts()) {
    if (text.find('"') == std::string::npos) expectReadsBack(text, "typed");
  }
}

TEST(FieldWriterTest, EveryTextAFieldCanHoldReadsBack) {
  for (const std::string& bytes : allShortTexts()) {
    // Here the short texts serve as file bytes, and whatever the reader makes of them is the text
    // to write.
    FieldReader reader(bytes);
    std::string text;
    try {
      text = reader.readText();
    } catch (const RuntimeFailure&) {
      continue;  // only blanks: no text at all
    }
    expectReadsBack(text, "read from " + testing::PrintToString(bytes));
  }
}

}  // namespace
}  // namespace kelpo
