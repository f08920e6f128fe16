#include "storage/field_reader.h"

#include <tuple>
#include <utility>

#include "console/failure.h"
#include "console/number_syntax.h"

namespace kelpo {
namespace {

constexpr std::size_t kBlockSize = 4096;

// Adds one byte to a field, which can never grow past the longest text.
void appendByte(std::string& field, char c) {
  if (field.size() >= kMaxTextLength) throw RuntimeFailure(kOutOfStringSpace);
  field.push_back(c);
}

template <typename T>
T takeNumber(const NumberValue<T>& number) {
  switch (number.fault) {
    case NumberFault::kNone:
      return number.value;
    case NumberFault::kOverflow:
      throw RuntimeFailure(kOverflow);
    case NumberFault::kTypeMismatch:
      throw RuntimeFailure(kTypeMismatch);
  }
  throw RuntimeFailure(kTypeMismatch);
}

}  // namespace

FieldReader::FieldReader(std::string_view bytes) : window_(bytes) {}

FieldReader::FieldReader(Source source)
    : source_(std::move(source)), buffer_(std::make_unique<char[]>(kBlockSize)) {}

int FieldReader::peek() {
  if (position_ == window_.size()) {
    if (!source_) return kEnd;
    const std::size_t count = source_(buffer_.get(), kBlockSize);
    if (count == 0) {
      source_ = nullptr;  // a source that once ended is not asked again
      return kEnd;
    }
    taken_ += window_.size();
    window_ = std::string_view(buffer_.get(), count);
    position_ = 0;
  }
  const char c = window_[position_];
  return c == kEndOfFileByte ? kEnd : static_cast<unsigned char>(c);
}

bool FieldReader::atEnd() { return peek() == kEnd; }

void FieldReader::skipBlanks() {
  while (peek() == ' ') advance();
}

// A CR ends a line, together with an LF right after it.
void FieldReader::skipLineEnd() {
  advance();
  if (peek() == '\n') advance();
}

// After a closing quote or a blank that ends a number: blanks, then one comma or one
// line end; anything else belongs to the next field.
void FieldReader::skipSeparator() {
  skipBlanks();
  std::ignore = takeFieldEnd();
}

// A comma or a line end ends an unquoted field and is taken with it; the end of the
// bytes ends it too.
bool FieldReader::takeFieldEnd() {
  const int c = peek();
  if (c == ',') {
    advance();
    return true;
  }
  if (c == '\r') {
    skipLineEnd();
    return true;
  }
  return c == kEnd;
}

void FieldReader::startField() {
  skipBlanks();
  if (atEnd()) throw RuntimeFailure(kInputPastEndOfFile);
}

std::string FieldReader::readText() {
  startField();
  return peek() == '"' ? readQuotedText() : readUnquotedText();
}

std::string FieldReader::readQuotedText() {
  advance();
  std::string text;
  for (int c = peek(); c != kEnd && c != '"'; c = peek()) {
    appendByte(text, static_cast<char>(c));
    advance();
  }
  if (peek() == '"') advance();
  skipSeparator();
  return text;
}

std::string FieldReader::readUnquotedText() {
  std::string text;
  bool leading = true;
  // Blanks are held back until a later byte shows they are not trailing; they count
  // against the length all the same, so a field of endless blanks is refused too.
  std::size_t heldBlanks = 0;
  while (!takeFieldEnd()) {
    const int c = peek();
    advance();
    if (c == '\n' || c == '\0') continue;
    if (leading && (c == ' ' || c == '\t')) continue;
    leading = false;
    if (c == ' ') {
      if (text.size() + heldBlanks >= kMaxTextLength) throw RuntimeFailure(kOutOfStringSpace);
      ++heldBlanks;
      continue;
    }
    text.append(heldBlanks, ' ');
    heldBlanks = 0;
    appendByte(text, static_cast<char>(c));
  }
  return text;
}

std::string FieldReader::readNumberText() {
  startField();
  std::string text;
  while (!takeFieldEnd()) {
    const int c = peek();
    if (c == ' ') {
      skipSeparator();
      break;
    }
    appendByte(text, static_cast<char>(c));
    advance();
  }
  return text;
}

std::int16_t FieldReader::readInt16() {
  return takeNumber(toInteger16(scanNumber(readNumberText(), BlanksInside::kEndNumber)));
}

std::int32_t FieldReader::readInt32() {
  return takeNumber(toInteger32(scanNumber(readNumberText(), BlanksInside::kEndNumber)));
}

}  // namespace kelpo
