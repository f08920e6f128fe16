#include "terminal/internal/key_decoder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <variant>
#include <vector>

#include "terminal/internal/terminal_capabilities.h"

namespace kelpo {
namespace {

using namespace std::chrono_literals;

constexpr Milliseconds kTimeout{50};

const DecodedInput kNothingYet = NothingYet{};

// Every result the bytes give, keys and replies in the order they came.
std::vector<DecodedInput> resultsOf(KeyDecoder& decoder, std::string_view bytes,
                                    Milliseconds at = 0ms) {
  decoder.feed(bytes, at);
  std::vector<DecodedInput> results;
  // Whatever still waits is decided by the timeout.
  for (const Milliseconds now : {at, at + kTimeout}) {
    for (DecodedInput input = decoder.next(now); input != kNothingYet; input = decoder.next(now))
      results.push_back(input);
  }
  return results;
}

std::vector<KeyEvent> keysAmong(const std::vector<DecodedInput>& results) {
  std::vector<KeyEvent> keys;
  for (const DecodedInput& result : results) {
    if (const auto* key = std::get_if<KeyEvent>(&result)) keys.push_back(*key);
  }
  return keys;
}

std::vector<DecodedInput> repliesAmong(const std::vector<DecodedInput>& results) {
  std::vector<DecodedInput> replies;
  for (const DecodedInput& result : results) {
    if (!std::holds_alternative<KeyEvent>(result)) replies.push_back(result);
  }
  return replies;
}

std::vector<KeyEvent> decodeAll(KeyDecoder& decoder, std::string_view bytes,
                                Milliseconds at = 0ms) {
  return keysAmong(resultsOf(decoder, bytes, at));
}

KeyEvent k(Key key, std::uint8_t byte = 0) { return {key, byte}; }
// A key that came in the nth paste.
KeyEvent inPaste(std::uint32_t paste, KeyEvent key) {
  key.paste = paste;
  return key;
}

// The terminfo keys of an emulator's usual TERM; none where the entry is not installed.
std::vector<KeyBinding> capabilitiesOr(std::string_view terminal) {
  // Maps the short names used in the Alt table to terminfo entry names. A name that is not listed
  // gives no bindings, just as a missing entry does.
  const std::pair<std::string_view, const char*> names[] = {
      {"rxvt-unicode", "rxvt-unicode-256color"},
      {"st", "st-256color"},
      {"VTE", "vte-256color"},
      {"mlterm", "mlterm"},
      {"tmux", "tmux-256color"},
      {"screen", "screen-256color"},
      {"xterm", "xterm-256color"},
  };
  for (const auto& [family, name] : names) {
    if (family != terminal) continue;
    const auto caps = loadTerminalCapabilities(name, STDERR_FILENO);
    // The loader may answer an unknown name with a fallback entry, so the name has to be compared;
    // otherwise xterm's keys could be tested under another terminal's name.
    if (caps && caps->name == name) return caps->keys;
  }
  return {};
}

struct Sent {
  std::string bytes;
  KeyEvent key;
};

// What each terminal was seen to send, in normal and in keypad (smkx) mode.
const std::vector<Sent> kCommon = {
    {"\r", k(Key::kEnter)},
    {"\x7f", k(Key::kBackspace)},
    {"\x08", k(Key::kBackspace)},
    {"\x1b[3~", k(Key::kDelete)},
    {"\x1b[2~", k(Key::kInsert)},
    {"\x1b[D", k(Key::kLeft)},
    {"\x1b[C", k(Key::kRight)},
    {"\x1b[A", k(Key::kUp)},
    {"\x1b[B", k(Key::kDown)},
    {"\x1b[5~", k(Key::kPageUp)},
    {"\x1b[6~", k(Key::kPageDown)},
    {"\t", k(Key::kTab)},
    {"\x1b[Z", k(Key::kOther)},
    {"\x03", k(Key::kBreak)},
    {"\x05", k(Key::kControl, 0x05)},
    {"\x15", k(Key::kControl, 0x15)},
    {"\x12", k(Key::kControl, 0x12)},
    {"\x1b[15~", k(Key::kFunction, 5)},
    {"\x1b[17~", k(Key::kFunction, 6)},
    {"\x1b[21~", k(Key::kFunction, 10)},
    {"\x1b[24~", k(Key::kFunction, 12)},
};

// The ESC O forms belong to keypad mode. In the others the second parameter is one plus the
// modifier bits: 5 is 1 + 4 for Ctrl, 2 is 1 + 1 for Shift. Ctrl with Left, Right and End has keys
// of its own; Shift-Left, Ctrl-Del and Ctrl-F5 are recognised but come out as kOther.
const std::vector<Sent> kXtermLike = {
    // xterm-256color, tmux-256color, screen-256color
    {"\x1bOD", k(Key::kLeft)},        {"\x1bOC", k(Key::kRight)},
    {"\x1bOA", k(Key::kUp)},          {"\x1bOB", k(Key::kDown)},
    {"\x1b[1;5D", k(Key::kCtrlLeft)}, {"\x1b[1;5C", k(Key::kCtrlRight)},
    {"\x1b[1;5F", k(Key::kCtrlEnd)},  {"\x1bOM", k(Key::kEnter)},
    {"\x1bOP", k(Key::kFunction, 1)}, {"\x1bOS", k(Key::kFunction, 4)},
    {"\x1b[1;2D", k(Key::kOther)},    {"\x1b[3;5~", k(Key::kOther)},
    {"\x1b[15;5~", k(Key::kOther)},
};

// own holds what this terminal sends beyond the shared lists; name is also the entry to load.
struct Terminal {
  const char* name;
  std::vector<Sent> own;
};

// Home and End differ the most here: ESC [ H, ESC [ 1 ~ and ESC [ 7 ~ are all Home. On the Linux
// console F1 is ESC [ [ A, so the second bracket must not end the sequence, or the A would be
// typed. rxvt-unicode marks Ctrl with a final ^ or a lower-case letter instead of a parameter.
const Terminal kTerminals[] = {
    {"xterm-256color",
     {{"\x1b[H", k(Key::kHome)},
      {"\x1b[F", k(Key::kEnd)},
      {"\x1bOH", k(Key::kHome)},
      {"\x1bOF", k(Key::kEnd)}}},
    {"tmux-256color",
     {{"\x1b[1~", k(Key::kHome)}, {"\x1b[4~", k(Key::kEnd)}, {"\n", k(Key::kEnter)}}},
    {"screen-256color", {{"\x1b[1~", k(Key::kHome)}, {"\x1b[4~", k(Key::kEnd)}}},
    {"linux",
     {{"\x1b[1~", k(Key::kHome)},
      {"\x1b[4~", k(Key::kEnd)},
      {"\x1b[[A", k(Key::kFunction, 1)},
      {"\x1b[[E", k(Key::kFunction, 5)}}},
    {"rxvt-unicode-256color",
     {{"\x1b[7~", k(Key::kHome)},
      {"\x1b[8~", k(Key::kEnd)},
      {"\x1bOd", k(Key::kCtrlLeft)},
      {"\x1bOc", k(Key::kCtrlRight)},
      {"\x1b[8^", k(Key::kCtrlEnd)},
      {"\x1b[11~", k(Key::kFunction, 1)},
      {"\x1b[14~", k(Key::kFunction, 4)},
      {"\x1bOM", k(Key::kEnter)},
      {"\x1b[3^", k(Key::kOther)}}},
};

TEST(KeyDecoderTest, EveryTerminalsKeysDecode) {
  for (const Terminal& terminal : kTerminals) {
    const auto caps = loadTerminalCapabilities(terminal.name, STDERR_FILENO);
    ASSERT_TRUE(caps) << terminal.name;
    // A fallback entry would load without complaint but bring other bindings, so this test needs
    // each of the entries installed.
    ASSERT_EQ(caps->name, terminal.name);
    std::vector<Sent> sent = kCommon;
    // name is a plain pointer; without the string_view, == would compare addresses instead of
    // characters.
    if (terminal.name != std::string_view("linux") &&
        !std::string_view(terminal.name).starts_with("rxvt")) {
      sent.insert(sent.end(), kXtermLike.begin(), kXtermLike.end());
    }
    sent.insert(sent.end(), terminal.own.begin(), terminal.own.end());
    for (const Sent& s : sent) {
      // A new decoder for each sequence, so that bytes left waiting by one cannot change how the
      // next is read.
      KeyDecoder decoder(caps->keys, CharacterSet::utf8(), kTimeout);
      EXPECT_EQ(decodeAll(decoder, s.bytes), std::vector<KeyEvent>{s.key})
          << terminal.name << ": " << testing::PrintToString(s.bytes);
    }
  }
}

// One read may hold many keys, and they must come out whole and in order. Plain letters stand
// directly behind the sequences to show that each sequence ends at its own final byte.
TEST(KeyDecoderTest, TypeAheadOfManyKeysInOneRead) {
  KeyDecoder decoder({}, CharacterSet::utf8(), kTimeout);
  EXPECT_EQ(decodeAll(decoder, "a\x1b[D\x1b[1;5Cb\r"),
            (std::vector<KeyEvent>{k(Key::kCharacter, 'a'), k(Key::kLeft), k(Key::kCtrlRight),
                                   k(Key::kCharacter, 'b'), k(Key::kEnter)}));
}

TEST(KeyDecoderTest, LoneEscapeWaitsForTheTimeout) {
  KeyDecoder decoder({}, CharacterSet::utf8(), kTimeout);
  decoder.feed("\x1b", 100ms);
  EXPECT_EQ(decoder.next(100ms), kNothingYet);
  EXPECT_EQ(decoder.deadline(), 150ms);
  EXPECT_EQ(decoder.next(149ms), kNothingYet);
  EXPECT_EQ(decoder.next(150ms), DecodedInput(k(Key::kEscape)));
  EXPECT_FALSE(decoder.pending());
}

TEST(KeyDecoderTest, SequenceSplitAcrossReadsIsOneKey) {
  KeyDecoder decoder({}, CharacterSet::utf8(), kTimeout);
  decoder.feed("\x1b[1;", 0ms);
  EXPECT_EQ(decoder.next(10ms), kNothingYet);
  decoder.feed("5D", 20ms);
  EXPECT_EQ(decoder.next(20ms), DecodedInput(k(Key::kCtrlLeft)));
  decoder.feed("\xe2\x95", 30ms);  // the first two bytes of ╔
  EXPECT_EQ(decoder.next(30ms), kNothingYet);
  decoder.feed("\x94", 40ms);
  EXPECT_EQ(decoder.next(40ms), DecodedInput(k(Key::kCharacter, 0xC9)));
}

// Alt with a key, as each terminal was seen to send it: Esc before the key (rxvt-unicode,
// st, VTE, tmux, and screen passing on what it got), the xterm modifier 3, or the
// eight-bit meta character of xterm and mlterm. Each is one key without an action.
TEST(KeyDecoderTest, AltWithAKeyIsOneKeyWithoutAnAction) {
  // terminal picks the bindings through capabilitiesOr(); key serves only the failure message.
  struct Case {
    const char* terminal;
    const char* key;
    std::string bytes;
  };
  // The two bytes c3 b8 for Alt-x are UTF-8 for 0xF8, which is 'x' (0x78) with the eighth bit set.
  // In the ESC [ 1 ; 3 forms the 3 is 1 + 2, the Alt bit. Alt-[ is the hard one: its bytes also
  // begin every ESC [ sequence, and the Ctrl-C behind them is what shows that no sequence follows.
  const Case cases[] = {
      {"rxvt-unicode", "Alt-x", "\x1bx"},
      {"rxvt-unicode", "Alt-Space", "\x1b "},  // not Esc, which erases the line, then a blank
      {"rxvt-unicode", "Alt-Enter", "\x1b\r"},
      {"rxvt-unicode", "Alt-Left", "\x1b\x1b[D"},
      {"rxvt-unicode", "Alt-F2", "\x1b\x1b[12~"},
      {"rxvt-unicode", "Alt-Backspace", "\x1b\x7f"},
      {"rxvt-unicode", "Alt-Home", "\x1b\x1b[7~"},
      {"rxvt-unicode", "Alt-Ctrl-Left", "\x1b\x1bOd"},
      {"rxvt-unicode", "Alt-[", "\x1b["},
      {"rxvt-unicode", "Alt-e-acute", "\x1b\xc3\xa9"},
      {"st", "Alt-x", "\x1bx"},
      {"st", "Alt-Enter", "\x1b\r"},
      {"st", "Alt-Left", "\x1b[1;3D"},
      {"st", "Alt-F2", "\x1b[1;3Q"},
      {"st", "Alt-Backspace", "\x1b\x7f"},
      {"VTE", "Alt-x", "\x1bx"},
      {"VTE", "Alt-Enter", "\x1b\r"},
      {"VTE", "Alt-Tab", "\x1b\t"},
      {"VTE", "Alt-Home", "\x1b[1;3H"},
      {"VTE", "Alt-Del", "\x1b[3;3~"},
      {"mlterm", "Alt-x", "\xc3\xb8"},
      {"mlterm", "Alt-Left", "\x1b[1;3D"},
      {"mlterm", "Alt-F2", "\x1b[1;3Q"},
      {"tmux", "Alt-Enter", "\x1b\r"},
      {"tmux", "Alt-x", "\x1bx"},
      {"tmux", "Alt-F12", "\x1b[24;3~"},
      {"screen", "Alt-Left", "\x1b\x1b[D"},
      {"screen", "Alt-Ins", "\x1b\x1b[2~"},
      {"xterm", "Alt-x", "\xc3\xb8"},
      {"xterm", "Alt-Left", "\x1b[1;3D"},
      {"xterm", "Alt-F2", "\x1b[1;3Q"},
  };
  for (const Case& c : cases) {
    // Where the entry is not installed the decoder has only its built-in forms, and the result
    // must be the same.
    KeyDecoder decoder(capabilitiesOr(c.terminal), CharacterSet::utf8(), kTimeout);
    // A Ctrl-C right behind it is still a break.
    EXPECT_EQ(decodeAll(decoder, c.bytes + "\x03"),
              (std::vector<KeyEvent>{k(Key::kOther), k(Key::kBreak)}))
        << c.terminal << " " << c.key;
  }
}

TEST(KeyDecoderTest, EscapeIsAltOnlyWithinTheTimeout) {
  KeyDecoder decoder({}, CharacterSet::utf8(), kTimeout);
  decoder.feed("\x1b", 0ms);
  EXPECT_EQ(decoder.next(10ms), kNothingYet);
  decoder.feed("x", 20ms);  // the next read, within the timeout: Alt-x
  EXPECT_EQ(decoder.next(20ms), DecodedInput(k(Key::kOther)));
  decoder.feed("\x1b", 100ms);
  EXPECT_EQ(decoder.next(150ms), DecodedInput(k(Key::kEscape)));  // alone: it erases
  decoder.feed("x", 160ms);
  EXPECT_EQ(decoder.next(160ms), DecodedInput(k(Key::kCharacter, 'x')));
}

// Esc joins only with something that makes a key with Alt. Before a control byte such as Ctrl-C or
// Ctrl-U, or before another Esc, it stays a key of its own. In the last case Ctrl-C breaks off ESC
// [ 1: the first two bytes become Alt-[, the 1 is typed and the break still arrives.
TEST(KeyDecoderTest, EscapeBeforeWhatIsNoKeyWithAlt) {
  struct Case {
    std::string bytes;
    std::vector<KeyEvent> keys;
  };
  const Case cases[] = {
      {"\x1b", {k(Key::kEscape)}},
      {"\x1b\x03", {k(Key::kEscape), k(Key::kBreak)}},  // Ctrl-C is never lost
      {"\x1b\x15", {k(Key::kEscape), k(Key::kControl, 0x15)}},
      {"\x1b\x1b", {k(Key::kEscape), k(Key::kEscape)}},  // Esc twice, screen holding the first
      {"\x1b[1\x03", {k(Key::kOther), k(Key::kCharacter, '1'), k(Key::kBreak)}},  // broken off
  };
  for (const Case& c : cases) {
    KeyDecoder decoder({}, CharacterSet::utf8(), kTimeout);
    EXPECT_EQ(decodeAll(decoder, c.bytes), c.keys) << testing::PrintToString(c.bytes);
  }
}

TEST(KeyDecoderTest, UnknownSequencesAreConsumedWholeNeverAsText) {
  const std::string unknown[] = {"\x1b[200~", "\x1b[?1;2$y",  "\x1b[1;2R",
                                 "\x1bOx",    "\x1b[>0;1;2c", "\x1b[ q"};
  for (const std::string& bytes : unknown) {
    KeyDecoder decoder({}, CharacterSet::utf8(), kTimeout);
    const auto keys = decodeAll(decoder, bytes + "z");
    ASSERT_FALSE(keys.empty());
    const std::uint32_t paste = bytes == "\x1b[200~" ? 1 : 0;  // there z is pasted text
    EXPECT_EQ(keys.back(), inPaste(paste, k(Key::kCharacter, 'z')))
        << testing::PrintToString(bytes);
    for (std::size_t i = 0; i + 1 < keys.size(); ++i) {
      EXPECT_EQ(keys[i], k(Key::kOther)) << testing::PrintToString(bytes);
    }
  }
}

TEST(KeyDecoderTest, CursorReportIsKeptApartFromTypeAhead) {
  KeyDecoder decoder({}, CharacterSet::utf8(), kTimeout);
  decoder.asked({.cursorPosition = true});
  const auto results = resultsOf(decoder, "ab\x1b[7;12Rc\x1b[?1;2c\x1b[1;2R");
  EXPECT_EQ(
      keysAmong(results),
      (std::vector<KeyEvent>{k(Key::kCharacter, 'a'), k(Key::kCharacter, 'b'),
                             k(Key::kCharacter, 'c'), k(Key::kOther)}));  // the last is Shift-F3
  EXPECT_EQ(repliesAmong(results),
            (std::vector<DecodedInput>{CursorPositionReply{{{7, 12}}}, DeviceAttributesReply{}}));
}

// Only the exact form is a report; whatever else comes in its place is dropped, and a
// sequence that is not well formed is never typed, expected or not.
TEST(KeyDecoderTest, CursorReportOnlyInItsExactForm) {
  const std::pair<std::string, std::optional<CursorPosition>> cases[] = {
      {"\x1b[25;80R", CursorPosition{25, 80}},
      {"\x1b[9999;1R", CursorPosition{9999, 1}},
      {"\x1b[-5;-5R", std::nullopt},
      {"\x1b[0;5R", std::nullopt},
      {"\x1b[5;0R", std::nullopt},
      {"\x1b[;5R", std::nullopt},
      {"\x1b[5;R", std::nullopt},
      {"\x1b[5R", std::nullopt},
      {"\x1b[1;2;3R", std::nullopt},
      {"\x1b[10000;1R", std::nullopt},
      {"\x1b[99999999999;1R", std::nullopt},
      {"\x1b[5:5R", std::nullopt},
  };
  for (const auto& [reply, report] : cases) {
    SCOPED_TRACE(testing::PrintToString(reply));
    KeyDecoder decoder({}, CharacterSet::utf8(), kTimeout);
    decoder.asked({.cursorPosition = true});
    const auto results = resultsOf(decoder, "a" + reply + "z");
    EXPECT_EQ(keysAmong(results),
              (std::vector<KeyEvent>{k(Key::kCharacter, 'a'), k(Key::kCharacter, 'z')}));
    std::optional<CursorPosition> told;
    for (const DecodedInput& result : results) {
      if (const auto* position = std::get_if<CursorPositionReply>(&result))
        told = position->position;
    }
    EXPECT_EQ(told, report);
  }
  KeyDecoder unexpected({}, CharacterSet::utf8(), kTimeout);
  EXPECT_EQ(decodeAll(unexpected, "\x1b[-5;-5Rz"), std::vector<KeyEvent>{k(Key::kCharacter, 'z')});
}

TEST(KeyDecoderTest, CursorStyleAnswerIsKeptApartFromTypeAhead) {
  struct Case {
    std::string bytes;
    std::vector<DecodedInput> replies;
    std::vector<KeyEvent> keys;
  };
  const DecodedInput attributes = DeviceAttributesReply{};
  const Case cases[] = {
      {"a\x1bP1$r4 q\x1b\\b\x1b[?1;2c",
       {CursorStyleReply{4}, attributes},
       {k(Key::kCharacter, 'a'), k(Key::kCharacter, 'b')}},
      {"\x1bP0$r\x1b\\\x1b[?1;2c", {CursorStyleReply{}, attributes}, {}},  // cannot tell
      {"\x1bP1$r9 q\x1b\\", {CursorStyleReply{}}, {}},  // no style it could be sent
      {"\x1b[?1;2c\x1bPz",
       {attributes},
       {k(Key::kOther), k(Key::kCharacter, 'z')}},  // no answer; Alt-P
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    KeyDecoder decoder({}, CharacterSet::utf8(), kTimeout);
    decoder.asked({.cursorStyle = true});
    const auto results = resultsOf(decoder, c.bytes);
    EXPECT_EQ(keysAmong(results), c.keys);
    EXPECT_EQ(repliesAmong(results), c.replies);
  }
  KeyDecoder decoder({}, CharacterSet::utf8(), kTimeout);  // the answer in two reads
  decoder.asked({.cursorStyle = true});
  decoder.feed("\x1bP1$r", 0ms);
  EXPECT_EQ(decoder.next(10ms), kNothingYet);
  decoder.feed("2 q\x1b\\x", 20ms);
  EXPECT_EQ(decoder.next(20ms), DecodedInput(CursorStyleReply{2}));
  EXPECT_EQ(decoder.next(20ms), DecodedInput(k(Key::kCharacter, 'x')));
}

// The answers the terminals gave to OSC 12 ; ? (xterm and VTE end as asked, st with BEL).
TEST(KeyDecoderTest, CursorColourAnswerIsKeptApartFromTypeAhead) {
  struct Case {
    std::string bytes;
    std::vector<DecodedInput> replies;
    std::vector<KeyEvent> keys;
  };
  const DecodedInput attributes = DeviceAttributesReply{};
  const Case cases[] = {
      {"a\x1b]12;rgb:0000/0000/0000\x1b\\b\x1b[?1;2c",
       {CursorColourReply{"rgb:0000/0000/0000"}, attributes},
       {k(Key::kCharacter, 'a'), k(Key::kCharacter, 'b')}},
      {"\x1b]12;rgb:cccc/cccc/cccc\a\x1b[?6c",
       {CursorColourReply{"rgb:cccc/cccc/cccc"}, attributes},
       {}},
      {"\x1b[?1;2c\x1b]z", {attributes}, {k(Key::kOther), k(Key::kCharacter, 'z')}},  // Alt-]
      // Another colour: not the cursor's.
      {"\x1b]10;rgb:0/0/0\a\x1b[?1;2c", {CursorColourReply{}, attributes}, {}},
      {"\x1b]12;red\x03x\x1b[?1;2c",
       {CursorColourReply{}, attributes},  // cut short: dropped, not typed
       {k(Key::kBreak), k(Key::kCharacter, 'x')}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    KeyDecoder decoder({}, CharacterSet::utf8(), kTimeout);
    decoder.asked({.cursorColour = true});
    const auto results = resultsOf(decoder, c.bytes);
    EXPECT_EQ(keysAmong(results), c.keys);
    EXPECT_EQ(repliesAmong(results), c.replies);
  }
  KeyDecoder decoder({}, CharacterSet::utf8(), kTimeout);  // the answer in two reads
  decoder.asked({.cursorColour = true});
  decoder.feed("\x1b]12;rgb:ff", 0ms);
  EXPECT_EQ(decoder.next(10ms), kNothingYet);
  decoder.feed("/00/00\x1b", 20ms);
  EXPECT_EQ(decoder.next(30ms), kNothingYet);
  decoder.feed("\\x", 40ms);
  EXPECT_EQ(decoder.next(40ms), DecodedInput(CursorColourReply{"rgb:ff/00/00"}));
  EXPECT_EQ(decoder.next(40ms), DecodedInput(k(Key::kCharacter, 'x')));
}

// A paste is text: what the emulators were seen to send for one holding Esc, an escape
// sequence, Ctrl-C, a line end, Tab, Del and a C1 control. Its characters are typed (the
// euro refused as when typed), its control characters dropped.
TEST(KeyDecoderTest, APasteTypesItsCharactersAndDropsItsControls) {
  const auto text = [](std::string_view chars, std::uint32_t paste = 1) {
    std::vector<KeyEvent> keys;
    for (const char c : chars)
      keys.push_back(inPaste(paste, k(Key::kCharacter, static_cast<std::uint8_t>(c))));
    return keys;
  };
  const auto with = [](std::vector<KeyEvent> keys, const std::vector<KeyEvent>& more) {
    keys.insert(keys.end(), more.begin(), more.end());
    return keys;
  };
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<KeyEvent> keys;
  };
  const Case cases[] = {
      {"controls raw (urxvt, st, mlterm)",
       "\x1b[200~ab\x1b"
       "cd\x1b[31mef\x03gh\r\rij\tkl\x7fqr\xc2\x9bx \xc3\xbc\xe2\x82\xac\x1b[201~\r",
       with(text("abcd[31mefghijklqrx "),
            {inPaste(1, k(Key::kCharacter, 0x81)), inPaste(1, k(Key::kOther)), k(Key::kEnter)})},
      {"controls as pictures (VTE)", "\x1b[200~a\xe2\x90\x9b[31mb\x1b[201~",
       with(with(text("a"), {inPaste(1, k(Key::kOther))}), text("[31mb"))},
      {"an end marker let through (st, mlterm): what follows is keys",
       "\x1b[200~ab\x1b[201~\r\x1b[200~c\r\x1b[201~",
       with(with(text("ab"), {k(Key::kEnter)}), text("c", 2))},
      {"an end marker outside a paste", "\x1b[201~a", text("a", 0)},
      {"a paste ending in Esc", "\x1b[200~ab\x1b\x1b[201~\x1b[D",
       with(text("ab"), {k(Key::kLeft)})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KeyDecoder decoder({}, CharacterSet::utf8(), kTimeout);
    EXPECT_EQ(decodeAll(decoder, c.bytes), c.keys);
    EXPECT_FALSE(decoder.pasting());
  }
}

TEST(KeyDecoderTest, APasteSplitAcrossReadsStaysText) {
  KeyDecoder decoder({}, CharacterSet::utf8(), kTimeout);
  decoder.feed("\x1b[200~a\r\x1b[2", 0ms);
  EXPECT_EQ(decoder.next(0ms), DecodedInput(inPaste(1, k(Key::kCharacter, 'a'))));
  EXPECT_EQ(decoder.next(10ms), kNothingYet);  // may be the end marker
  decoder.feed("00~b", 20ms);                  // it is not: the ESC dropped, the rest typed
  for (const char c : std::string_view("[200~b"))
    EXPECT_EQ(decoder.next(20ms), DecodedInput(inPaste(1, k(Key::kCharacter, c))));
  decoder.feed("\x1b[201", 100ms);
  EXPECT_EQ(decoder.next(110ms), kNothingYet);
  decoder.feed("~\r", 120ms);
  EXPECT_EQ(decoder.next(120ms), DecodedInput(k(Key::kEnter)));
  EXPECT_FALSE(decoder.pasting());

  // An end marker lost on the way: after a second without a byte, keys are keys again.
  KeyDecoder lost({}, CharacterSet::utf8(), kTimeout);
  lost.feed("\x1b[200~a\r", 0ms);
  EXPECT_EQ(lost.next(0ms), DecodedInput(inPaste(1, k(Key::kCharacter, 'a'))));
  EXPECT_EQ(lost.next(0ms), kNothingYet);
  lost.feed("\r", 500ms);
  EXPECT_EQ(lost.next(500ms), kNothingYet);
  lost.feed("\r", 1500ms);
  EXPECT_EQ(lost.next(1500ms), DecodedInput(k(Key::kEnter)));
}

TEST(KeyDecoderTest, TypedTextBecomesCodePageBytes) {
  KeyDecoder utf8({}, CharacterSet::utf8(), kTimeout);
  EXPECT_EQ(decodeAll(utf8, "\xc3\xa9\xe2\x95\x94\xc2\xa0\xe2\x82\xac\xe2\x98\xba\xff"),
            (std::vector<KeyEvent>{k(Key::kCharacter, 0x82), k(Key::kCharacter, 0xC9),
                                   k(Key::kCharacter, 0xFF), k(Key::kOther) /* euro */,
                                   k(Key::kOther) /* smiley: a control byte's glyph */,
                                   k(Key::kOther) /* not UTF-8 */}));
  KeyDecoder ascii({}, CharacterSet::asciiPictures(), kTimeout);
  EXPECT_EQ(decodeAll(ascii, "\xe9z"),
            (std::vector<KeyEvent>{k(Key::kOther), k(Key::kCharacter, 'z')}));
  // What xterm sends for ü, a C1 byte and ¤ in an ISO-8859-1 locale, and Alt-ü.
  KeyDecoder latin1({}, *CharacterSet::named("ISO-8859-1"), kTimeout);
  EXPECT_EQ(decodeAll(latin1, "\xfc\x9b\xa4\x1b\xfcz"),
            (std::vector<KeyEvent>{k(Key::kCharacter, 0x81), k(Key::kOther), k(Key::kOther),
                                   k(Key::kOther), k(Key::kCharacter, 'z')}));
  // A two-byte character split across reads is one key; alpha is in the page.
  KeyDecoder eucJp({}, *CharacterSet::named("EUC-JP"), kTimeout);
  eucJp.feed("\xa6", 0ms);
  EXPECT_EQ(eucJp.next(0ms), kNothingYet);
  eucJp.feed("\xc1", 1ms);
  EXPECT_EQ(eucJp.next(1ms), DecodedInput(k(Key::kCharacter, 0xE0)));
}

// PuTTY in application-cursor mode sends Ctrl-Left and Ctrl-Right as the CSI arrows
// without modifiers, its plain arrows as SS3 ones. Known by its TERM or by its answer to
// the terminal-id question; any other terminal, or PuTTY outside that mode, keeps them
// plain.
TEST(KeyDecoderTest, PuttysCtrlArrowsInApplicationCursorMode) {
  struct Case {
    const char* what;
    bool applicationMode;
    bool puttyByName;
    std::string answer;  // to CSI > c, before the keys
    bool ctrlArrows;
  };
  const Case cases[] = {
      {"TERM=putty", true, true, "", true},
      {"PuTTY's answer", true, false, "\x1b[>0;136;0c", true},
      {"PuTTY outside application mode", false, true, "\x1b[>0;136;0c", false},
      {"xterm's answer", true, false, "\x1b[>41;379;0c", false},
      {"no answer", true, false, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto caps = loadTerminalCapabilities("putty-256color", STDERR_FILENO);
    ASSERT_TRUE(caps);
    KeyDecoder decoder(caps->keys, CharacterSet::utf8(), kTimeout);
    if (c.applicationMode) decoder.cursorKeysInApplicationMode();
    if (c.puttyByName) decoder.terminalIsPutty();
    const auto results = resultsOf(decoder, c.answer + "\x1b[D\x1b[C\x1bOD\x1bOC\x1b[1;5D");
    const Key left = c.ctrlArrows ? Key::kCtrlLeft : Key::kLeft;
    const Key right = c.ctrlArrows ? Key::kCtrlRight : Key::kRight;
    EXPECT_EQ(keysAmong(results), (std::vector<KeyEvent>{k(left), k(right), k(Key::kLeft),
                                                         k(Key::kRight), k(Key::kCtrlLeft)}));
    if (!c.answer.empty()) {
      EXPECT_EQ(
          repliesAmong(results),
          std::vector<DecodedInput>{TerminalIdReply{c.answer.substr(3, c.answer.size() - 4)}});
    }
  }
}

TEST(KeyDecoderTest, TerminfoStringsWinOverBuiltInForms) {
  // An entry whose Home is what others send for End.
  KeyDecoder decoder({{"\x1b[4~", k(Key::kHome)}}, CharacterSet::utf8(), kTimeout);
  // ESC [ 1 ~ is not in the bindings and still falls back to the built-in form; bindings add to
  // those forms and replace them only where both name the same bytes.
  EXPECT_EQ(decodeAll(decoder, "\x1b[4~\x1b[1~"),
            (std::vector<KeyEvent>{k(Key::kHome), k(Key::kHome)}));
}

}  // namespace
}  // namespace kelpo
