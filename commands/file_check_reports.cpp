/*
 * Turns what the load took from a game file, and where those bytes lie on its lines, into the
 * messages --check prints. One Reports object serves one file: checkSettings or checkLockoutList
 * walks the taken fields, the smaller checks add findings in whatever order they come up, and
 * text() sorts them by line and puts the file name in front. Taken fields and layout places are
 * parallel lists, so index i means the same read in both, and a failed read has its place after
 * the last taken field. An empty string means nothing was found, and checkGameFiles picks its exit
 * status by that.
 */
#include "commands/internal/file_check_reports.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "commands/setting_names.h"
#include "commands/internal/shown_values.h"
#include "console/value_forms.h"
#include "console/line_editor.h"
#include "console/number_syntax.h"
#include "rules/answers.h"
#include "rules/setting_rules.h"

namespace kelpo {
namespace {

// Collects the findings on one file. Run one of the two whole-file checks once, then text(); a
// second run would add the same findings again.
class Reports {
 public:
  Reports(std::string_view fileName, const TakenFile& taken, const FileLayout& layout,
          const CharacterSet& set)
      : fileName_(fileName), taken_(taken), layout_(layout), set_(set) {}

  void checkSettings();
  void checkLockoutList();
  std::string text();

 private:
  void report(int line, std::string_view text);
  void reportLines(const std::vector<LineRun>& runs, std::string_view one, std::string_view many);
  std::string quotedBytes(std::string_view bytes) const;
  std::string shownSetting(const Settings& settings, Setting setting) const;

  void checkBytes();
  void checkFailure();
  void checkFieldsPerLine(const std::vector<std::string>& shown);
  void checkNumber(const FieldPlace& place, Setting setting, std::int32_t value);
  void checkText(const FieldPlace& place, Setting setting, const Settings& settings);
  void checkRest(std::string_view what);

