// Reads terminfo through ncurses' tinfo. <term.h> defines hundreds of lower-case macros
// (lines, columns, bell, ...), so it is included here and nowhere else.
#include "terminal/internal/terminal_capabilities.h"

#include "terminal/internal/capability_scan.h"

#include <curses.h>  // use_env
#include <term.h>

#include <algorithm>
#include <string_view>

namespace kelpo {
namespace {

constexpr int kOk = 0;  // curses' OK

// Select Graphic Rendition parameters.
constexpr int kSgrReset = 0;
constexpr int kSgrBold = 1;
constexpr int kSgrBlink = 5;
constexpr int kSgrReverse = 7;
constexpr int kSgrForeground = 30;
constexpr int kSgrBrightForeground = 90;
constexpr int kSgrBackground = 40;
constexpr int kSgrBrightBackground = 100;
constexpr int kBrightHalf = 8;  // ANSI colours 8..15 are the bright half of 0..7

// The SGR numbers of an ANSI colour (0..15) as foreground and as background.
int sgrForeground(int colour) {
  return colour < kBrightHalf ? kSgrForeground + colour
                              : kSgrBrightForeground + colour - kBrightHalf;
}
int sgrBackground(int colour) {
  return colour < kBrightHalf ? kSgrBackground + colour
                              : kSgrBrightBackground + colour - kBrightHalf;
}
std::string sgr(std::string_view parameters) { return "\x1b[" + std::string(parameters) + "m"; }
std::string sgr(int number) { return sgr(std::to_string(number)); }

// The Linux console's own cursor shapes (CSI ? n c): underline and lower half.
constexpr const char* kLinuxUnderlineCursor = "\x1b[?2c";
constexpr const char* kLinuxHalfBlockCursor = "\x1b[?4c";
constexpr const char* kLinuxOwnCursor = "\x1b[?0c";
// Ss styles: blinking underline and blinking block.
constexpr int kSsUnderline = 3;
constexpr int kSsBlock = 1;

// tigetstr gives NULL for a capability the entry lacks and (char*)-1 for a name it
// does not know (an extended one such as kLFT5 on most entries).
std::string stringCapability(const char* capability) {
  char* value = tigetstr(capability);
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return {};
  return value;
}

// Padding ($<5>, $<100/>) is for terminals that need delays; written raw it would show.
std::string withoutPadding(std::string text) {
  for (auto start = text.find("$<"); start != std::string::npos; start = text.find("$<", start)) {
    const auto end = text.find('>', start);
    if (end == std::string::npos) break;
    text.erase(start, end - start + 1);
  }
  return text;
}

std::string capabilityOr(const char* capability, std::string_view fallback) {
  std::string value = withoutPadding(stringCapability(capability));
  return value.empty() ? std::string(fallback) : value;
}

// A string the library is to expand with that many numbers. One that could make the
// expansion crash (capability_scan.h) counts as missing.
std::string parametrisedCapability(const char* capability, int numbers) {
  std::string value = stringCapability(capability);
  return expandsSafely(value, numbers) ? value : std::string{};
}

std::string parametrisedOr(const char* capability, int numbers, std::string_view fallback) {
  std::string value = withoutPadding(parametrisedCapability(capability, numbers));
  return value.empty() ? std::string(fallback) : value;
}

bool flagCapability(const char* capability) { return tigetflag(capability) > 0; }

std::string filled(const std::string& parametrised, int first, int second = 0) {
  if (parametrised.empty()) return {};
  const char* text = tiparm(parametrised.c_str(), first, second);
  return text == nullptr ? std::string{} : withoutPadding(text);
}

void addKey(std::vector<KeyBinding>& keys, const char* capability, KeyEvent event) {
  std::string bytes = stringCapability(capability);
  if (!bytes.empty()) keys.push_back({std::move(bytes), event});
}

std::vector<KeyBinding> keyStrings() {
  std::vector<KeyBinding> keys;
  addKey(keys, "kcuu1", {Key::kUp});
  addKey(keys, "kcud1", {Key::kDown});
  addKey(keys, "kcuf1", {Key::kRight});
  addKey(keys, "kcub1", {Key::kLeft});
  addKey(keys, "khome", {Key::kHome});
  addKey(keys, "kend", {Key::kEnd});
  addKey(keys, "kich1", {Key::kInsert});
  addKey(keys, "kdch1", {Key::kDelete});
  addKey(keys, "kpp", {Key::kPageUp});
  addKey(keys, "knp", {Key::kPageDown});
  addKey(keys, "kent", {Key::kEnter});
  addKey(keys, "kLFT5", {Key::kCtrlLeft});
  addKey(keys, "kRIT5", {Key::kCtrlRight});
  addKey(keys, "kEND5", {Key::kCtrlEnd});
  for (int f = 1; f <= 12; ++f) {
    const std::string name = "kf" + std::to_string(f);
    addKey(keys, name.c_str(), {Key::kFunction, static_cast<std::uint8_t>(f)});
  }
  return keys;
}

bool setupFor(const char* name, int fd) {
  int error = 0;
  // The size is the session's to ask: the library need not look (nor take LINES and
  // COLUMNS), as nothing here reads its lines or columns.
  use_env(FALSE);
  return setupterm(name, fd, &error) == kOk;
}

// Whether colour changes are plain SGR (3n/4n, 9n/10n for the bright half), so that
// several can go in one sequence.
bool plainSgrColours(const TerminalCapabilities& caps) {
  for (int colour = 0; colour < std::min(caps.colours, 2 * kBrightHalf); ++colour) {
    if (caps.foreground(colour) != sgr(sgrForeground(colour)) ||
        caps.background(colour) != sgr(sgrBackground(colour))) {
      return false;
    }
  }
  return caps.resetAttributes.find(sgr("")) != std::string::npos ||
         caps.resetAttributes.find(sgr(kSgrReset)) != std::string::npos;
}

constexpr std::string_view kDecscusr = "\x1b[%p1%d q";

// The DECSCUSR number that asks for the terminal's own cursor style: 0, the user's own
// default in VTE, konsole, kitty, alacritty and the other terminals that follow xterm's
// sequences; rxvt-unicode takes 0 for a blinking block, its own default being the steady one.
constexpr int kSsUsersDefault = 0;
constexpr int kSsSteadyBlock = 2;
constexpr int kSsLastShape = 6;
int ownStyleRequest(std::string_view name) {
  return name.starts_with("rxvt-unicode") ? kSsSteadyBlock : kSsUsersDefault;
}

// Terminals whose entries leave out Ss although they take DECSCUSR.
bool takesDecscusrUnnamed(std::string_view name) {
  return name.starts_with("rxvt-unicode") || name.starts_with("mlterm");
}

// GNU screen shows one cursor shape whatever it is sent, and hands a DCS it does not
// know to the outer terminal as text; the Linux console prints it.
bool mayAskCursorStyle(std::string_view name) {
  return !name.starts_with("screen") && !name.starts_with("linux");
}

// The Linux console takes ESC ] as its palette command and prints the rest; GNU screen's
// cursor is the outer terminal's.
bool mayAskCursorColour(std::string_view name) { return mayAskCursorStyle(name); }

// Switching bracketed paste on is harmless where the terminal does not know it, and many
// that bracket pastes (kitty, rxvt-unicode, PuTTY as xterm) have entries that name no BE.
constexpr std::string_view kBracketedPasteOn = "\x1b[?2004h";
constexpr std::string_view kBracketedPasteOff = "\x1b[?2004l";

// xterm's 8-bit meta mode (smm), where Alt+a types "á": the entries of terminals that have
// it (xterm, mlterm) name it. There Alt is made to send ESC first (metaSendsEscape), the
// user's setting saved and put back with XTSAVE and XTRESTORE.
constexpr std::string_view kXtermMetaMode = "\x1b[?1034h";
constexpr std::string_view kMetaSendsEscapeOn = "\x1b[?1036s\x1b[?1036h";
constexpr std::string_view kMetaSendsEscapeOff = "\x1b[?1036r";

// Light grey, the PC's usual text colour: seen on the screen's black cells.
constexpr std::string_view kRunCursorColour = "\x1b]12;rgb:aa/aa/aa\x1b\\";
constexpr std::string_view kOscCursorColour = "\x1b]12;";
constexpr std::string_view kOscResetCursorColour = "\x1b]112\x1b\\";
constexpr std::string_view kStringTerminator = "\x1b\\";
constexpr std::size_t kLongestColour = 64;

// What X colour names are made of ("rgb:ffff/0000/0000", "#ff0000", "red"):
// nothing that could end the string or start another sequence.
bool isPlainColour(std::string_view colour) {
  if (colour.empty() || colour.size() > kLongestColour) return false;
  return std::all_of(colour.begin(), colour.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == ':' ||
           c == '/' || c == '#' || c == '.' || c == ' ';
  });
}

// What puts the shape back where the terminal did not tell its own: the request for its own
// style. An Se that is itself a DECSCUSR names one fixed shape (xterm-256color's steady
// block, vte's blinking one) and would override the user's choice; an Se of another form
// is the entry's own way and is kept.
std::string untoldCursorReset(const TerminalCapabilities& caps, const std::string& entryReset) {
  if (caps.cursorStyle.empty()) return {};
  bool decscusr = false;
  for (int style = kSsUsersDefault; style <= kSsLastShape; ++style) {
    decscusr = decscusr || entryReset == filled(caps.cursorStyle, style);
  }
  if (!entryReset.empty() && !decscusr) return entryReset;
  return filled(caps.cursorStyle, ownStyleRequest(caps.name));
}

void setShapesFrom(TerminalCapabilities& caps, std::string_view cursorStyle) {
  caps.cursorStyle = cursorStyle;
  caps.underlineCursor = filled(caps.cursorStyle, kSsUnderline);
  caps.halfBlockCursor = filled(caps.cursorStyle, kSsBlock);
}

// The change in the entry's own strings, one after another.
std::string separateAttributes(const TerminalCapabilities& caps, const AttributeChange& change) {
  std::string out;
  if (change.reset || !change.known) out += caps.resetAttributes;
  if (change.bold) out += caps.bold;
  if (change.blink) out += caps.blink;
  if (change.reverse) out += caps.reverse;
  if (change.foreground >= 0) out += caps.foreground(change.foreground);
  if (change.background >= 0) out += caps.background(change.background);
  return out;
}

// The change in one SGR, where the entry's colours are plain SGR.
std::string combinedAttributes(const TerminalCapabilities& caps, const AttributeChange& change) {
  std::string parameters;
  auto add = [&](bool wanted, int value) {
    if (!wanted) return;
    if (!parameters.empty()) parameters += ';';
    parameters += std::to_string(value);
  };
  add(change.known && change.reset, kSgrReset);
  add(change.bold, kSgrBold);
  add(change.blink, kSgrBlink);
  add(change.reverse, kSgrReverse);
  add(change.foreground >= 0, sgrForeground(change.foreground));
  add(change.background >= 0, sgrBackground(change.background));
  // Not known: sgr0 in full, since it may do more than SGR 0 (xterm's resets the
  // character set too).
  std::string out = change.known ? "" : caps.resetAttributes;
  if (!parameters.empty()) out += sgr(parameters);
  return out;
}

// A clear that also drops the scrollback (E3 folded in) would take the shell's lines:
// then home and ed do it.
std::string clearScreenOf(const TerminalCapabilities& caps) {
  const std::string clear = capabilityOr("clear", "\x1b[H\x1b[2J");
  if (clear.find("\x1b[3J") == std::string::npos) return clear;
  return caps.moveTo(1, 1) + caps.clearToScreenEnd;
}

}  // namespace

