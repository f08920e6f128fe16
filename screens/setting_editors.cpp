#include "screens/setting_editors.h"

#include <cstdint>
#include <string>

#include "console/colours.h"
#include "console/console.h"
#include "console/number_syntax.h"
#include "screens/answers.h"
#include "storage/settings.h"

// No editor shows the old value or keeps it on a bare Enter: an empty answer always
// gives the setting's fallback, its default.

namespace kelpo {
namespace {

const Settings kDefaults;

}  // namespace

void editSysopName(Console& console, Settings& settings) {
  console.clearScreen();
  console.setColour(kCyan, kBlack);
  console.printLine("");
  console.printLine("");
  settings.sysopName =
      console.inputText(" What is the Sysop's First and last name : ", PromptStyle::kPlain);

  if (settings.sysopName.empty()) settings.sysopName = kDefaults.sysopName;
}

void editBbsName(Console& console, Settings& settings) {
  console.setColour(kCyan, kBlack);
  console.clearScreen();
  console.printText("  What is the name of your BBS ");
  console.setColour(kWhite, kBlack);
  settings.bbsName = console.inputText("", PromptStyle::kQuestionStay);

  if (settings.bbsName.empty()) settings.bbsName = kDefaults.bbsName;
}

void editTurnsPerUser(Console& console, Settings& settings) {
  console.clearScreen();
  console.printLine("");
  console.setColour(kCyan, kBlack);
  console.printLine("  If you use a high number of turns then you should award less time");
  console.printLine("  since the number of winners will also be high.  suggested settings");
  console.printLine("  are: 5 turns awards 30 minutes");
  console.printLine("       3 turns awards 60 minutes");
  console.printLine("");
  settings.turnsPerUser = console.inputInteger(" How many turns would you like to give each user? ",
                                               PromptStyle::kPlain);

  // Only 0 (a bare Enter included) falls back; negative counts are kept as typed.
  if (settings.turnsPerUser == 0) settings.turnsPerUser = kDefaults.turnsPerUser;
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
  settings.minutesAwarded = console.inputInteger("", PromptStyle::kQuestion);

  if (settings.minutesAwarded == 0) settings.minutesAwarded = kDefaults.minutesAwarded;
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
  console.printText("  Allow fast login users to bybass the game [Y/n]");
  console.setColour(kWhite, kBlack);
  const std::string answer = console.inputText("", PromptStyle::kQuestion);

  // Always exactly Y or N; a bare Enter is the Y that "[Y/n]" offers.
  settings.fastLogonBypass = (answer.empty() || startsWithYes(answer)) ? "Y" : "N";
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
  console.printText(" [");
  console.setColour(kLightGreen, kBlack);
  console.printText("ENTER");
  console.setColour(kWhite, kBlack);
  console.printText("]");
  console.setColour(kCyan, kBlack);
  console.printText(" for none. i.e : ");
  console.setColour(kWhite, kBlack);
  console.printLine("C:\\WILDCAT\\PROGRAM.WCX");
  const std::string answer = console.inputText("  ", PromptStyle::kPlain);

  // The path is kept in the case typed; only the word "none", in any case, means none.
  settings.afterGameProgram = (answer.empty() || upperCased(answer) == "NONE") ? "NONE" : answer;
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
  const float rawHighest =
      console.inputReal("  What is the highest # you want guessed? ", PromptStyle::kPlain);

  // Rounded before the rules, so an answer such as 0.4 cannot leave the game no number
  // to guess, and a huge one is capped while still a real: neither 0 nor an overflow
  // reaches the 16-bit field.
  double highest = roundHalfEven(rawHighest);
  if (highest > kLargestHighestNumber) highest = kLargestHighestNumber;
  if (highest == 0) highest = kFallbackHighestNumber;
  if (highest < 0) highest = kFallbackHighestNumber;
  settings.highestNumber = static_cast<std::int16_t>(highest);
  console.printLine("");
}

}  // namespace kelpo
