// The attribute changes: colours change only where a cell shows them.
#include <array>

#include "terminal/internal/paint_planner.h"

namespace kelpo {
namespace {

// PC colour bits are blue-green-red from bit 0, ANSI's red-green-blue.
constexpr std::array<int, 8> kPcToAnsi{0, 4, 2, 6, 1, 5, 3, 7};

// NO_COLOR: what a monochrome screen shows of an attribute. Bright text is bold,
// blinking text blinks, a background other than black is reverse video.
struct MonochromeLook {
  bool bold;
  bool blink;
  bool reverse;
  bool operator==(const MonochromeLook&) const = default;
};

MonochromeLook monochromeLook(std::uint8_t attribute) {
  return {isBright(attribute), blinks(attribute), backgroundOf(attribute) != 0};
}

// All off, then what the look needs; nothing when the terminal already shows it.
AttributeChange monochromeChange(std::optional<std::uint8_t> from, std::uint8_t to) {
  const MonochromeLook look = monochromeLook(to);
  if (from && monochromeLook(*from) == look) return {};
  AttributeChange change;
  change.known = from.has_value();
  change.reset = true;
  change.bold = look.bold;
  change.blink = look.blink;
  change.reverse = look.reverse;
  return change;
}

// The ANSI colour number of the attribute's foreground: with sixteen colours or more the
// bright half is the numbers from 8 up.
int ansiForeground(std::uint8_t attribute, bool eightColours) {
  const int colour = kPcToAnsi[foregroundOf(attribute) & ~kBrightBit];
  return colour + (isBright(attribute) && !eightColours ? 8 : 0);
}

// Whether the change starts with everything off: when nothing is known yet, or when blink
// or the bold of eight colours has to go, which only a reset turns off.
bool needsReset(std::optional<std::uint8_t> from, std::uint8_t to, bool eightColours) {
  if (!from) return true;
  const bool boldGoes = eightColours && isBright(*from) && !isBright(to);
  return (blinks(*from) && !blinks(to)) || boldGoes;
}

// With eight colours the bright half is bold; turning bold or blink off takes a reset,
// after which everything is set again.
AttributeChange colourChange(std::optional<std::uint8_t> from, std::uint8_t to, int colours) {
  const bool eightColours = colours < 16;
  const bool bold = eightColours && isBright(to);
  const bool oldBlink = from && blinks(*from);
  const bool oldBold = from && eightColours && isBright(*from);

  AttributeChange change;
  change.known = from.has_value();
  change.reset = needsReset(from, to, eightColours);
  change.bold = bold && (change.reset || !oldBold);
  change.blink = blinks(to) && (change.reset || !oldBlink);
  if (change.reset || foregroundOf(*from) != foregroundOf(to)) {
    change.foreground = ansiForeground(to, eightColours);
  }
  if (change.reset || backgroundOf(*from) != backgroundOf(to)) {
    change.background = kPcToAnsi[backgroundOf(to)];
  }
  return change;
}

}  // namespace

AttributeChange PaintPlanner::attributeChange(std::uint8_t attribute) const {
  return caps_.monochrome ? monochromeChange(view_.attribute, attribute)
                          : colourChange(view_.attribute, attribute, caps_.colours);
}

std::uint8_t PaintPlanner::writtenAttribute(const Cell& cell) const {
  constexpr std::uint8_t kBackground = kBackgroundBits << kBackgroundShift;
  if (!isBlank(cell) || !view_.attribute) return cell.attribute;
  return static_cast<std::uint8_t>((*view_.attribute & ~kBackground) |
                                   (cell.attribute & kBackground));
}

}  // namespace kelpo