void TerminalCapabilities::keepUsersCursorStyle(int style) {
  if (!asksCursorStyle) return;
  if (cursorStyle.empty()) setShapesFrom(*this, kDecscusr);
  resetCursorStyle = filled(cursorStyle, style);
}

void TerminalCapabilities::keepUsersCursorColour(std::string_view colour) {
  if (!asksCursorColour || !isPlainColour(colour)) return;
  cursorColourOn = kRunCursorColour;
  // The told colour, then the reset: where the reset works (xterm, VTE) it brings back the
  // user's own setting exactly; where it is ignored (st) the told colour stays.
  cursorColourOff = std::string(kOscCursorColour);
  cursorColourOff += colour;
  cursorColourOff += kStringTerminator;
  cursorColourOff += kOscResetCursorColour;
}

std::string TerminalCapabilities::modesOn() const {
  return keypadOn + pasteOn + metaOn + cursorColourOn;
}

std::string TerminalCapabilities::modesOff() const {
  return keypadOff + pasteOff + metaOff + cursorColourOff;
}

std::string TerminalCapabilities::moveTo(int row, int column) const {
  return filled(cursorAddress, row - 1, column - 1);
}
std::string TerminalCapabilities::scrollRows(int top, int bottom) const {
  return filled(scrollRegion, top - 1, bottom - 1);
}
std::string TerminalCapabilities::eraseCharacters(int count) const {
  return filled(eraseCharacter, count);
}
std::string TerminalCapabilities::foreground(int colour) const {
  return filled(setForeground, colour);
}
std::string TerminalCapabilities::background(int colour) const {
  return filled(setBackground, colour);
}

