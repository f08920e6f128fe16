#include "screens/configurator.h"

#include <string_view>

#include "console/colours.h"
#include "console/console.h"
#include "screens/answers.h"
#include "screens/lockout_editor.h"
#include "screens/setting_editors.h"
#include "storage/settings.h"

namespace kelpo {
namespace {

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
  printItem(console, " 1", " Sysop's name : ");
  console.setColour(kWhite, kBlack);
  console.printLine(settings.sysopName);
  printItem(console, " 2", " BBS Name : ");
  console.setColour(kWhite, kBlack);
  console.printLine(settings.bbsName);
  printItem(console, " 3", " Number of turns : ");
  console.setColour(kWhite, kBlack);
  console.printNumber(settings.turnsPerUser);
  printItem(console, " 4", " Minutes to award to winner : ");
  console.setColour(kWhite, kBlack);
  console.printNumber(settings.minutesAwarded);
  printItem(console, " 6", " Allow fast logon to bypass game [Y/N] : ");
  console.setColour(kWhite, kBlack);
  console.printLine(settings.fastLogonBypass);
  printItem(console, " 7", " Path and name of other WCX program to run after game (or NONE) : ");
  console.newLine();
  console.setColour(kWhite, kBlack);
  console.printText("    ");
  console.printLine(settings.afterGameProgram);
  printItem(console, " 8", " Guess a number between 1 and ???? currently set at : ");
  console.setColour(kWhite, kBlack);
  console.printText(" ");
  console.printNumber(settings.highestNumber);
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
  if (menuChoice == 1) {
    editSysopName(console, settings);
  } else if (menuChoice == 2) {
    editBbsName(console, settings);
  } else if (menuChoice == 3) {
    editTurnsPerUser(console, settings);
  } else if (menuChoice == 4) {
    editMinutesAwarded(console, settings);
  } else if (menuChoice == 6) {
    editFastLogonBypass(console, settings);
  } else if (menuChoice == 7) {
    editAfterGameProgram(console, settings);
  } else if (menuChoice == 8) {
    editHighestNumber(console, settings);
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

void runConfigurator(Console& console, const GameDirectory& directory) {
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
