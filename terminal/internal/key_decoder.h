// Turns the bytes a terminal sends into the keys of the line editor. Pure: fed bytes
// with the time they came, asked for keys with the time now; no read() and no clock
// inside. A lone Esc is told from the start of a sequence by the timeout passed in.
// The terminal's replies to the questions it was asked (told by the call that sends them)
// come out of the same call as the keys, each as a result of its own kind. Esc together
// with another key is Alt with that key. A bracketed paste is text: its characters are
// typed, its control characters dropped.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "console/character_set.h"
#include "console/screen.h"
#include "console/console_device.h"
#include "terminal/milliseconds.h"

namespace kelpo {

struct KeyBinding {
  std::string bytes;  // starts with ESC
  KeyEvent event;
};

// The sequences terminals commonly send whatever their terminfo entry says.
std::vector<KeyBinding> builtInKeyBindings();

// The key a control byte (below 0x20) stands for when typed: Ctrl-C is the break, CR and
// LF Enter, BS Backspace, HT Tab, ESC Escape; the others are control keys of their own.
KeyEvent keyOfControlByte(std::uint8_t byte);

// The questions just sent to the terminal, whose replies the decoder is to take for what
// they are: a cursor position report is otherwise a key (Shift-F3 is ESC [ 1 ; 2 R), and
// the style and colour answers begin as Alt-P and Alt-] do.
struct AskedQuestions {
  bool cursorPosition = false;
  bool cursorStyle = false;   // DECRQSS for DECSCUSR
  bool cursorColour = false;  // OSC 12 ; ?
};

// The replies, never typed. Each question's reply comes once; the device attributes' one
// comes last, since every terminal answers it, and in order.
struct CursorPositionReply {
  std::optional<CursorPosition> position;  // nothing: a reply in no form a position is read from
  friend bool operator==(const CursorPositionReply&, const CursorPositionReply&) = default;
};
struct DeviceAttributesReply {
  friend bool operator==(const DeviceAttributesReply&, const DeviceAttributesReply&) = default;
};
// The secondary device attributes (CSI > Pp ; Pv ; Pc c): which terminal it is.
struct TerminalIdReply {
  std::string parameters;  // "0;136;0" for PuTTY
  friend bool operator==(const TerminalIdReply&, const TerminalIdReply&) = default;
};
struct CursorStyleReply {
  std::optional<int> style;  // the DECSCUSR number, when the terminal could tell it
  friend bool operator==(const CursorStyleReply&, const CursorStyleReply&) = default;
};
struct CursorColourReply {
  std::optional<std::string> colour;  // the colour as told, when it was the cursor's
  friend bool operator==(const CursorColourReply&, const CursorColourReply&) = default;
};
// The bytes so far make no result yet: there are none, or they may still be the start of
// a sequence (until deadline()).
struct NothingYet {
  friend bool operator==(const NothingYet&, const NothingYet&) = default;
};

using DecodedInput = std::variant<NothingYet, KeyEvent, CursorPositionReply, DeviceAttributesReply,
                                  TerminalIdReply, CursorStyleReply, CursorColourReply>;

class KeyDecoder {
 public:
  // terminalBindings (from terminfo) win over the built-in ones; typed text is read in
  // the given character set, and a character that has no code page byte is refused.
  KeyDecoder(const std::vector<KeyBinding>& terminalBindings, CharacterSet characters,
             Milliseconds escapeTimeout);

  void feed(std::string_view bytes, Milliseconds now);

  // The next complete key or reply, or NothingYet.
  DecodedInput next(Milliseconds now);

  // When next() will decide the pending bytes by the timeout; nothing when none wait.
  std::optional<Milliseconds> deadline() const;

  // Said by whoever sends the questions, as it sends them.
  void asked(const AskedQuestions& questions);

  // The cursor keys were put in application mode (DECCKM, sent with smkx).
  void cursorKeysInApplicationMode();
  // The terminal is PuTTY, by its name; its answer to the terminal-id question says so
  // too. In application mode PuTTY sends Ctrl-Left and Ctrl-Right as the CSI arrows
  // without modifiers (its plain arrows are the SS3 ones then): those are taken so.
  void terminalIsPutty();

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
      kTerminalId,
      kStyle,
      kColour,
      kPasteStart,
      kPasteEnd,
    };
    Kind kind = Kind::kNothing;
    CursorPosition cursor{};              // kCursorReport
    std::optional<int> cursorStyle{};     // kStyle: the DECSCUSR number, when the answer gave one
    std::optional<std::string> colour{};  // kColour: the colour, when the answer gave one
    std::string parameters{};             // kTerminalId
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
  std::optional<Step> decodeReplySequence(std::string_view parameters, bool intermediates,
                                          char final, std::size_t length) const;
  Step decodeStatusReport(std::string_view bytes, bool timedOut) const;
  Step decodeColourReport(std::string_view bytes, bool timedOut) const;
  Step decodePasted(bool timedOut) const;
  Step decodeTypedCharacter(bool timedOut) const;
  // The reply as a result; nothing for one that only changes the decoding (a paste's markers).
  std::optional<DecodedInput> takeReply(const Reply& reply);
  bool isPrefixOfBinding(std::string_view bytes) const;
  void bindPuttysCtrlArrows();

  std::map<std::string, KeyEvent, std::less<>> bindings_;
  std::size_t longestBinding_ = 2;
  CharacterSet characters_;
  Milliseconds escapeTimeout_;
  std::string buffer_;
  Milliseconds lastFeed_{0};
  int reportsExpected_ = 0;
  bool styleReportExpected_ = false;
  bool colourReportExpected_ = false;
  bool pasting_ = false;
  std::uint32_t pastes_ = 0;  // the pastes begun so far: the number of the one going on
  bool applicationCursorKeys_ = false;
  bool putty_ = false;
};

}  // namespace kelpo
