// Turns the bytes a terminal sends into the keys of the line editor. Pure: fed bytes
// with the time they came, asked for keys with the time now; no read() and no clock
// inside. A lone Esc is told from the start of a sequence by the timeout passed in.
// Cursor position reports, device-attribute replies and the cursor style answer are kept
// apart from the keys. Esc together with another key is Alt with that key.
#pragma once

#include <chrono>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

class KeyDecoder {
 public:
  // terminalBindings (from terminfo) win over the built-in ones; typed UTF-8 is
  // decoded when utf8 is set, otherwise every byte above 0x7F is refused.
  KeyDecoder(const std::vector<KeyBinding>& terminalBindings, bool utf8,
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

  bool pending() const { return !buffer_.empty(); }
  void clear() { buffer_.clear(); }

 private:
  enum class Step { kKey, kConsumed, kWait };
  enum class Reply { kNone, kCursorReport, kDroppedCursorReport, kDeviceAttributes, kStatusString };
  // An escape sequence at the front of some bytes: a key or a reply (kConsumed), its
  // length (0: no sequence starts there), or kWait while more bytes may complete it.
  struct Sequence {
    Step step = Step::kKey;
    std::size_t length = 0;
    KeyEvent key{};
    Reply reply = Reply::kNone;
    CursorPosition cursor{};
    std::optional<int> cursorStyle{};
  };
  Step decodeEscape(bool timedOut, KeyEvent& key);
  Step escapeAlone(KeyEvent& key);
  Sequence decodeSequence(std::size_t from, bool timedOut) const;
  Sequence decodeControlSequence(std::string_view bytes, bool timedOut) const;
  Sequence decodeStatusReport(std::string_view bytes, bool timedOut) const;
  void takeReply(const Sequence& sequence);
  Step decodeUtf8Key(bool timedOut, KeyEvent& key);
  bool isPrefixOfBinding(std::string_view bytes) const;

  std::map<std::string, KeyEvent, std::less<>> bindings_;
  std::size_t longestBinding_ = 2;
  bool utf8_;
  Milliseconds escapeTimeout_;
  std::string buffer_;
  Milliseconds lastFeed_{0};
  int reportsExpected_ = 0;
  std::deque<CursorPosition> reports_;
  bool deviceAttributes_ = false;
  bool styleReportExpected_ = false;
  std::optional<int> styleReport_;
};

}  // namespace kelpo
