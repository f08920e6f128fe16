// Reading the fields of the game's text files: KELPO.CFG and SECURITY.NOT share one set
// of rules. Each read takes exactly one field, starting right after the previous one;
// a Ctrl-Z byte is the end of the bytes and is never passed. The reader pulls its bytes
// in small blocks, so a huge file is read only as far as the fields asked for reach,
// and no field is held beyond the length of a text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace kelpo {

// The longest text the program holds; a longer field is "Out of string space".
inline constexpr std::size_t kMaxTextLength = 32767;

// A Ctrl-Z: both files end there when read, whatever follows it.
inline constexpr char kEndOfFileByte = '\x1A';

class FieldReader {
 public:
  // Fills the buffer with the next bytes and returns their count; 0 at the end.
  using Source = std::function<std::size_t(char* buffer, std::size_t size)>;

  explicit FieldReader(std::string_view bytes);
  explicit FieldReader(Source source);

  // A text field, quoted or not. Throws RuntimeFailure 62 when only blanks are left.
  std::string readText();
  // A number field. Throws 62 as above, 6 for a value out of range, 13 for a type
  // character that does not fit the value.
  std::int16_t readInt16();
  std::int32_t readInt32();
  // No byte left, or a Ctrl-Z next. Blanks or an empty line still count as bytes.
  bool atEnd();
  // How many bytes the reads so far have taken, from the first byte on.
  std::size_t consumed() const { return taken_ + position_; }

 private:
  static constexpr int kEnd = -1;

  int peek();
  void advance() { ++position_; }
  void skipBlanks();
  void skipLineEnd();
  void skipSeparator();
  bool takeFieldEnd();
  void startField();
  std::string readQuotedText();
  std::string readUnquotedText();
  std::string readNumberText();

  std::string_view window_;
  std::size_t position_ = 0;
  std::size_t taken_ = 0;  // the bytes of the windows before this one
  Source source_;
  std::unique_ptr<char[]> buffer_;
};

}  // namespace kelpo
