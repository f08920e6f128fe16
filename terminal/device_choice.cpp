#include "terminal/device_choice.h"

#include <langinfo.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <string_view>

#include "console/failure.h"
#include "terminal/redirected_device.h"
#include "terminal/terminal_capabilities.h"
#include "terminal/tty_device.h"

namespace kelpo {
namespace {

constexpr Milliseconds kCursorReportTimeout{300};
constexpr Milliseconds kEscapeTimeout{50};
// No report: the shell's cursor is most likely at the bottom.
constexpr CursorPosition kUnknownStart{kScreenRows, 1};

bool mentionsUtf8(const char* text) {
  if (text == nullptr) return false;
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower.find("utf-8") != std::string::npos || lower.find("utf8") != std::string::npos;
}

DescriptorModes modesOf(int fd) {
  DescriptorModes answer;
  termios modes{};
  if (tcgetattr(fd, &modes) == 0) {
    answer.modes = modes;
  } else {
    answer.hungUp = errno == EIO;
  }
  return answer;
}

// A terminal already hung up: the run ends as at a hang-up, before anything is created
// for output that nobody reads.
bool isTerminal(const DescriptorModes& answer) {
  if (answer.hungUp) throw EndedBySignal(SIGHUP);
  return answer.modes.has_value();
}

Milliseconds escapeTimeout() {
  // ESCDELAY, as curses programs take it, in milliseconds.
  const char* delay = std::getenv("ESCDELAY");
  if (delay == nullptr) return kEscapeTimeout;
  const long value = std::strtol(delay, nullptr, 10);
  return value > 0 && value < 5000 ? Milliseconds(value) : kEscapeTimeout;
}

}  // namespace

bool namesUtf8(const char* codeset, const char* lcAll, const char* lcCtype, const char* lang) {
  if (mentionsUtf8(codeset)) return true;
  for (const char* name : {lcAll, lcCtype, lang}) {
    if (name != nullptr && *name != '\0') return mentionsUtf8(name);
  }
  return false;
}

bool noColourWanted(const char* noColor) { return noColor != nullptr && *noColor != '\0'; }

GlyphSet glyphSetOfLocale() {
  const char* lcAll = std::getenv("LC_ALL");
  const char* lcCtype = std::getenv("LC_CTYPE");
  const char* lang = std::getenv("LANG");
  // Names that say UTF-8 decide without the locale's files being read.
  if (namesUtf8(nullptr, lcAll, lcCtype, lang)) return GlyphSet::kUnicode;
  const char* previous = std::setlocale(LC_CTYPE, nullptr);
  const std::string saved = previous != nullptr ? previous : "C";
  const char* codeset = nullptr;
  std::string codesetCopy;
  if (std::setlocale(LC_CTYPE, "") != nullptr) {
    codesetCopy = nl_langinfo(CODESET);
    codeset = codesetCopy.c_str();
  }
  std::setlocale(LC_CTYPE, saved.c_str());
  return namesUtf8(codeset, lcAll, lcCtype, lang) ? GlyphSet::kUnicode : GlyphSet::kAscii;
}

CursorPosition startCursorOf(CursorPosition terminalCursor) {
  return {std::clamp(terminalCursor.row, 1, kScreenRows),
          std::clamp(terminalCursor.column, 1, kScreenColumns)};
}

StandardModes readStandardModes() { return {modesOf(STDIN_FILENO), modesOf(STDOUT_FILENO)}; }

ChosenDevice chooseDevice() { return chooseDevice(readStandardModes()); }

ChosenDevice chooseDevice(const StandardModes& standard) {
  const GlyphSet glyphs = glyphSetOfLocale();
  const bool inputIsTerminal = isTerminal(standard.input);
  if (!isTerminal(standard.output)) {
    // Even from a keyboard the answers are read as lines: the terminal stays cooked, so
    // the sysop sees what is typed (the screens go elsewhere) and Ctrl-C is a SIGINT.
    return {std::make_unique<RedirectedDevice>(STDIN_FILENO, STDOUT_FILENO, glyphs), {1, 1}};
  }
  // Only the entry is read: no descriptor, so that the library asks the terminal
  // nothing (its modes, its size) that the session asks itself.
  auto caps = loadTerminalCapabilities(nullptr, -1);
  if (!caps) {
    const char* term = std::getenv("TERM");
    throw TerminalRefused(std::string("this terminal (TERM=") + (term != nullptr ? term : "") +
                          ") cannot move its cursor; run kelpocfg in one that can");
  }
  if (noColourWanted(std::getenv("NO_COLOR"))) {
    caps->monochrome = true;
    // Erased cells would take no background of the screen's: blanks are written.
    caps->backgroundColourErase = false;
  }
  TtyDeviceOptions options;
  options.keysFromTerminal = inputIsTerminal;
  options.glyphs = glyphs;
  options.escapeTimeout = escapeTimeout();
  options.sessionModes = inputIsTerminal ? &*standard.input.modes : &*standard.output.modes;
  auto terminal = std::make_unique<TtyDevice>(std::move(*caps), options);
  const auto cursor = terminal->askCursorPosition(kCursorReportTimeout);
  const CursorPosition start = cursor ? startCursorOf(*cursor) : kUnknownStart;
  return {std::move(terminal), start};
}

}  // namespace kelpo
