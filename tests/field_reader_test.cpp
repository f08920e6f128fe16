/*
 * Checks how FieldReader cuts bytes into text and number fields: where a field ends, which bytes
 * are dropped and which failure number comes out. Most tests are tables whose rows expectCases
 * hands to runReads, which makes a fresh reader, performs the reads in order and turns each result
 * into a string to compare. The reads of one row share the reader's position, so each starts where
 * the one before stopped. The last two tests feed the reader through a callback from
 * CountingSource instead, to see how far it reads ahead and whether block borders matter.
 */
#include "storage/field_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/failure.h"

namespace kelpo {
namespace {

// One read per letter: T text, I 16-bit number, L 32-bit number, E the end test. Each
// outcome is the value read, "end" / "more" for the end test, or "!N" for failure N
// (after which the case stops).
struct ReadCase {
  std::string_view name;
  // A view, so the row does not own its bytes. A literal with a NUL needs the s suffix, or the
  // view would stop at the NUL.
  std::string_view bytes;
  std::string_view reads;
  std::vector<std::string> outcomes;
};

std::vector<std::string> runReads(std::string_view bytes, std::string_view reads) {
  FieldReader reader(bytes);
  std::vector<std::string> outcomes;
  for (const char read : reads) {
    try {
      switch (read) {
        case 'T':
          outcomes.push_back(reader.readText());
          break;
        case 'I':
          outcomes.push_back(std::to_string(reader.readInt16()));
          break;
        case 'L':
          outcomes.push_back(std::to_string(reader.readInt32()));
          break;
        case 'E':
          outcomes.push_back(reader.atEnd() ? "end" : "more");
          break;
        default:
          ADD_FAILURE() << "unknown read " << read;
      }
    } catch (const RuntimeFailure& failure) {
      // A failure ends the row, so "!N" can only be the last outcome; letters after it are not
      // performed.
      outcomes.push_back("!" + std::to_string(failure.number()));
      break;
    }
  }
  return outcomes;
}

void expectCases(const std::vector<ReadCase>& cases) {
  for (const ReadCase& c : cases) {
    EXPECT_EQ(runReads(c.bytes, c.reads), c.outcomes) << c.name;
  }
}

using namespace std::string_literals;

// CR LF, a lone CR or a comma ends an unquoted field. Blanks go at both ends, tabs only in front,
// and LFs and NULs wherever they stand. So "Tamsel\nQuorvane\n" is one field, TamselQuorvane, and
// the second read fails with 62.
TEST(FieldReaderTest, UnquotedTexts) {
  expectCases({
      {"CR LF lines", "Tamsel\r\nQuorvane\r\n", "TTE", {"Tamsel", "Quorvane", "end"}},
      {"blanks around trimmed", "  Tamsel Ost  \r\n", "T", {"Tamsel Ost"}},
      {"trailing tab kept", "Tamsel\t\r\n", "T", {"Tamsel\t"}},
      {"leading tabs, LFs and blanks dropped", "\t \n Tamsel\r\n", "T", {"Tamsel"}},
      {"comma ends the field", "Ost, Tamsel\r\nX\r\n", "TTT", {"Ost", "Tamsel", "X"}},
      {"lone LF dropped, field goes on", "ab\ncd\r\n", "TE", {"abcd", "end"}},
      {"NUL dropped", "a\0b\r\n"s, "T", {"ab"}},
      {"empty line is the empty text", "\r\nX\r\n", "TTE", {"", "X", "end"}},
      {"CR without LF ends the field", "a\rb\r\n", "TT", {"a", "b"}},
      {"last field without a line end", "a", "TE", {"a", "end"}},
      {"trailing comma", "a,", "TE", {"a", "end"}},
      {"blanks only inside a field are kept", "a  b\r\n", "T", {"a  b"}},
      {"a quote after the first byte stays", "a\"b\r\n", "T", {"a\"b"}},
      {"a tab first hides a quote", "\t\"ab\r\n", "T", {"\"ab"}},
      {"LF-only lines are one field", "Tamsel\nQuorvane\n", "TT", {"TamselQuorvane", "!62"}},
  });
}

// Between quotes, commas, line ends, blanks and NULs are plain text. After the closing quote,
// blanks and one comma or line end are taken too; another byte is left for the next field, so "a"b
// reads as a and then b.
TEST(FieldReaderTest, QuotedTexts) {
  expectCases({
      {"comma inside", "\"Ost, Tamsel\"\r\nX\r\n", "TTE", {"Ost, Tamsel", "X", "end"}},
      {"line ends inside", "\"a\r\nb\"\r\n", "TE", {"a\r\nb", "end"}},
      {"blanks inside kept", "\" a \"\r\n", "T", {" a "}},
      {"blanks then comma after the quote", "\"a\"  ,b\r\n", "TT", {"a", "b"}},
      {"other bytes after the quote start the next field", "\"a\"b\r\n", "TT", {"a", "b"}},
      {"CR without LF after the quote", "\"a\"\rb", "TT", {"a", "b"}},
      {"missing closing quote", "\"abc", "TE", {"abc", "end"}},
      {"empty quotes", "\"\"\r\n", "TE", {"", "end"}},
      {"NUL kept inside quotes", "\"a\0b\"\r\n"s, "T", {"a\0b"s}},
  });
}

// The end test asks whether bytes are left, not whether a field is: three blanks give "more", and
// then the read fails with 62. The literals are split after \x1A because a following b, c or 3
// would be taken as part of the hex escape.
TEST(FieldReaderTest, EndOfBytesAndCtrlZ) {
  expectCases({
      {"nothing at all", "", "ET", {"end", "!62"}},
      {"only blanks", "   ", "ET", {"more", "!62"}},
      {"blanks after the last line", "a\r\n ", "TET", {"a", "more", "!62"}},
      {"empty line after the last", "a\r\n\r\n", "TETE", {"a", "more", "", "end"}},
      {"Ctrl-Z ends the bytes",
       "a\r\n\x1A"
       "b\r\n",
       "TET",
       {"a", "end", "!62"}},
      {"Ctrl-Z ends an unquoted field",
       "ab\x1A"
       "cd\r\n",
       "TE",
       {"ab", "end"}},
      {"Ctrl-Z ends a quoted field",
       "\"ab\x1A"
       "cd\"",
       "TE",
       {"ab", "end"}},
      {"Ctrl-Z ends a number",
       "12\x1A"
       "3",
       "IE",
       {"12", "end"}},
  });
}

// A blank ends a number, so "7 word" is two fields, and word reads as 0. Text counts as far as it
// is numeric: 12AB gives 12. Halves go to the even neighbour, 2.5 to 2 and 3.5 to 4. &HFFFF is a
// 16-bit pattern, hence -1. Failure 6 is a value out of range, 13 a percent sign after a fraction.
TEST(FieldReaderTest, NumberFields) {
  expectCases({
      {"CR LF lines", "3\r\n30\r\n", "IIE", {"3", "30", "end"}},
      {"leading blanks", "   42\r\n", "I", {"42"}},
      {"blank ends the number, the word is next", "7 word\r\n5\r\n", "III", {"7", "0", "5"}},
      {"blanks then comma consumed", "7  ,8\r\n", "II", {"7", "8"}},
      {"blanks then line end consumed", "7  \r\n8\r\n", "IIE", {"7", "8", "end"}},
      {"comma ends", "1,2", "II", {"1", "2"}},
      {"numeric beginning", "12AB\r\n", "I", {"12"}},
      {"not a number", "NONE\r\n", "I", {"0"}},
      {"empty line", "\r\n", "IE", {"0", "end"}},
      {"halves to even", "2.5,3.5,-2.5,2.6\r\n", "IIII", {"2", "4", "-2", "3"}},
      {"radix forms", "&HFFFF,&O17,&H7FFF\r\n", "III", {"-1", "15", "32767"}},
      {"16-bit range", "32767,-32768\r\n", "II", {"32767", "-32768"}},
      {"above 16 bits", "32768\r\n", "I", {"!6"}},
      {"below 16 bits", "-32769\r\n", "I", {"!6"}},
      {"percent on a fraction", "1.5%\r\n", "I", {"!13"}},
      {"percent on a whole number", "5%\r\n", "I", {"5"}},
      {"32-bit range",
       "65535,2147483647,-2147483648\r\n",
       "LLL",
       {"65535", "2147483647", "-2147483648"}},
      {"above 32 bits", "2147483648\r\n", "L", {"!6"}},
      {"far above 32 bits", "99999999999999999999\r\n", "L", {"!6"}},
      {"nothing left", "  ", "I", {"!62"}},
      {"a tab is no blank", "\t5\r\n", "I", {"0"}},
  });
}

TEST(FieldReaderTest, FieldsUpToTheLongestTextAndNoLonger) {
  const std::string longest(kMaxTextLength, 'x');
  const std::string tooLong(kMaxTextLength + 1, 'x');
  // The blanks lie between two letters, so they are not trimmed, and the field holds
  // kMaxTextLength + 2 bytes.
  const std::string manyBlanks = "a" + std::string(kMaxTextLength, ' ') + "b\r\n";
  const std::string longNumber = "1" + std::string(kMaxTextLength, '0') + "\r\n";
  // The joined strings in the rows are temporaries. The views on them hold because temporaries
  // live until the whole expectCases call is over.
  expectCases({
      {"unquoted, longest", longest + "\r\n", "TE", {longest, "end"}},
      {"quoted, longest", "\"" + longest + "\"", "TE", {longest, "end"}},
      {"unquoted, too long", tooLong + "\r\n", "T", {"!14"}},
      {"quoted, too long", "\"" + tooLong + "\"", "T", {"!14"}},
      {"blanks inside count", manyBlanks, "T", {"!14"}},
      {"number, too long", longNumber, "L", {"!14"}},
      // Dropped bytes are not held, so they do not count.
      {"dropped LFs", std::string(2 * kMaxTextLength, '\n') + "a\r\n", "T", {"a"}},
  });
}

// Serves the given bytes in blocks of at most `block` bytes, then `fill` for ever.
class CountingSource {
 public:
  CountingSource(std::string start, std::size_t block, char fill = 'x')
      : start_(std::move(start)), block_(block), fill_(fill) {}
  // Gives at least one byte for any request above zero, so the reader learns of no end from the
  // count. An end has to come from a Ctrl-Z as fill.
  std::size_t operator()(char* buffer, std::size_t size) {
    const std::size_t count = std::min(size, block_);
    for (std::size_t i = 0; i < count; ++i, ++served_) {
      buffer[i] = served_ < start_.size() ? start_[served_] : fill_;
    }
    return count;
  }
  std::size_t served() const { return served_; }

