#include "screens/internal/lockout_editor.h"

#include <string>

#include "console/colours.h"
#include "console/console.h"
#include "console/number_syntax.h"
#include "rules/lockout_rules.h"
#include "storage/lockout_list.h"

namespace kelpo {
namespace {

// Slot k's label " k " is on row kFirstSlotRow + k - 1; its name starts just right of it.
constexpr int kFirstSlotRow = 5;
constexpr int kNameColumn = 4;

void drawList(Console& console, const LockoutList& list) {
  console.setColour(kLightMagenta, kBlack);
  console.clearScreen();
  console.printLine(" Up to 5 security levels can be defined not to play.  They must be spelled");
  console.printLine(" exactly the same as in MAKEWILD.  For example, if you do not want NEWUSER");
  console.printLine(" to be able to play and win time then enter NEWUSER");
  console.printLine("");

  console.setColour(kCyan, kBlack);
  console.printLine(" 1 ");
  console.printLine(" 2 ");
  console.printLine(" 3 ");
  console.printLine(" 4 ");
  console.printLine(" 5 ");

  // Only the filled prefix is shown.
  console.setColour(kWhite, kBlack);
  for (int slot = 1; slot <= filledLength(list); ++slot) {
    console.locate(kFirstSlotRow + slot - 1, kNameColumn);
    console.printLine(list.slots[slot - 1]);
  }

  console.locate(10, 1);
  console.setColour(kWhite, kBlack);
  console.printLine("");
}

}  // namespace

void editLockoutList(Console& console, GameDirectory& directory) {
  LockoutList list;
  loadLockoutList(list, directory);

  for (;;) {
    upperCaseFilledPrefix(list);
    drawList(console, list);
    const float slotChoice =
        console.inputReal(" Edit or add # 1-5 (or 0 to save and exit) ", PromptStyle::kPlain);
    if (slotChoice > kLockoutSlots) continue;
    if (slotChoice == 0) break;
    // 2.5 is slot 2 and 4.7 slot 5; what rounds to nothing or below (0.3, -1) names no
    // slot and only redraws.
    const double slot = roundHalfEven(slotChoice);
    if (slot < 1) continue;

    console.setColour(kYellow, kBlack);
    list.slots[static_cast<int>(slot) - 1] =
        console.inputText(" Security name to lock out? ", PromptStyle::kPlain);
  }

  saveLockoutList(list, directory);
}

}  // namespace kelpo