std::string TerminalCapabilities::attributes(const AttributeChange& change) const {
  return ansiColours ? combinedAttributes(*this, change) : separateAttributes(*this, change);
}

std::optional<TerminalCapabilities> loadTerminalCapabilities(const char* name, int fd) {
  std::string usedName = name != nullptr ? name : "";
  if (usedName.empty() || !setupFor(usedName.c_str(), fd)) {
    const bool wide = usedName.find("256color") != std::string::npos;
    usedName = wide ? "xterm-256color" : "xterm";
    if (!setupFor(usedName.c_str(), fd)) return std::nullopt;
  }
  TerminalCapabilities caps;
  caps.cursorAddress = parametrisedCapability("cup", 2);
  if (caps.cursorAddress.empty()) {
    del_curterm(cur_term);
    return std::nullopt;
  }
  caps.name = usedName;
  caps.colours = std::max(8, tigetnum("colors"));
  caps.backgroundColourErase = flagCapability("bce");
  caps.autoMargins = flagCapability("am");
  caps.newlineGlitch = flagCapability("xenl");
  caps.linuxConsole = caps.name.starts_with("linux");
  caps.scrollRegion = parametrisedCapability("csr", 2);
  caps.setForeground = parametrisedOr("setaf", 1, "\x1b[3%p1%dm");
  caps.setBackground = parametrisedOr("setab", 1, "\x1b[4%p1%dm");
  caps.cursorStyle = parametrisedCapability("Ss", 1);
  if (caps.cursorStyle.empty() && takesDecscusrUnnamed(caps.name)) caps.cursorStyle = kDecscusr;
  caps.asksCursorStyle = mayAskCursorStyle(caps.name);
  caps.clearToLineEnd = capabilityOr("el", "\x1b[K");
  caps.eraseCharacter = parametrisedCapability("ech", 1);
  caps.clearToScreenEnd = capabilityOr("ed", "\x1b[J");
  caps.clearScreen = clearScreenOf(caps);
  caps.resetAttributes = capabilityOr("sgr0", sgr(""));
  caps.bold = capabilityOr("bold", sgr(kSgrBold));
  caps.blink = capabilityOr("blink", sgr(kSgrBlink));
  caps.reverse = capabilityOr("rev", sgr(kSgrReverse));
  caps.hideCursor = capabilityOr("civis", "\x1b[?25l");
  caps.showCursor = capabilityOr("cnorm", "\x1b[?25h");
  caps.resetCursorStyle = untoldCursorReset(caps, withoutPadding(stringCapability("Se")));
  caps.ringBell = capabilityOr("bel", "\a");
  caps.keypadOn = withoutPadding(stringCapability("smkx"));
  caps.keypadOff = withoutPadding(stringCapability("rmkx"));
  caps.askCursorPosition = capabilityOr("u7", "\x1b[6n");
  caps.saveCursor = capabilityOr("sc",
                                 "\x1b"
                                 "7");
  caps.restoreCursor = capabilityOr("rc",
                                    "\x1b"
                                    "8");
  caps.asksCursorColour = mayAskCursorColour(caps.name);
  caps.pasteOn = kBracketedPasteOn;
  caps.pasteOff = kBracketedPasteOff;
  if (stringCapability("smm") == kXtermMetaMode) {
    caps.metaOn = kMetaSendsEscapeOn;
    caps.metaOff = kMetaSendsEscapeOff;
  }
  caps.keys = keyStrings();
  caps.ansiColours = plainSgrColours(caps);
  if (caps.linuxConsole) {
    caps.underlineCursor = kLinuxUnderlineCursor;
    caps.halfBlockCursor = kLinuxHalfBlockCursor;
    // Its cnorm does it too, but the end sends no cnorm while the cursor shows.
    caps.resetCursorStyle = kLinuxOwnCursor;
  } else if (!caps.cursorStyle.empty()) {
    setShapesFrom(caps, caps.cursorStyle);
  }
  // The entry is read; the strings are ours. tiparm does not need it.
  del_curterm(cur_term);
  return caps;
}

}  // namespace kelpo