  // The name, the taken fields, the layout and the character set are borrowed, so the caller's
  // objects must outlive this one.
  std::string_view fileName_;
  const TakenFile& taken_;
  const FileLayout& layout_;
  const CharacterSet& set_;
  std::vector<std::pair<int, std::string>> reports_;  // by line
};

void Reports::report(int line, std::string_view text) {
  reports_.emplace_back(line, "line " + std::to_string(line) + ": " + std::string(text));
}

// One report for each run of neighbouring lines with the same finding.
void Reports::reportLines(const std::vector<LineRun>& runs, std::string_view one,
                          std::string_view many) {
  for (const LineRun& run : runs) {
    if (run.first == run.last) {
      report(run.first, one);
    } else {
      reports_.emplace_back(run.first, "lines " + std::to_string(run.first) + " to " +
                                           std::to_string(run.last) + ": " + std::string(many));
    }
  }
}

std::string Reports::text() {
  // The sort must be stable: findings on the same line keep the order in which the checks added
  // them.
  std::stable_sort(reports_.begin(), reports_.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::string text;
  for (const auto& [line, report] : reports_) text += std::string(fileName_) + ": " + report + "\n";
  return text;
}

std::string Reports::quotedBytes(std::string_view bytes) const {
  return quotedFileBytes(bytes, set_);
}

std::string Reports::shownSetting(const Settings& settings, Setting setting) const {
  return std::string(nameOf(setting)) + "=" + shownValue(settings, setting, set_);
}

// What a text editor shows differently from the game, among the bytes the game reads:
// lines ended by LF alone, NUL bytes dropped from a text, the Ctrl-Z the game stops at.
void Reports::checkBytes() {
  reportLines(layout_.lfAlone, "ends in LF alone, not CR LF: the game does not end the line there",
              "end in LF alone, not CR LF: the game does not end the lines there");
  reportLines(layout_.droppedNuls, "holds a NUL byte, which the game drops from a text",
              "hold NUL bytes, which the game drops from a text");
  // Set when the byte at which the reading stopped is a Ctrl-Z, so one inside a text the game went
  // on reading is not told here.
  if (layout_.ctrlZAtStop) {
    report(layout_.stopLine, "a Ctrl-Z: the game reads the file as ending there");
  }
}

void Reports::checkFailure() {
  if (!taken_.failed) return;
  // The layout puts the failed read's place last, after those of the taken fields, so back() is
  // that place whenever a failure was recorded.
  const FieldPlace& place = layout_.fields.back();
  const std::string fails = "the load fails with \"" + std::string(taken_.failed->failure) +
                            "\" reading " + std::string(taken_.failed->field);
  if (place.atFileEnd) {
    // Nothing was left to read: the failure belongs to the file's last line.
    report(layout_.lastLine, "the file ends here, and " + fails);
  } else {
    // This is the line where the failed read began, which may lie before the byte that made it
    // fail.
    report(place.line, fails);
  }
}

// A line that gives more than one field, and every field that the extra ones shift.
void Reports::checkFieldsPerLine(const std::vector<std::string>& shown) {
  // May hold one place more than there are taken fields, that of a failed read; the loops stop at
  // count because shown has no entry for it.
  const std::vector<FieldPlace>& places = layout_.fields;
  const std::size_t count = taken_.fields.size();
  for (std::size_t i = 0; i < count;) {
    std::size_t j = i + 1;
    while (j < count && places[j].line == places[i].line) ++j;
    if (j - i > 1) {
      std::string what = "the game reads " + std::to_string(j - i) + " fields,";
      for (std::size_t k = i; k < j; ++k) what += (k == i ? " " : " and ") + shown[k];
      // The reason comes from the first field of the group alone, even when three share the line.
      // The comma is tested first because it can end a number as well as a text.
      what += places[i].ending == ','        ? ": a comma outside double quotes ends a field"
              : taken_.fields[i].span.number ? ": a blank ends a number"
                                             : ": text follows the closing double quote";
      report(places[i].line, what);
    }
    i = j;
  }
  for (std::size_t i = 0; i < count; ++i) {
    const int own = static_cast<int>(i) + 1;
    if (places[i].line != own) {
      report(places[i].line, "the game reads " + shown[i] + ", meant for line " +
                                 std::to_string(own) + ": the fields before it have shifted");
    }
  }
}

void Reports::checkNumber(const FieldPlace& place, Setting setting, std::int32_t value) {
  const std::string name(nameOf(setting));
  const std::string& text = place.numberText;
  const ScannedNumber number = scanNumber(text, BlanksInside::kEndNumber);
  // The value comes here as read, before any fallback, so the message can give both the number in
  // the file and the one the game uses instead.
  const bool fallsBack = setting == Setting::kHighestNumber && highestNumberFallsBack(value);
  std::string read = name + "=" + std::to_string(value);
  if (fallsBack) read += " as " + name + "=" + std::to_string(kFallbackHighestNumber);
  // Bytes are left over after the number: "12abc" scans as 2 of 5 bytes and reads as 12, while
  // "abc" has no number at all and reads as 0.
  if (!text.empty() && number.length < text.size()) {
    report(place.line, "the game reads " + read + " from " + quotedBytes(text) +
                           (number.form == ScannedNumber::Form::kNone
                                ? ": text that is no number reads as 0"
                                : ": the number ends where the text begins"));
  } else if (number.pointOrExponent) {
    const float real = toSingle(number).value;
    // Written with a point is not enough for a report: 5.0 equals its rounded value and passes,
    // 2.5 does not.
    if (std::nearbyint(real) != real) {
      report(place.line,
             "the game reads " + read + " from " + quotedBytes(text) + ": the fraction is rounded");
    }
  }
  if (setting == Setting::kHighestNumber) {
    if (fallsBack) {
      report(place.line, "the game reads " + read +
                             (value == 0 ? ": 0 leaves no number to guess"
                                         : ": the highest number is at most 1000"));
    } else if (value < 0) {
      report(place.line, "the game reads " + read + ", which no editor gives: below 1");
    }
  } else if (value == 0 && setting != Setting::kReservedNumber) {
    report(place.line, "the game reads " + read + ", which no editor gives");
  }
}

// A text that no typed answer gives, told with the reason.
void Reports::checkText(const FieldPlace& place, Setting setting, const Settings& settings) {
  // Reads the value back out of settings, so the caller must have stored the field there first.
  const std::string& value = textOf(settings, setting);
  if (anAnswerGives(setting, value)) return;
  std::string why;
  // The empty text has to be ruled out before value.front() below, which needs at least one
  // character.
  if (value.empty()) {
    why = "an empty text";
  } else if (typingRefusal(value) == Refusal::kCannotBeTyped) {
    why = "a control character";
  } else if (value.size() > LineEditor::kMaxLength) {
    why = "more than 255 characters";
  } else if (value.front() == '"') {
    why = "a leading double quote";
  } else {
    // The answer goes into a scratch Settings, so that settings still holds the value as the game
    // read it for the report below.
    Settings typed;
    std::ignore = takeTypedAnswer(typed, setting, value);
    why = "its editor makes that " + shownSetting(typed, setting);
  }
  report(place.line,
         "the game reads " + shownSetting(settings, setting) + ", which no editor gives: " + why);
}

void Reports::checkRest(std::string_view what) {
  if (taken_.restIgnored) {
    report(layout_.stopLine,
           "ignored, with every line after it: the game reads " + std::string(what));
  }
}

void Reports::checkSettings() {
  checkBytes();
  Settings settings;
  std::vector<std::string> shown;
  const auto names = settingNames();
  for (std::size_t i = 0; i < taken_.fields.size(); ++i) {
    const TakenField& field = taken_.fields[i];
    const FieldPlace& place = layout_.fields[i];
    // takeSettingsFields reads in the order of settingNames(), so the i-th field taken belongs to
    // the i-th name.
    const Setting setting = names[i].setting;
    // A field read from another line than its own is told as shifted, and only so.
    const bool ownLine = place.line == static_cast<int>(i) + 1;
    if (isTextSetting(setting)) {
      textOf(settings, setting) = field.text;
      shown.push_back(shownSetting(settings, setting));
      if (ownLine) checkText(place, setting, settings);
    } else {
      if (ownLine) checkNumber(place, setting, field.value);
      // Unlike checkNumber, the shown form carries just the number the game ends up using, with
      // the fallback already applied.
      const std::int32_t read = setting == Setting::kHighestNumber &&
                                        highestNumberFallsBack(field.value)
                                    ? kFallbackHighestNumber
                                    : field.value;
      shown.push_back(std::string(names[i].name) + "=" + std::to_string(read));
    }
  }
  if (taken_.noEighthLine) {
    report(layout_.stopLine, "no eighth line: the game reads highest-number=" +
                                 std::to_string(kFallbackHighestNumber));
  }
  checkFailure();
  // Has to wait until the loop is done: it looks ahead and back over the fields by index, so shown
  // must have an entry for each one taken.
  checkFieldsPerLine(shown);
  checkRest("eight fields");
}

void Reports::checkLockoutList() {
  checkBytes();
  std::vector<std::string> shown;
  for (std::size_t i = 0; i < taken_.fields.size(); ++i) {
    const std::string& name = taken_.fields[i].text;
    const int line = layout_.fields[i].line;
    const std::string form = std::string(kLockoutName) + "=" + shownLevel(name, set_);
    shown.push_back(form);
    // The loop goes on after an empty name, since the game still reads the slots behind it and
    // their names may have findings of their own.
    if (name.empty()) {
      report(line,
             "blank: the game reads an empty name, and the list ends here for the "
             "editor, whose save drops the names after it");
    } else if (name != upperCased(name)) {
      report(line, "the game reads " + form + " in lower case; the editor saves upper case");
    }
  }
  checkFailure();
  checkFieldsPerLine(shown);
  checkRest("five fields");
}

}  // namespace

std::string settingsFileReports(std::string_view fileName, const TakenFile& taken,
                                const FileLayout& layout, const CharacterSet& set) {
  Reports reports(fileName, taken, layout, set);
  reports.checkSettings();
  return reports.text();
}

std::string lockoutFileReports(std::string_view fileName, const TakenFile& taken,
                               const FileLayout& layout, const CharacterSet& set) {
  Reports reports(fileName, taken, layout, set);
  reports.checkLockoutList();
  return reports.text();
}

}  // namespace kelpo
