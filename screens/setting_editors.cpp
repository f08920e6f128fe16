/*
 * Shows a screen for one setting, asks for one value and overwrites that field of the caller's
 * Settings with what the rule makes of it. runMenu calls these functions through its item table,
 * so they share one signature, and it redraws the menu after each. Changes live only in the record
 * until runConfigurator saves it when the menu ends. A colour stays in force until the next
 * setColour, so moving such a call recolours the text that follows it.
 */
#include "screens/internal/setting_editors.h"

#include "console/colours.h"
#include "console/console.h"
#include "rules/setting_rules.h"
#include "storage/settings.h"

// Each editor reads its answer and hands it to its rule (rules/setting_rules.h), which
// applies the fallback; the commands' --set goes through the same rules.

namespace kelpo {

void editSysopName(Console& console, Settings& settings) {
  console.clearScreen();
  console.setColour(kCyan, kBlack);
  console.printLine("");
  console.printLine("");
  settings.sysopName = sysopNameFromAnswer(
      console.inputText(" What is the Sysop's First and last name : ", PromptStyle::kPlain));
}

void editBbsName(Console& console, Settings& settings) {
  console.setColour(kCyan, kBlack);
  console.clearScreen();
  // Printed apart from the input call so that the colour can change between question and answer;
  // the empty prompt leaves the question mark to the prompt style.
  console.printText("  What is the name of your BBS ");
  console.setColour(kWhite, kBlack);
  settings.bbsName = bbsNameFromAnswer(console.inputText("", PromptStyle::kQuestionStay));
}

void editTurnsPerUser(Console& console, Settings& settings) {
  console.clearScreen();
  console.printLine("");
  console.setColour(kCyan, kBlack);
  // The suggested pairs are advice only: turns and minutes have separate editors, and neither
  // looks at the other's value.
  console.printLine("  If you use a high number of turns then you should award less time");
  console.printLine("  since the number of winners will also be high.  suggested settings");
  console.printLine("  are: 5 turns awards 30 minutes");
  console.printLine("       3 turns awards 60 minutes");
  console.printLine("");
  settings.turnsPerUser = turnsPerUserFromAnswer(console.inputInteger(
      " How many turns would you like to give each user? ", PromptStyle::kPlain));
}

void editMinutesAwarded(Console& console, Settings& settings) {
  console.clearScreen();
  console.setColour(kCyan, kBlack);
  console.printLine("");
  console.printLine("");
  console.printLine("  If you have the number of turns set high you should have the number of ");
  console.printLine("  minutes to awarded set low since you will get lots of winners.  Some");
  console.printLine("  suggested setting are: 5 turns and 30 minutes");
  console.printLine("                         3 turns and 60 minutes");
  console.printLine("");
  console.printLine("");
  console.setColour(kLightCyan, kBlack);
  console.printText("  How many minutes would you like to award");
  console.setColour(kWhite, kBlack);
  // 0 gives the default, so an award of no minutes cannot be set from this screen.
  settings.minutesAwarded =
      minutesAwardedFromAnswer(console.inputInteger("", PromptStyle::kQuestion));
}

void editFastLogonBypass(Console& console, Settings& settings) {
  console.setColour(kCyan, kBlack);
  console.clearScreen();
  console.printLine("");
  console.printLine("");
  console.printLine("  By setting this option to \"YES\" any user that has FAST-LOGON access");
  console.printLine("  will bypass the game during logon.  If you want fastlogon users to be");
  console.printLine("  able to play the game then set this option to \"N\"");
  console.printLine("");
  console.setColour(kLightCyan, kBlack);
  // The capital Y marks what a bare Enter gives; it has to change together with the empty case in
  // fastLogonBypassFromAnswer.
  console.printText("  Allow fast login users to bybass the game [Y/n]");
  console.setColour(kWhite, kBlack);
  settings.fastLogonBypass =
      fastLogonBypassFromAnswer(console.inputText("", PromptStyle::kQuestion));
}

void editAfterGameProgram(Console& console, Settings& settings) {
  console.clearScreen();
  console.setColour(kCyan, kBlack);
  console.printLine("");
  console.printLine(" This option allows you to add another WCX program to run right after KELPO.");
  console.printLine(
      " This can be usefull if you have another logon file but LOGON2 and LOGON1 are ");
  console.printLine(" already in use.");
  console.printLine("");
  console.printLine(" Enter the complete DRIVE and PATH for the program you want to run or");
  console.setColour(kWhite, kBlack);
  // The bracketed key name is built from pieces because each printText call prints in one colour;
  // the line ends with the printLine of the sample path.
  console.printText(" [");
  console.setColour(kLightGreen, kBlack);
  console.printText("ENTER");
  console.setColour(kWhite, kBlack);
  console.printText("]");
  console.setColour(kCyan, kBlack);
  console.printText(" for none. i.e : ");
  console.setColour(kWhite, kBlack);
  console.printLine("C:\\WILDCAT\\PROGRAM.WCX");
  // The path is not checked for existence, only compared with the empty answer and the word none.
  settings.afterGameProgram =
      afterGameProgramFromAnswer(console.inputText("  ", PromptStyle::kPlain));
}

void editHighestNumber(Console& console, Settings& settings) {
  console.clearScreen();
  console.setColour(kLightCyan, kBlack);
  console.printLine("");
  console.printLine("  This option allows you to configure the number guessed, the default is a");
  console.printLine("  number between 1 and 100.  You may set it to any number between 1 and");
  console.printLine("  1000.");
  console.setColour(kCyan, kBlack);
  console.printLine("");
  // Read as a real, unlike turns and minutes, and changed without a message when outside the range
  // the help gives: 5000 is stored as 1000, and 0.4 or -3 as kFallbackHighestNumber.
  const float rawHighest =
      console.inputReal("  What is the highest # you want guessed? ", PromptStyle::kPlain);
  settings.highestNumber = highestNumberFromAnswer(rawHighest);
  console.printLine("");
}

}  // namespace kelpo
