// Key decoding. The terminal's own terminfo strings come first; behind them a table of
// the forms terminals send anyway, then the CSI grammar, so that no sequence, known or
// not, ever reaches the line editor as text.
#include "terminal/internal/key_decoder.h"

#include <algorithm>

#include <utility>

namespace kelpo {
namespace {

constexpr char kEsc = '\x1b';
constexpr std::uint8_t kDelete = 0x7F;  // what most terminals send for Backspace

// CSI parameters are kept to this many digits: a larger number is no key, and no
// terminal reports a cursor position beyond it.
constexpr std::size_t kMostParameterDigits = 4;
constexpr int kLargestParameter = 9999;  // the largest number of kMostParameterDigits digits

// Bracketed paste's markers, CSI 200 ~ and CSI 201 ~, as every terminal that has it sends them.
constexpr std::string_view kPasteStartNumber = "200";
constexpr std::string_view kPasteEndNumber = "201";
constexpr std::string_view kPasteEnd = "\x1b[201~";
// A paste whose end marker never comes (lost on the way) is over after this long without
// a byte: the keys that follow keep their meaning.
constexpr Milliseconds kLongestPasteGap{1000};
// The cursor colour answer: OSC 12 ; colour, ended by BEL or ST.
constexpr std::string_view kColourAnswer = "\x1b]12;";
constexpr std::size_t kLongestColourAnswer = 128;
// What PuTTY (pterm 0.78, and every version since long) answers to CSI > c.
constexpr std::string_view kPuttysTerminalId = "0;136;0";

KeyEvent keyOf(Key key, std::uint8_t byte = 0) { return {key, byte}; }

// The unmodified keys of xterm-style final bytes: CSI A, or CSI 1 ; m A with modifiers.
struct FinalKey {
  char final;
  Key key;
};
constexpr FinalKey kFinalKeys[] = {
    {'A', Key::kUp},   {'B', Key::kDown}, {'C', Key::kRight},
    {'D', Key::kLeft}, {'H', Key::kHome}, {'F', Key::kEnd},
};

// The VT220 numbers of CSI n ~: the editing keys, as all five terminals send them, with
// Home/End also as tmux, screen and the Linux console (1, 4) and rxvt (7, 8) send them;
// F1-F12 as 11-15, 17-21, 23, 24 (everyone from F5 on; rxvt and PuTTY for F1-F4 too).
struct TildeKey {
  int number;
  KeyEvent key;
};
constexpr TildeKey kTildeKeys[] = {
    {1, {Key::kHome}},          {2, {Key::kInsert}},        {3, {Key::kDelete}},
    {4, {Key::kEnd}},           {5, {Key::kPageUp}},        {6, {Key::kPageDown}},
    {7, {Key::kHome}},          {8, {Key::kEnd}},           {11, {Key::kFunction, 1}},
    {12, {Key::kFunction, 2}},  {13, {Key::kFunction, 3}},  {14, {Key::kFunction, 4}},
    {15, {Key::kFunction, 5}},  {17, {Key::kFunction, 6}},  {18, {Key::kFunction, 7}},
    {19, {Key::kFunction, 8}},  {20, {Key::kFunction, 9}},  {21, {Key::kFunction, 10}},
    {23, {Key::kFunction, 11}}, {24, {Key::kFunction, 12}},
};

// Of the keys with xterm's Ctrl modifier only these have an action.
struct CtrlKey {
  Key base;
  Key withCtrl;
};
constexpr CtrlKey kCtrlKeys[] = {
    {Key::kLeft, Key::kCtrlLeft},
    {Key::kRight, Key::kCtrlRight},
    {Key::kEnd, Key::kCtrlEnd},
};
constexpr int kNoModifier = 1;
constexpr int kCtrlModifier = 5;  // xterm's m = 1 + Shift + 2 Alt + 4 Ctrl

std::optional<Key> finalKey(char final) {
  for (const auto& entry : kFinalKeys) {
    if (entry.final == final) return entry.key;
  }
  return std::nullopt;
}

std::optional<KeyEvent> tildeKey(int number) {
  for (const auto& entry : kTildeKeys) {
    if (entry.number == number) return entry.key;
  }
  return std::nullopt;
}

// xterm's modified keys: CSI 1 ; m X and CSI n ; m ~.
KeyEvent modifiedKey(std::optional<Key> base, int modifier) {
  if (!base) return keyOf(Key::kOther);
  if (modifier == kNoModifier) return keyOf(*base);
  if (modifier != kCtrlModifier) return keyOf(Key::kOther);
  for (const auto& entry : kCtrlKeys) {
    if (entry.base == *base) return keyOf(entry.withCtrl);
  }
  return keyOf(Key::kOther);
}

// Parameters of a CSI sequence split at ';' ("1;5" -> 1, 5); empty ones count as 1.
// Nothing when a byte other than a digit or ';' is among them.
std::vector<int> numbers(std::string_view parameters) {
  std::vector<int> result{0};
  bool empty = true;
  for (const char c : parameters) {
    if (c == ';') {
      if (empty) result.back() = 1;
      result.push_back(0);
      empty = true;
    } else if (c >= '0' && c <= '9') {
      result.back() = std::min(result.back() * 10 + (c - '0'), kLargestParameter);
      empty = false;
    } else {
      return {};
    }
  }
  if (empty) result.back() = 1;
  return result;
}

// The key of a complete CSI sequence that no binding named.
KeyEvent controlSequenceKey(std::string_view parameters, bool intermediates, char final) {
  const std::vector<int> values = intermediates ? std::vector<int>{} : numbers(parameters);
  if (values.size() != 2) return keyOf(Key::kOther);
  const auto [number, modifier] = std::pair{values[0], values[1]};
  if (final == '~') {
    const std::optional<KeyEvent> key = tildeKey(number);
    // A function key with any modifier has no action.
    if (key && key->key == Key::kFunction)
      return modifier == kNoModifier ? *key : keyOf(Key::kOther);
    return modifiedKey(key ? std::optional(key->key) : std::nullopt, modifier);
  }
  if (number == 1) return modifiedKey(finalKey(final), modifier);
  return keyOf(Key::kOther);
}

// A number of a cursor position report: decimal digits only, from 1.
std::optional<int> reportedNumber(std::string_view digits) {
  if (digits.empty() || digits.size() > kMostParameterDigits) return std::nullopt;
  int value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value < 1) return std::nullopt;
  return value;
}

// The cursor position report as terminals send it, ESC [ row ; column R: both numbers
// there. Anything else is no report.
std::optional<CursorPosition> cursorReportOf(std::string_view parameters) {
  const auto separator = parameters.find(';');
  if (separator == std::string_view::npos) return std::nullopt;
  const auto row = reportedNumber(parameters.substr(0, separator));
  const auto column = reportedNumber(parameters.substr(separator + 1));
  if (!row || !column) return std::nullopt;
  return CursorPosition{*row, *column};
}

// The CSI grammar: ESC [ parameters (0x30-0x3F) intermediates (0x20-0x2F) final
// (0x40-0x7E).
struct ControlSequence {
  enum class Shape {
    kIncomplete,  // the bytes end before the final byte
    kBroken,      // cut short by a control byte or a byte of a character: no sequence
    kMalformed,   // a parameter byte after an intermediate one (a reply gone wrong)
    kComplete,
  };
  Shape shape = Shape::kIncomplete;
  std::size_t length = 0;  // through the final byte; kMalformed: through what is skipped
  bool open = false;       // kMalformed: the bytes end inside it
  std::string_view parameters;
  bool intermediates = false;
  char final = 0;
};

bool isParameterByte(char c) { return c >= 0x30 && c <= 0x3F; }
bool isIntermediateByte(char c) { return c >= 0x20 && c <= 0x2F; }
bool isFinalByte(char c) { return c >= 0x40 && c <= 0x7E; }

ControlSequence parseControlSequence(std::string_view bytes) {
  using Shape = ControlSequence::Shape;
  ControlSequence sequence;
  std::size_t i = 2;
  while (i < bytes.size() && isParameterByte(bytes[i])) ++i;
  const std::size_t parametersEnd = i;
  while (i < bytes.size() && isIntermediateByte(bytes[i])) ++i;
  if (i == bytes.size()) return sequence;  // kIncomplete
  const char final = bytes[i];
  if (isParameterByte(final)) {
    // Skipped through its final byte; a control byte ends it early.
    while (i < bytes.size() && (isParameterByte(bytes[i]) || isIntermediateByte(bytes[i]))) ++i;
    const bool finalByte = i < bytes.size() && isFinalByte(bytes[i]);
    sequence.shape = Shape::kMalformed;
    sequence.length = finalByte ? i + 1 : i;
    sequence.open = i == bytes.size();
  } else if (isFinalByte(final)) {
    sequence.shape = Shape::kComplete;
    sequence.length = i + 1;
    sequence.parameters = bytes.substr(2, parametersEnd - 2);
    sequence.intermediates = parametersEnd != i;
    sequence.final = final;
  } else {
    sequence.shape = Shape::kBroken;
  }
  return sequence;
}

// The cursor style answer's body, "1$r" Ps " q": Ps from 0 to 6 (0$r: not known).
std::optional<int> cursorStyleOf(std::string_view body) {
  if (body.size() == 6 && body.starts_with("1$r") && body.ends_with(" q") && body[3] >= '0' &&
      body[3] <= '6') {
    return body[3] - '0';
  }
  return std::nullopt;
}

// Esc and a key together take Alt for the key that follows: printable bytes (0x7F, the
// Backspace, too), Enter, Tab and Backspace. Ctrl-C and the other control keys keep
// their meaning.
bool takesAlt(std::uint8_t byte) {
  return byte >= 0x20 || byte == '\r' || byte == '\n' || byte == '\t' || byte == 0x08;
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
  for (const auto& [number, key] : kTildeKeys)
    table.push_back({"\x1b[" + std::to_string(number) + "~", key});
  return table;
}

KeyEvent keyOfControlByte(std::uint8_t byte) {
  switch (byte) {
    case 0x03:
      return keyOf(Key::kBreak);
    case '\r':
    case '\n':
      return keyOf(Key::kEnter);
    case 0x08:
      return keyOf(Key::kBackspace);
    case '\t':
      return keyOf(Key::kTab);
    case kEsc:
      return keyOf(Key::kEscape);
    default:
      return keyOf(Key::kControl, byte);
  }
}

KeyDecoder::KeyDecoder(const std::vector<KeyBinding>& terminalBindings, CharacterSet characters,
                       Milliseconds escapeTimeout)
    : characters_(std::move(characters)), escapeTimeout_(escapeTimeout) {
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
  if (pasting_ && buffer_.empty() && now - lastFeed_ >= kLongestPasteGap) pasting_ = false;
  buffer_.append(bytes);
  lastFeed_ = now;
}

std::optional<Milliseconds> KeyDecoder::deadline() const {
  if (buffer_.empty()) return std::nullopt;
  return lastFeed_ + escapeTimeout_;
}

void KeyDecoder::cursorKeysInApplicationMode() {
  applicationCursorKeys_ = true;
  bindPuttysCtrlArrows();
}

void KeyDecoder::terminalIsPutty() {
  putty_ = true;
  bindPuttysCtrlArrows();
}

// Only both together: a terminal that ignores application mode keeps its plain arrows.
void KeyDecoder::bindPuttysCtrlArrows() {
  if (!applicationCursorKeys_ || !putty_) return;
  bindings_["\x1b[D"] = keyOf(Key::kCtrlLeft);
  bindings_["\x1b[C"] = keyOf(Key::kCtrlRight);
}

void KeyDecoder::asked(const AskedQuestions& questions) {
  if (questions.cursorPosition) ++reportsExpected_;
  if (questions.cursorStyle) styleReportExpected_ = true;
  if (questions.cursorColour) colourReportExpected_ = true;
}

bool KeyDecoder::isPrefixOfBinding(std::string_view bytes) const {
  const auto candidate = bindings_.lower_bound(bytes);
  return candidate != bindings_.end() && candidate->first.size() > bytes.size() &&
         std::string_view(candidate->first).starts_with(bytes);
}

DecodedInput KeyDecoder::next(Milliseconds now) {
  const bool timedOut = now - lastFeed_ >= escapeTimeout_;
  while (!buffer_.empty()) {
    const Step step = pasting_ ? decodePasted(timedOut) : decodeFront(timedOut);
    if (step.waits()) return NothingYet{};
    buffer_.erase(0, step.length);
    if (step.isKey()) return step.key;
    if (std::optional<DecodedInput> reply = takeReply(step.reply)) return *std::move(reply);
  }
  return NothingYet{};
}

KeyDecoder::Step KeyDecoder::decodeFront(bool timedOut) const {
  const auto lead = static_cast<std::uint8_t>(buffer_[0]);
  if (lead == kEsc) return decodeEscape(timedOut);
  if (lead == kDelete) return Step::keyOf(1, keyOf(Key::kBackspace));
  if (lead < 0x20) return Step::keyOf(1, keyOfControlByte(lead));
  if (lead < 0x80) return Step::keyOf(1, keyOf(Key::kCharacter, lead));
  return decodeTypedCharacter(timedOut);
}

// Esc on its own (or before a control key) is the Esc key; what follows is decoded afresh.
KeyDecoder::Step KeyDecoder::decodeEscape(bool timedOut) const {
  if (const std::optional<Step> sequence = decodeSequence(0, timedOut)) return *sequence;
  if (buffer_.size() == 1 && !timedOut) return Step::wait();
  if (const std::optional<Step> alt = decodeAltKey(timedOut)) return *alt;
  return Step::keyOf(1, keyOf(Key::kEscape));
}

// Esc and a key together (in one read, or within the timeout) is that key with Alt, as
// most terminals and tmux and screen send it: a key without an action. Nothing when no
// key that takes Alt follows.
std::optional<KeyDecoder::Step> KeyDecoder::decodeAltKey(bool timedOut) const {
  const auto altKey = [](std::size_t length) { return Step::keyOf(length, keyOf(Key::kOther)); };
  if (buffer_.size() < 2) return std::nullopt;
  const auto second = static_cast<std::uint8_t>(buffer_[1]);
  if (second == kEsc) {  // Alt-Left: ESC ESC [ D
    const std::optional<Step> inner = decodeSequence(1, timedOut);
    if (!inner || !(inner->waits() || inner->isKey())) return std::nullopt;
    return inner->waits() ? Step::wait() : altKey(1 + inner->length);
  }
  if (second >= 0x80) {
    const CharacterSet::Typed character = characters_.decode(std::string_view(buffer_).substr(1));
    if (character.status != CharacterSet::Typed::kIncomplete) return altKey(1 + character.length);
    return timedOut ? altKey(2) : Step::wait();
  }
  if (takesAlt(second)) return altKey(2);
  return std::nullopt;
}

std::optional<DecodedInput> KeyDecoder::takeReply(const Reply& reply) {
  switch (reply.kind) {
    case Reply::Kind::kNothing:
      return std::nullopt;
    case Reply::Kind::kCursorReport:
      --reportsExpected_;
      return CursorPositionReply{reply.cursor};
    case Reply::Kind::kDroppedCursorReport:
      --reportsExpected_;
      return CursorPositionReply{};
    case Reply::Kind::kDeviceAttributes:
      // Terminals answer in order: an answer not come by now is not coming.
      styleReportExpected_ = false;
      colourReportExpected_ = false;
      return DeviceAttributesReply{};
    case Reply::Kind::kTerminalId:
      if (reply.parameters == kPuttysTerminalId) terminalIsPutty();
      return TerminalIdReply{reply.parameters};
    case Reply::Kind::kStyle:
      styleReportExpected_ = false;
      return CursorStyleReply{reply.cursorStyle};
    case Reply::Kind::kColour:
      colourReportExpected_ = false;
      return CursorColourReply{reply.colour};
    case Reply::Kind::kPasteStart:
      pasting_ = true;
      ++pastes_;
      return std::nullopt;
    case Reply::Kind::kPasteEnd:
      pasting_ = false;
      return std::nullopt;
  }
  return std::nullopt;
}

// The decoders in turn: the bindings (terminfo's, then the built-in ones), then the
// CSI grammar, the cursor style answer while it is awaited, and SS3.
std::optional<KeyDecoder::Step> KeyDecoder::decodeSequence(std::size_t from, bool timedOut) const {
  const std::string_view bytes = std::string_view(buffer_).substr(from);
  if (const std::optional<Step> bound = decodeBinding(bytes, timedOut)) return bound;
  if (bytes.size() < 2) return std::nullopt;  // a lone ESC: the caller decides
  if (bytes[1] == '[') return decodeControlSequence(bytes, timedOut);
  if (bytes[1] == 'P' && styleReportExpected_) return decodeStatusReport(bytes, timedOut);
  if (bytes[1] == ']' && colourReportExpected_) return decodeColourReport(bytes, timedOut);
  if (bytes[1] != 'O') return std::nullopt;
  // SS3 and one more byte; those without a binding are keys without an action.
  if (bytes.size() < 3) return timedOut ? std::nullopt : std::optional(Step::wait());
  if (bytes[2] < 0x20 || bytes[2] > 0x7E) return std::nullopt;
  return Step::keyOf(3, keyOf(Key::kOther));
}

// The longest binding the bytes start with; a wait while they may still become a
// longer one.
std::optional<KeyDecoder::Step> KeyDecoder::decodeBinding(std::string_view bytes,
                                                          bool timedOut) const {
  const bool mayGrow = !timedOut && isPrefixOfBinding(bytes);
  for (std::size_t length = std::min(bytes.size(), longestBinding_); length >= 2; --length) {
    const auto found = bindings_.find(bytes.substr(0, length));
    if (found == bindings_.end()) continue;
    if (length == bytes.size() && mayGrow) return Step::wait();
    return Step::keyOf(length, found->second);
  }
  if (mayGrow) return Step::wait();
  return std::nullopt;
}

std::optional<KeyDecoder::Step> KeyDecoder::decodeControlSequence(std::string_view bytes,
                                                                  bool timedOut) const {
  using Shape = ControlSequence::Shape;
  const ControlSequence sequence = parseControlSequence(bytes);
  switch (sequence.shape) {
    case Shape::kIncomplete:
      return timedOut ? std::nullopt : std::optional(Step::wait());
    case Shape::kBroken:
      return std::nullopt;
    case Shape::kMalformed:
      // No key sends that, so it is skipped, never typed.
      if (sequence.open && !timedOut) return Step::wait();
      return Step::replyOf(sequence.length);
    case Shape::kComplete:
      break;
  }
  if (const std::optional<Step> reply = decodeReplySequence(
          sequence.parameters, sequence.intermediates, sequence.final, sequence.length)) {
    return reply;
  }
  return Step::keyOf(sequence.length, controlSequenceKey(sequence.parameters,
                                                         sequence.intermediates, sequence.final));
}

// A whole control sequence that is a reply of the terminal's rather than a key, or
// nothing.
std::optional<KeyDecoder::Step> KeyDecoder::decodeReplySequence(std::string_view parameters,
                                                                bool intermediates, char final,
                                                                std::size_t length) const {
  if (final == 'R' && !intermediates && reportsExpected_ > 0) {
    // Whatever comes as the report is not typed: taken when it is exact, else dropped.
    const auto report = cursorReportOf(parameters);
    if (!report) return Step::replyOf(length, {Reply::Kind::kDroppedCursorReport});
    return Step::replyOf(length, {Reply::Kind::kCursorReport, *report});
  }
  if (final == '~' && !intermediates) {
    // A paste's start; an end marker outside a paste (a terminal that let one through
    // inside the paste) is dropped.
    if (parameters == kPasteStartNumber) return Step::replyOf(length, {Reply::Kind::kPasteStart});
    if (parameters == kPasteEndNumber) return Step::replyOf(length);
  }
  if (parameters.starts_with('?')) {
    const auto kind = final == 'c' ? Reply::Kind::kDeviceAttributes : Reply::Kind::kNothing;
    return Step::replyOf(length, {kind});
  }
  if (parameters.starts_with('>') && final == 'c' && !intermediates) {
    Reply reply{Reply::Kind::kTerminalId};
    reply.parameters = std::string(parameters.substr(1));
    return Step::replyOf(length, reply);
  }
  return std::nullopt;
}

// The answer to the cursor style question: DCS 1 $ r Ps SP q ST. Only looked for while
// it is awaited, since ESC P is also Alt-Shift-P.
KeyDecoder::Step KeyDecoder::decodeStatusReport(std::string_view bytes, bool timedOut) const {
  const std::size_t end = bytes.find("\x1b\\", 2);
  if (end == std::string_view::npos) {
    // What came of it is dropped at the timeout: a reply never becomes typed text.
    return timedOut ? Step::replyOf(bytes.size(), {Reply::Kind::kStyle}) : Step::wait();
  }
  return Step::replyOf(end + 2, {Reply::Kind::kStyle, {}, cursorStyleOf(bytes.substr(2, end - 2))});
}

// The answer to the cursor colour question: OSC 12 ; colour, then BEL or ST. Only looked
// for while it is awaited, since ESC ] is also Alt-].
KeyDecoder::Step KeyDecoder::decodeColourReport(std::string_view bytes, bool timedOut) const {
  std::size_t end = 2;
  while (end < bytes.size() && end < kLongestColourAnswer &&
         static_cast<std::uint8_t>(bytes[end]) >= 0x20)
    ++end;
  const bool belEnds = end < bytes.size() && bytes[end] == '\a';
  const bool stEnds = bytes.substr(end).starts_with("\x1b\\");
  if (!belEnds && !stEnds) {
    const bool mayGrow = end == bytes.size() || bytes.substr(end) == "\x1b";
    if (mayGrow && !timedOut) return Step::wait();
    // What came of it is dropped: a reply never becomes typed text.
    return Step::replyOf(end, {Reply::Kind::kColour});
  }
  const std::string_view body = bytes.substr(0, end);
  Reply reply{Reply::Kind::kColour};
  if (body.starts_with(kColourAnswer))
    reply.colour = std::string(body.substr(kColourAnswer.size()));
  return Step::replyOf(end + (belEnds ? 1 : 2), reply);
}

// Inside a paste every byte is text. The characters are typed as keys would be; control
// characters, line ends among them, are dropped, so that a paste never presses Enter,
// Esc or Ctrl-C. Only the end marker ends it. Each key tells the paste it came in.
KeyDecoder::Step KeyDecoder::decodePasted(bool timedOut) const {
  const std::string_view bytes(buffer_);
  const auto lead = static_cast<std::uint8_t>(bytes[0]);
  if (lead == kEsc) {
    if (bytes.starts_with(kPasteEnd))
      return Step::replyOf(kPasteEnd.size(), {Reply::Kind::kPasteEnd});
    if (kPasteEnd.starts_with(bytes) && !timedOut) return Step::wait();
    return Step::replyOf(1);
  }
  if (lead < 0x20 || lead == kDelete) return Step::replyOf(1);
  // C1 controls (U+0080 to U+009F) are control characters too.
  constexpr std::uint8_t kUtf8C1Lead = 0xC2;
  if (characters_.isUtf8() && lead == kUtf8C1Lead && bytes.size() >= 2 &&
      static_cast<std::uint8_t>(bytes[1]) >= 0x80 && static_cast<std::uint8_t>(bytes[1]) <= 0x9F)
    return Step::replyOf(2);
  Step step = decodeFront(timedOut);
  step.key.paste = pastes_;
  return step;
}

KeyDecoder::Step KeyDecoder::decodeTypedCharacter(bool timedOut) const {
  const CharacterSet::Typed step = characters_.decode(buffer_);
  if (step.status == CharacterSet::Typed::kIncomplete) {
    return timedOut ? Step::keyOf(1, keyOf(Key::kOther)) : Step::wait();
  }
  // A character code page 437 lacks, or bytes that are no character of the set, are a
  // key without an action: the editor beeps.
  const auto byte = step.status == CharacterSet::Typed::kComplete ? step.byte : std::nullopt;
  return Step::keyOf(step.length, byte ? keyOf(Key::kCharacter, *byte) : keyOf(Key::kOther));
}

}  // namespace kelpo
