// The key decoder fed any bytes: every key it gives is one the line editor knows how to
// take (characters from 0x20, control bytes below it, function keys 1 to 12); bytes
// that arrive in pieces decode exactly as the same bytes arriving at once; and once the
// Esc timeout has passed nothing is left waiting.
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "terminal/internal/key_decoder.h"
#include "terminal/internal/terminal_capabilities.h"
#include "fuzz/fuzz_support.h"

namespace kelpo::fuzzing {
namespace {

constexpr Milliseconds kTimeout{50};

const std::vector<KeyBinding>& terminfoKeys() {
  static const std::vector<KeyBinding> keys = [] {
    const auto caps = loadTerminalCapabilities("xterm-256color", STDERR_FILENO);
    return caps ? caps->keys : std::vector<KeyBinding>{};
  }();
  return keys;
}

std::string describe(const std::vector<KeyEvent>& keys) {
  std::string text;
  for (const KeyEvent& key : keys) {
    text += std::to_string(static_cast<int>(key.key)) + ":" + std::to_string(key.byte) + " ";
  }
  return text;
}

void requireTakeable(const KeyEvent& key, const CharacterSet& characters) {
  switch (key.key) {
    case Key::kCharacter:
      require(key.byte >= 0x20, "a character key below 0x20");
      require(!characters.isAsciiPictures() || key.byte < 0x80, "a byte above 0x7F taken in ASCII");
      break;
    case Key::kControl:
      require(key.byte < 0x20 && key.byte != 0x03 && key.byte != '\r' && key.byte != '\n' &&
                  key.byte != '\t' && key.byte != 0x08,
              "a control key that has a key of its own", [&] { return std::to_string(key.byte); });
      break;
    case Key::kFunction:
      require(key.byte >= 1 && key.byte <= 12, "a function key beyond F12");
      break;
    default:
      break;
  }
}

// Takes every key that is complete at `now`; a cursor position reply is checked.
void drain(KeyDecoder& decoder, Milliseconds now, std::vector<KeyEvent>& keys) {
  for (DecodedInput input = decoder.next(now); !std::holds_alternative<NothingYet>(input);
       input = decoder.next(now)) {
    if (const auto* key = std::get_if<KeyEvent>(&input)) keys.push_back(*key);
    if (const auto* reply = std::get_if<CursorPositionReply>(&input); reply && reply->position)
      require(reply->position->row > 0 && reply->position->column > 0, "a cursor report below 1");
  }
}

}  // namespace
}  // namespace kelpo::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kelpo;
  using namespace kelpo::fuzzing;
  FuzzInput input(data, size);
  const std::uint8_t flags = input.takeByte();
  const CharacterSet characters =
      (flags & 4) == 0 ? ((flags & 1) != 0 ? CharacterSet::utf8() : CharacterSet::asciiPictures())
                       : *CharacterSet::named((flags & 1) != 0 ? "EUC-JP" : "ISO-8859-1");
  const std::vector<KeyBinding> none;
  const std::vector<KeyBinding>& bindings = (flags & 2) != 0 ? terminfoKeys() : none;
  // PuTTY's Ctrl-arrows, known from the start or from its answer among the bytes.
  const auto decoderOf = [&] {
    KeyDecoder decoder(bindings, characters, kTimeout);
    if ((flags & 8) != 0) decoder.cursorKeysInApplicationMode();
    if ((flags & 16) != 0) decoder.terminalIsPutty();
    return decoder;
  };
  const std::string_view cuts = input.takeRun(32);
  const std::string_view bytes = input.takeRest();

  // All at once, then the timeout.
  std::vector<KeyEvent> whole;
  KeyDecoder atOnce = decoderOf();
  atOnce.feed(bytes, Milliseconds{0});
  drain(atOnce, Milliseconds{0}, whole);
  drain(atOnce, kTimeout, whole);
  require(!atOnce.pending(), "bytes left waiting after the timeout");

  // In pieces at the same moment, keys taken between them.
  std::vector<KeyEvent> pieces;
  KeyDecoder inPieces = decoderOf();
  std::size_t at = 0;
  for (std::size_t i = 0; at < bytes.size(); ++i) {
    const std::size_t length = i < cuts.size() ? static_cast<unsigned char>(cuts[i]) % 8 + 1
                                               : bytes.size() - at;
    inPieces.feed(bytes.substr(at, length), Milliseconds{0});
    at += std::min(length, bytes.size() - at);
    drain(inPieces, Milliseconds{0}, pieces);
  }
  drain(inPieces, kTimeout, pieces);
  require(pieces == whole, "bytes in pieces decode differently",
          [&] { return describe(whole) + "against " + describe(pieces); });
  for (const KeyEvent& key : whole) requireTakeable(key, characters);

  // In pieces far apart, with cursor reports and the cursor's colour asked for now and
  // then: still only keys the editor can take, and nothing waiting at the end.
  KeyDecoder slow = decoderOf();
  std::vector<KeyEvent> slowKeys;
  Milliseconds now{0};
  at = 0;
  for (std::size_t i = 0; at < bytes.size(); ++i) {
    const unsigned cut = i < cuts.size() ? static_cast<unsigned char>(cuts[i]) : 255;
    slow.asked({.cursorPosition = (cut & 0x80) != 0, .cursorColour = (cut & 0x40) != 0});
    const std::size_t length = cut % 8 + 1;
    slow.feed(bytes.substr(at, length), now);
    at += std::min(length, bytes.size() - at);
    now += Milliseconds{cut % 3 == 0 ? 100 : 10};
    drain(slow, now, slowKeys);
  }
  drain(slow, now + kTimeout, slowKeys);
  require(!slow.pending(), "bytes left waiting after the timeout");
  for (const KeyEvent& key : slowKeys) requireTakeable(key, characters);
  return 0;
}
