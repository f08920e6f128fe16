// Turns the bytes a terminal sends into the keys of the line editor. Pure: fed bytes
// with the time they came, asked for keys with the time now; no read() and no clock
// inside. A lone Esc is told from the start of a sequence by the timeout passed in.
// Cursor position reports, device-attribute replies and the cursor style and colour answers
// are kept apart from the keys. Esc together with another key is Alt with that key. A
// bracketed paste is text: its characters are typed, its control characters dropped.
#pragma once

#include <chrono>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/character_set.h"
#include "console/screen.h"
#include "console/console_device.h"

namespace kelpo {

using Milliseconds = std::chrono::milliseconds;

struct KeyBinding {
  std::string bytes;  // starts with ESC
  KeyEvent event;
};

// The sequences terminals commonly send whatever their terminfo entry says.
std::vector<KeyBinding> builtInKeyBindings();

// The key a control byte (below 0x20) stands for when typed: Ctrl-C is the break, CR and
// LF Enter, BS Backspace, HT Tab, ESC Escape; the others are control keys of their own.
KeyEvent keyOfControlByte(std::uint8_t byte);

class KeyDecoder {
 public:
  // terminalBindings (from terminfo) win over the built-in ones; typed text is read in
  // the given character set, and a character that has no code page byte is refused.
  KeyDecoder(const std::vector<KeyBinding>& terminalBindings, CharacterSet characters,
             Milliseconds escapeTimeout);

  void feed(std::string_view bytes, Milliseconds now);

  // The next complete key, or nothing while the bytes so far may still be the start
  // of a sequence (until deadline()) or there are none.
  std::optional<KeyEvent> next(Milliseconds now);

  // When next() will decide the pending bytes by the timeout; nothing when none wait.
  std::optional<Milliseconds> deadline() const;

  // A cursor position report has been asked for: the next "ESC [ row ; column R" is
  // that report and not Shift-F3 or the like.
  void expectCursorReport() { ++reportsExpected_; }
  std::optional<CursorPosition> takeCursorReport();
  bool takeDeviceAttributes();

  // The cursor style (DECSCUSR number) has been asked for with DECRQSS. Its answer is
  // awaited until it or the device attributes come.
  void expectCursorStyleReport() { styleReportExpected_ = true; }
  bool cursorStyleReportAwaited() const { return styleReportExpected_; }
  std::optional<int> cursorStyleReport() const { return styleReport_; }

  // The cursor colour has been asked for (OSC 12 ; ?). Its answer, the colour as told, is
  // awaited until it or the device attributes come.
  void expectCursorColourReport() { colourReportExpected_ = true; }
  bool cursorColourReportAwaited() const { return colourReportExpected_; }
  std::optional<std::string> cursorColourReport() const { return colourReport_; }

  // Inside a bracketed paste (its start marker came, its end marker not yet).
  bool pasting() const { return pasting_; }

  bool pending() const { return !buffer_.empty(); }
  void clear() { buffer_.clear(); }

 private:
  // A reply of the terminal's, never typed: what it tells, if anything.
  struct Reply {
    enum class Kind {
      kNothing,
      kCursorReport,
      kDroppedCursorReport,
      kDeviceAttributes,
      kStyle,
      kColour,
      kPasteStart,
      kPasteEnd,
    };
    Kind kind = Kind::kNothing;
    CursorPosition cursor{};              // kCursorReport
    std::optional<int> cursorStyle{};     // kStyle: the DECSCUSR number, when the answer gave one
    std::optional<std::string> colour{};  // kColour: the colour, when the answer gave one
  };
  // What one decoding step found at the front of the bytes: a key, a reply, each of so
  // many bytes, or the bytes so far may still become one (wait).
  struct Step {
    enum class Kind { kWait, kKey, kReply };
    Kind kind = Kind::kWait;
    std::size_t length = 0;
    KeyEvent key{};
    Reply reply{};

    static Step wait() { return {}; }
    static Step keyOf(std::size_t length, KeyEvent key) { return {Kind::kKey, length, key, {}}; }
    static Step replyOf(std::size_t length, Reply reply) {
      return {Kind::kReply, length, {}, reply};
    }
    static Step replyOf(std::size_t length) { return replyOf(length, Reply{}); }
    bool waits() const { return kind == Kind::kWait; }
    bool isKey() const { return kind == Kind::kKey; }
  };

  Step decodeFront(bool timedOut) const;
  Step decodeEscape(bool timedOut) const;
  std::optional<Step> decodeAltKey(bool timedOut) const;
  // The sequence the bytes from `from` on start with; nothing when none starts there.
  std::optional<Step> decodeSequence(std::size_t from, bool timedOut) const;
  std::optional<Step> decodeBinding(std::string_view bytes, bool timedOut) const;
  std::optional<Step> decodeControlSequence(std::string_view bytes, bool timedOut) const;
  Step decodeStatusReport(std::string_view bytes, bool timedOut) const;
  Step decodeColourReport(std::string_view bytes, bool timedOut) const;
  Step decodePasted(bool timedOut) const;
  Step decodeTypedCharacter(bool timedOut) const;
  void takeReply(const Reply& reply);
  bool isPrefixOfBinding(std::string_view bytes) const;

  std::map<std::string, KeyEvent, std::less<>> bindings_;
  std::size_t longestBinding_ = 2;
  CharacterSet characters_;
  Milliseconds escapeTimeout_;
  std::string buffer_;
  Milliseconds lastFeed_{0};
  int reportsExpected_ = 0;
  std::deque<CursorPosition> reports_;
  bool deviceAttributes_ = false;
  bool styleReportExpected_ = false;
  std::optional<int> styleReport_;
  bool colourReportExpected_ = false;
  std::optional<std::string> colourReport_;
  bool pasting_ = false;
};

}  // namespace kelpo