 private:
  std::string start_;
  std::size_t block_;
  char fill_;
  // Runs on across calls: it is the position in start_ and also the measure of how far the reader
  // has read ahead.
  std::size_t served_ = 0;
};

TEST(FieldReaderTest, ReadsEndlessBytesOnlyAsFarAsTheFieldsReach) {
  CountingSource source("Tamsel\r\n42\r\n", 1 << 20);
  // The capture is by reference so that served() below counts the reader's calls; a captured copy
  // would keep its own count.
  FieldReader reader([&source](char* buffer, std::size_t size) { return source(buffer, size); });
  EXPECT_EQ(reader.readText(), "Tamsel");
  EXPECT_EQ(reader.readInt16(), 42);
  EXPECT_FALSE(reader.atEnd());
  // The two lines take 12 bytes and the source would give up to 1 << 20 at once, so this bounds
  // the reading ahead.
  EXPECT_LE(source.served(), 8192u);
  try {
    reader.readText();
    FAIL() << "an endless field was taken";
  } catch (const RuntimeFailure& failure) {
    EXPECT_EQ(failure.number(), kOutOfStringSpace);
  }
  // The endless field must be given up soon after it passes the longest text, not gathered on.
  EXPECT_LE(source.served(), kMaxTextLength + 8192u);
}

TEST(FieldReaderTest, FieldsSplitAcrossTinyBlocksReadAsWhole) {
  const std::string bytes = "\"Ost, Tamsel\"  ,Quorvane  \r\n-12.5 \r\n65535\r\n\x1A";
  for (const std::size_t block : {1u, 2u, 3u, 7u}) {
    // With Ctrl-Z as fill, everything after the given bytes still reads as the end. Blocks of 1
    // split each CR LF, and part the closing quote from the blanks and comma behind it.
    CountingSource source(bytes, block, '\x1A');
    FieldReader reader([&source](char* buffer, std::size_t size) { return source(buffer, size); });
    EXPECT_EQ(reader.readText(), "Ost, Tamsel") << block;
    EXPECT_EQ(reader.readText(), "Quorvane") << block;
    EXPECT_EQ(reader.readInt16(), -12) << block;
    EXPECT_EQ(reader.readInt32(), 65535) << block;
    EXPECT_TRUE(reader.atEnd()) << block;
  }
}

}  // namespace
}  // namespace kelpo
