// Key decoding. The terminal's own terminfo strings come first; behind them a table of
// the forms terminals send anyway, then the CSI grammar, so that no sequence, known or
// not, ever reaches the line editor as text.
#include "terminal/key_decoder.h"

#include <algorithm>

#include "terminal/cp437.h"

namespace kelpo {
namespace {

constexpr char kEsc = '\x1b';

KeyEvent keyOf(Key key, std::uint8_t byte = 0) { return {key, byte}; }

// The unmodified key an xterm-style final byte or `~` number stands for.
std::optional<Key> finalKey(char final) {
  switch (final) {
    case 'A':
      return Key::kUp;
    case 'B':
      return Key::kDown;
    case 'C':
      return Key::kRight;
    case 'D':
      return Key::kLeft;
    case 'H':
      return Key::kHome;
    case 'F':
      return Key::kEnd;
    default:
      return std::nullopt;
  }
}

std::optional<Key> tildeKey(int number) {
  switch (number) {
    case 1:
    case 7:
      return Key::kHome;
    case 2:
      return Key::kInsert;
    case 3:
      return Key::kDelete;
    case 4:
    case 8:
      return Key::kEnd;
    case 5:
      return Key::kPageUp;
    case 6:
      return Key::kPageDown;
    default:
      return std::nullopt;
  }
}

std::optional<int> tildeFunction(int number) {
  switch (number) {
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return number - 10;
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return number - 11;
    case 23:
    case 24:
      return number - 12;
    default:
      return std::nullopt;
  }
}

KeyEvent controlKey(std::uint8_t byte) {
  switch (byte) {
    case 0x03:
      return keyOf(Key::kBreak);
    case '\r':
    case '\n':
      return keyOf(Key::kEnter);
    case 0x08:
    case 0x7F:
      return keyOf(Key::kBackspace);
    case '\t':
      return keyOf(Key::kTab);
    default:
      return keyOf(Key::kControl, byte);
  }
}

// Parameters of a CSI sequence split at ';' ("1;5" -> 1, 5); empty ones count as 1.
std::vector<int> numbers(std::string_view parameters) {
  std::vector<int> result{0};
  bool empty = true;
  for (const char c : parameters) {
    if (c == ';') {
      if (empty) result.back() = 1;
      result.push_back(0);
      empty = true;
    } else if (c >= '0' && c <= '9') {
      result.back() = result.back() * 10 + (c - '0');
      if (result.back() > 9999) result.back() = 9999;
      empty = false;
    } else {
      return {};
    }
  }
  if (empty) result.back() = 1;
  return result;
}

// The cursor position report as terminals send it, ESC [ row ; column R: both numbers
// there, in decimal, from 1 to kLargestReportedPosition. Anything else is no report.
std::optional<CursorPosition> cursorReportOf(std::string_view parameters) {
  constexpr int kLargestReportedPosition = 9999;
  const auto separator = parameters.find(';');
  if (separator == std::string_view::npos) return std::nullopt;
  const auto number = [](std::string_view digits) -> std::optional<int> {
    if (digits.empty() || digits.size() > 4) return std::nullopt;
    int value = 0;
    for (const char c : digits) {
      if (c < '0' || c > '9') return std::nullopt;
      value = value * 10 + (c - '0');
    }
    if (value < 1 || value > kLargestReportedPosition) return std::nullopt;
    return value;
  };
  const auto row = number(parameters.substr(0, separator));
  const auto column = number(parameters.substr(separator + 1));
  if (!row || !column) return std::nullopt;
  return CursorPosition{*row, *column};
}

// xterm's modified keys: CSI 1 ; m X and CSI n ; m ~, with m = 1 + Shift + 2 Alt + 4 Ctrl.
// Of the modified keys only Ctrl-Left, Ctrl-Right and Ctrl-End have an action.
KeyEvent modifiedKey(std::optional<Key> base, int modifier) {
  if (!base) return keyOf(Key::kOther);
  if (modifier == 1) return keyOf(*base);
  if (modifier != 5) return keyOf(Key::kOther);
  switch (*base) {
    case Key::kLeft:
      return keyOf(Key::kCtrlLeft);
    case Key::kRight:
      return keyOf(Key::kCtrlRight);
    case Key::kEnd:
      return keyOf(Key::kCtrlEnd);
    default:
      return keyOf(Key::kOther);
  }
}

}  // namespace

std::vector<KeyBinding> builtInKeyBindings() {
  std::vector<KeyBinding> table = {
      // xterm, tmux, screen: cursor keys in normal mode (before smkx) ...
      {"\x1b[A", keyOf(Key::kUp)},
      {"\x1b[B", keyOf(Key::kDown)},
      {"\x1b[C", keyOf(Key::kRight)},
      {"\x1b[D", keyOf(Key::kLeft)},
      {"\x1b[H", keyOf(Key::kHome)},
      {"\x1b[F", keyOf(Key::kEnd)},
      // ... and in application mode (after smkx), with keypad Enter.
      {"\x1bOA", keyOf(Key::kUp)},
      {"\x1bOB", keyOf(Key::kDown)},
      {"\x1bOC", keyOf(Key::kRight)},
      {"\x1bOD", keyOf(Key::kLeft)},
      {"\x1bOH", keyOf(Key::kHome)},
      {"\x1bOF", keyOf(Key::kEnd)},
      {"\x1bOM", keyOf(Key::kEnter)},
      // VT220 editing keys (all five terminals); Home/End as tmux, screen and the
      // Linux console send them, and as rxvt does (7, 8).
      {"\x1b[1~", keyOf(Key::kHome)},
      {"\x1b[2~", keyOf(Key::kInsert)},
      {"\x1b[3~", keyOf(Key::kDelete)},
      {"\x1b[4~", keyOf(Key::kEnd)},
      {"\x1b[5~", keyOf(Key::kPageUp)},
      {"\x1b[6~", keyOf(Key::kPageDown)},
      {"\x1b[7~", keyOf(Key::kHome)},
      {"\x1b[8~", keyOf(Key::kEnd)},
      // xterm's Ctrl forms, also passed through by tmux and screen.
      {"\x1b[1;5D", keyOf(Key::kCtrlLeft)},
      {"\x1b[1;5C", keyOf(Key::kCtrlRight)},
      {"\x1b[1;5F", keyOf(Key::kCtrlEnd)},
      // rxvt's Ctrl forms: a lower-case SS3 final, `^` in place of `~`.
      {"\x1bOd", keyOf(Key::kCtrlLeft)},
      {"\x1bOc", keyOf(Key::kCtrlRight)},
      {"\x1b[8^", keyOf(Key::kCtrlEnd)},
      // F1-F4: xterm (SS3), rxvt and PuTTY (11-14), the Linux console ([[A-[[E, F5 too).
      {"\x1bOP", keyOf(Key::kFunction, 1)},
      {"\x1bOQ", keyOf(Key::kFunction, 2)},
      {"\x1bOR", keyOf(Key::kFunction, 3)},
      {"\x1bOS", keyOf(Key::kFunction, 4)},
      {"\x1b[[A", keyOf(Key::kFunction, 1)},
      {"\x1b[[B", keyOf(Key::kFunction, 2)},
      {"\x1b[[C", keyOf(Key::kFunction, 3)},
      {"\x1b[[D", keyOf(Key::kFunction, 4)},
      {"\x1b[[E", keyOf(Key::kFunction, 5)},
  };
  // F1-F12 as VT220 numbers: 11-15, 17-21, 23, 24 (everyone from F5 on).
  for (int number = 11; number <= 24; ++number) {
    if (const auto f = tildeFunction(number)) {
      table.push_back({"\x1b[" + std::to_string(number) + "~",
                       keyOf(Key::kFunction, static_cast<std::uint8_t>(*f))});
    }
  }
  return table;
}

KeyDecoder::KeyDecoder(const std::vector<KeyBinding>& terminalBindings, bool utf8,
                       Milliseconds escapeTimeout)
    : utf8_(utf8), escapeTimeout_(escapeTimeout) {
  for (const auto& binding : builtInKeyBindings()) bindings_[binding.bytes] = binding.event;
  for (const auto& binding : terminalBindings) {
    if (binding.bytes.size() >= 2 && binding.bytes[0] == kEsc) {
      bindings_[binding.bytes] = binding.event;
    }
  }
  for (const auto& [bytes, event] : bindings_)
    longestBinding_ = std::max(longestBinding_, bytes.size());
}

void KeyDecoder::feed(std::string_view bytes, Milliseconds now) {
  buffer_.append(bytes);
  lastFeed_ = now;
}

std::optional<Milliseconds> KeyDecoder::deadline() const {
  if (buffer_.empty()) return std::nullopt;
  return lastFeed_ + escapeTimeout_;
}

std::optional<CursorPosition> KeyDecoder::takeCursorReport() {
  if (reports_.empty()) return std::nullopt;
  const CursorPosition report = reports_.front();
  reports_.pop_front();
  return report;
}

bool KeyDecoder::takeDeviceAttributes() {
  const bool seen = deviceAttributes_;
  deviceAttributes_ = false;
  return seen;
}

bool KeyDecoder::isPrefixOfBinding(std::string_view bytes) const {
  const auto candidate = bindings_.lower_bound(bytes);
  return candidate != bindings_.end() && candidate->first.size() > bytes.size() &&
         std::string_view(candidate->first).starts_with(bytes);
}

std::optional<KeyEvent> KeyDecoder::next(Milliseconds now) {
  const bool timedOut = now - lastFeed_ >= escapeTimeout_;
  while (!buffer_.empty()) {
    const auto lead = static_cast<std::uint8_t>(buffer_[0]);
    KeyEvent key;
    Step step;
    if (lead == 0x1B) {
      step = decodeEscape(timedOut, key);
    } else if (lead < 0x20 || lead == 0x7F) {
      buffer_.erase(0, 1);
      return controlKey(lead);
    } else if (lead < 0x80) {
      buffer_.erase(0, 1);
      return keyOf(Key::kCharacter, lead);
    } else if (utf8_) {
      step = decodeUtf8Key(timedOut, key);
    } else {
      buffer_.erase(0, 1);
      return keyOf(Key::kOther);
    }
    if (step == Step::kKey) return key;
    if (step == Step::kWait) return std::nullopt;
  }
  return std::nullopt;
}

KeyDecoder::Step KeyDecoder::decodeEscape(bool timedOut, KeyEvent& key) {
  const Sequence sequence = decodeSequence(0, timedOut);
  if (sequence.step == Step::kWait) return Step::kWait;
  if (sequence.length > 0) {
    buffer_.erase(0, sequence.length);
    takeReply(sequence);
    key = sequence.key;
    return sequence.step;
  }
  if (buffer_.size() == 1) {
    if (!timedOut) return Step::kWait;
    return escapeAlone(key);
  }
  // Esc and a key together (in one read, or within the timeout) is that key with Alt,
  // as most terminals and tmux and screen send it: a key without an action.
  const auto next = static_cast<std::uint8_t>(buffer_[1]);
  std::size_t length = 0;
  if (next == 0x1B) {
    const Sequence inner = decodeSequence(1, timedOut);
    if (inner.step == Step::kWait) return Step::kWait;
    if (inner.step == Step::kKey && inner.length > 0)
      length = 1 + inner.length;  // Alt-Left: ESC ESC [ D
  } else if (next >= 0x80 && utf8_) {
    const Utf8Step character = decodeUtf8(std::string_view(buffer_).substr(1));
    if (character.status == Utf8Step::kIncomplete && !timedOut) return Step::kWait;
    length = 1 + (character.status == Utf8Step::kIncomplete ? 1 : character.length);
  } else if (next >= 0x20 || next == '\r' || next == '\n' || next == '\t' || next == 0x08) {
    // Printable (0x7F is Backspace too), Enter, Tab, Backspace. Ctrl-C and the other
    // control keys keep their meaning.
    length = 2;
  }
  if (length == 0) return escapeAlone(key);
  buffer_.erase(0, length);
  key = keyOf(Key::kOther);
  return Step::kKey;
}

void KeyDecoder::takeReply(const Sequence& sequence) {
  switch (sequence.reply) {
    case Reply::kNone:
      break;
    case Reply::kCursorReport:
      --reportsExpected_;
      reports_.push_back(sequence.cursor);
      break;
    case Reply::kDroppedCursorReport:
      --reportsExpected_;
      break;
    case Reply::kDeviceAttributes:
      deviceAttributes_ = true;
      // Terminals answer in order: a style answer not come by now is not coming.
      styleReportExpected_ = false;
      break;
    case Reply::kStatusString:
      styleReportExpected_ = false;
      styleReport_ = sequence.cursorStyle;
      break;
  }
}

// Esc on its own (or before a control key): the Esc key; what follows is decoded afresh.
KeyDecoder::Step KeyDecoder::escapeAlone(KeyEvent& key) {
  buffer_.erase(0, 1);
  key = keyOf(Key::kEscape);
  return Step::kKey;
}

KeyDecoder::Sequence KeyDecoder::decodeSequence(std::size_t from, bool timedOut) const {
  const std::string_view bytes = std::string_view(buffer_).substr(from);
  // The longest binding the bytes start with.
  for (std::size_t length = std::min(bytes.size(), longestBinding_); length >= 2; --length) {
    const auto found = bindings_.find(bytes.substr(0, length));
    if (found == bindings_.end()) continue;
    if (length == bytes.size() && !timedOut && isPrefixOfBinding(bytes)) return {Step::kWait};
    return {Step::kKey, length, found->second};
  }
  if (!timedOut && isPrefixOfBinding(bytes)) return {Step::kWait};
  if (bytes.size() < 2) return {Step::kKey};  // a lone ESC: the caller decides
  if (bytes[1] == '[') return decodeControlSequence(bytes, timedOut);
  if (bytes[1] == 'P' && styleReportExpected_) return decodeStatusReport(bytes, timedOut);
  if (bytes[1] == 'O') {
    if (bytes.size() < 3) return {timedOut ? Step::kKey : Step::kWait};
    // SS3 and one more byte; those without a binding are keys without an action.
    if (bytes[2] < 0x20 || bytes[2] > 0x7E) return {Step::kKey};
    return {Step::kKey, 3, keyOf(Key::kOther)};
  }
  return {Step::kKey};
}

// ESC [ parameters (0x30-0x3F) intermediates (0x20-0x2F) final (0x40-0x7E). Length 0
// when the bytes are no such sequence.
KeyDecoder::Sequence KeyDecoder::decodeControlSequence(std::string_view bytes,
                                                       bool timedOut) const {
  std::size_t i = 2;
  while (i < bytes.size() && bytes[i] >= 0x30 && bytes[i] <= 0x3F) ++i;
  const std::size_t parametersEnd = i;
  while (i < bytes.size() && bytes[i] >= 0x20 && bytes[i] <= 0x2F) ++i;
  if (i == bytes.size()) return {timedOut ? Step::kKey : Step::kWait};
  const char final = bytes[i];
  // Cut short by a control byte or a byte of a character: no sequence.
  if (final < 0x20 || final > 0x7E) return {Step::kKey};
  if (final < 0x40) {
    // A parameter byte after an intermediate one: not well formed (a reply gone wrong,
    // such as ESC [ - 5 ; - 5 R). No key sends that, so it is skipped through its
    // final byte, never typed; a control byte ends it early and is decoded afresh.
    while (i < bytes.size() && bytes[i] >= 0x20 && bytes[i] <= 0x3F) ++i;
    if (i == bytes.size() && !timedOut) return {Step::kWait};
    const bool finalByte = i < bytes.size() && bytes[i] >= 0x40 && bytes[i] <= 0x7E;
    return {Step::kConsumed, finalByte ? i + 1 : i};
  }
  const std::string_view parameters = bytes.substr(2, parametersEnd - 2);
  const bool intermediates = parametersEnd != i;
  const std::size_t length = i + 1;

  if (final == 'R' && !intermediates && reportsExpected_ > 0) {
    // Whatever comes as the report is not typed: taken when it is exact, else dropped.
    const auto report = cursorReportOf(parameters);
    return {Step::kConsumed,
            length,
            {},
            report ? Reply::kCursorReport : Reply::kDroppedCursorReport,
            report.value_or(CursorPosition{})};
  }

  if (!parameters.empty() && parameters[0] == '?') {
    return {Step::kConsumed, length, {}, final == 'c' ? Reply::kDeviceAttributes : Reply::kNone};
  }
  const std::vector<int> values = intermediates ? std::vector<int>{} : numbers(parameters);
  KeyEvent key = keyOf(Key::kOther);
  if (values.size() == 2 && final == '~') {
    if (const auto f = tildeFunction(values[0])) {
      key = values[1] == 1 ? keyOf(Key::kFunction, static_cast<std::uint8_t>(*f))
                           : keyOf(Key::kOther);
    } else {
      key = modifiedKey(tildeKey(values[0]), values[1]);
    }
  } else if (values.size() == 2 && values[0] == 1) {
    key = modifiedKey(finalKey(final), values[1]);
  }
  return {Step::kKey, length, key};
}

// The answer to the cursor style question: DCS 1 $ r Ps SP q ST (0 $ r: not known).
// Only looked for while it is awaited, since ESC P is also Alt-Shift-P.
KeyDecoder::Sequence KeyDecoder::decodeStatusReport(std::string_view bytes, bool timedOut) const {
  const std::size_t end = bytes.find("\x1b\\", 2);
  if (end == std::string_view::npos) {
    // What came of it is dropped at the timeout: a reply never becomes typed text.
    return {timedOut ? Step::kConsumed : Step::kWait, bytes.size(), {}, Reply::kStatusString};
  }
  Sequence reply{Step::kConsumed, end + 2, {}, Reply::kStatusString};
  const std::string_view body = bytes.substr(2, end - 2);
  if (body.size() == 6 && body.starts_with("1$r") && body.ends_with(" q") && body[3] >= '0' &&
      body[3] <= '6') {
    reply.cursorStyle = body[3] - '0';
  }
  return reply;
}

KeyDecoder::Step KeyDecoder::decodeUtf8Key(bool timedOut, KeyEvent& key) {
  const Utf8Step step = decodeUtf8(buffer_);
  if (step.status == Utf8Step::kIncomplete) {
    if (!timedOut) return Step::kWait;
    buffer_.erase(0, 1);
    key = keyOf(Key::kOther);
    return Step::kKey;
  }
  buffer_.erase(0, step.length);
  key = keyOf(Key::kOther);
  if (step.status == Utf8Step::kComplete) {
    // A character code page 437 lacks is a key without an action: the editor beeps.
    if (const auto byte = byteOfGlyph(step.character)) key = keyOf(Key::kCharacter, *byte);
  }
  return Step::kKey;
}

}  // namespace kelpo
