#include "screens/configurator.h"

#include <string_view>

#include "console/colours.h"
#include "console/console.h"
#include "rules/answers.h"
#include "rules/setting_rules.h"
#include "screens/internal/lockout_editor.h"
#include "screens/internal/setting_editors.h"
#include "storage/settings.h"

namespace kelpo {
namespace {

// One menu item per editor, in the menu's order: its number (the choice that runs the
// editor), its label, the setting whose value follows, and how the value is placed.
struct MenuItem {
  std::string_view number;
  std::string_view label;
  Setting setting;
  void (*edit)(Console&, Settings&);
  bool valueOnNextLine = false;  // the label ends its own line
  std::string_view lead = {};    // printed in the value's colour before it
};

constexpr MenuItem kMenuItems[] = {
    {" 1", " Sysop's name : ", Setting::kSysopName, editSysopName},
    {" 2", " BBS Name : ", Setting::kBbsName, editBbsName},
    {" 3", " Number of turns : ", Setting::kTurnsPerUser, editTurnsPerUser},
    {" 4", " Minutes to award to winner : ", Setting::kMinutesAwarded, editMinutesAwarded},
    {" 6", " Allow fast logon to bypass game [Y/N] : ", Setting::kFastLogonBypass,
     editFastLogonBypass},
    {" 7", " Path and name of other WCX program to run after game (or NONE) : ",
     Setting::kAfterGameProgram, editAfterGameProgram, true, "    "},
    {" 8", " Guess a number between 1 and ???? currently set at : ", Setting::kHighestNumber,
     editHighestNumber, false, " "},
};

// The part of a menu item before its value: the number in yellow, ")" in light cyan,
// the label (item 0 has none) in green. The caller prints the value.
void printItem(Console& console, std::string_view number, std::string_view label = {}) {
  console.setColour(kYellow, kBlack);
  console.printText(number);
  console.setColour(kLightCyan, kBlack);
  console.printText(")");
  console.setColour(kGreen, kBlack);
  if (!label.empty()) console.printText(label);
}

void drawMenu(Console& console, const Settings& settings) {
  console.clearScreen();
  console.locate(1, 1);
  console.setColour(kYellow, kBlack);
  console.printLine("                           Kelpo");
  console.setColour(kRed, kBlack);
  console.printLine("                          Configuration Utility v1.3");

  console.locate(5, 1);
  console.setColour(kLightCyan, kBlack);
  console.printLine("    If you need help with any option... press it's number and you will ");
  console.printLine("   get full information about that option before changing it's default.");

  // Items follow one another from row 8, so a value too long for its row pushes every
  // later item down instead of being cut.
  console.locate(8, 1);
  for (const MenuItem& item : kMenuItems) {
    printItem(console, item.number, item.label);
    if (item.valueOnNextLine) console.newLine();
    console.setColour(kWhite, kBlack);
    if (!item.lead.empty()) console.printText(item.lead);
    if (isTextSetting(item.setting)) {
      console.printLine(textOf(settings, item.setting));
    } else {
      console.printNumber(numberOf(settings, item.setting));
    }
  }
  printItem(console, " 0");
  console.setColour(kWhite, kBlack);
  console.printLine(" Quit and Save");

  console.printLine("");
  console.setColour(kGreen, kBlack);
  console.printText(" Which Option would you like to edit ");
  console.setColour(kLightGreen, kBlack);
  console.printText("[");
  console.setColour(kWhite, kBlack);
  console.printText("0-8");
  console.setColour(kLightGreen, kBlack);
  console.printText("]");
}

// Runs the editor the choice names. The choice is compared as typed: 1.0 is item 1,
// while 1.5, 5 or 9 name no editor and do nothing.
void runEditor(Console& console, Settings& settings, float menuChoice) {
  for (const MenuItem& item : kMenuItems) {
    if (menuChoice == item.number.back() - '0') item.edit(console, settings);
  }
}

// The menu until the sysop chooses 0 and confirms; every editor and every choice
// that matches nothing is followed by a full redraw.
void runMenu(Console& console, Settings& settings) {
  for (;;) {
    drawMenu(console, settings);
    const float menuChoice = console.inputReal("", PromptStyle::kQuestion);
    if (menuChoice == 0) {
      const std::string answer =
          console.inputText(" Is all the above information correct? ", PromptStyle::kPlain);
      if (startsWithYes(answer)) return;
    } else {
      runEditor(console, settings, menuChoice);
    }
  }
}

}  // namespace

void runConfigurator(Console& console, GameDirectory& directory) {
  console.setColour(kLightMagenta, kBlack);
  console.printLine("");
  Settings settings;
  loadSettings(settings, directory);

  runMenu(console, settings);

  console.clearScreen();
  saveSettings(settings, directory);
  console.printLine("");
  const std::string answer =
      console.inputText("  Would you Like to edit the SECURITY.NOT file? ", PromptStyle::kPlain);
  if (startsWithYes(answer)) editLockoutList(console, directory);

  console.setColour(kLightGrey, kBlack);
  console.clearScreen();
}

}  // namespace kelpo
